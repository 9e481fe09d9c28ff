// The page's half of the content client's web host files. Transfers (http_transfer_web.cpp): one
// fetch per id, its body read into a queue that the wasm side drains each frame; reading pauses
// while much is queued, so a slow frame never holds a whole package in the page's memory. URLs
// (url_resolve_web.cpp): the browser's own parser.
mergeInto(LibraryManager.library, {
  folio_url_resolve__deps: ['$stringToNewUTF8'],
  folio_url_resolve: function(base, reference) {
    try {
      return stringToNewUTF8(new URL(UTF8ToString(reference), UTF8ToString(base)).href);
    } catch (e) {
      return 0;
    }
  },

  folio_url_file_path__deps: ['$stringToNewUTF8'],
  folio_url_file_path: function(url) {
    try {
      const parsed = new URL(UTF8ToString(url));
      if (parsed.protocol !== 'file:' || (parsed.host !== '' && parsed.host !== 'localhost')) return 0;
      return stringToNewUTF8(decodeURIComponent(parsed.pathname));
    } catch (e) {
      return 0;
    }
  },

  $FolioFetch: {
    transfers: {},
    queueLimit: 8 << 20,

    // Why a fetch failed before any answer: offline, no CORS headers, or no server. A page that
    // is cross-origin isolated cannot tell the last two apart (its probe is blocked as well).
    why: async function(url, error) {
      if (typeof navigator !== 'undefined' && navigator.onLine === false) {
        return 'the browser is offline';
      }
      const origin = new URL(url).origin;
      if (typeof location !== 'undefined' && origin !== location.origin) {
        try {
          await fetch(url, {mode: 'no-cors', cache: 'no-store'});
          return 'the server at ' + origin + ' sends no CORS headers (Access-Control-Allow-Origin), ' +
              'so this page may not read its files';
        } catch (e) {
        }
        return 'cannot connect to ' + origin + ', or it answers without the CORS headers ' +
            '(Access-Control-Allow-Origin) that a page on ' + location.origin + ' needs';
      }
      const cause = error && error.cause && error.cause.code ? ' (' + error.cause.code + ')' : '';
      return 'cannot connect to ' + origin + ': ' + (error && error.message || error) + cause;
    },

    run: async function(t, url, headers) {
      if (typeof navigator !== 'undefined' && navigator.onLine === false) {
        t.error = 'the browser is offline';
        return;
      }
      let response;
      try {
        response = await fetch(url, {headers, cache: 'no-store', signal: t.controller.signal});
      } catch (e) {
        if (!t.cancelled) t.error = await FolioFetch.why(url, e);
        return;
      }
      t.headers = response.headers;
      t.url = response.url || url;
      t.status = response.status;
      if (!response.body) return;
      const reader = response.body.getReader();
      try {
        for (;;) {
          while (t.queued > FolioFetch.queueLimit && !t.cancelled) {
            await new Promise((resolve) => t.wake = resolve);
          }
          if (t.cancelled) return;
          const {done, value} = await reader.read();
          if (done) return;
          t.chunks.push(value);
          t.queued += value.length;
        }
      } catch (e) {
        if (!t.cancelled) t.error = 'the connection broke: ' + (e && e.message || e);
      }
    },
  },

  folio_fetch_start__deps: ['$FolioFetch'],
  folio_fetch_start: function(id, url, rangeStart, ifRange, ifNoneMatch) {
    url = UTF8ToString(url);
    const headers = {};
    if (rangeStart > 0) headers['Range'] = 'bytes=' + rangeStart + '-';
    if (HEAPU8[ifRange]) headers['If-Range'] = UTF8ToString(ifRange);
    if (HEAPU8[ifNoneMatch]) headers['If-None-Match'] = UTF8ToString(ifNoneMatch);
    const t = {status: 0, chunks: [], offset: 0, queued: 0, ended: false, error: '',
      cancelled: false, wake: null, controller: new AbortController()};
    FolioFetch.transfers[id] = t;
    FolioFetch.run(t, url, headers).then(() => t.ended = true);
  },

  folio_fetch_status__deps: ['$FolioFetch'],
  folio_fetch_status: function(id) {
    const t = FolioFetch.transfers[id];
    return t ? t.status : 0;
  },

  folio_fetch_header__deps: ['$FolioFetch'],
  folio_fetch_header: function(id, name, out, size) {
    const t = FolioFetch.transfers[id];
    name = UTF8ToString(name);
    const value = !t || !t.headers ? '' : name === ':url' ? t.url : (t.headers.get(name) || '');
    return stringToUTF8(value, out, size);
  },

  folio_fetch_take__deps: ['$FolioFetch'],
  folio_fetch_take: function(id, out, size) {
    const t = FolioFetch.transfers[id];
    let moved = 0;
    while (t && moved < size && t.chunks.length > 0) {
      const chunk = t.chunks[0];
      const n = Math.min(size - moved, chunk.length - t.offset);
      HEAPU8.set(chunk.subarray(t.offset, t.offset + n), out + moved);
      moved += n;
      t.offset += n;
      if (t.offset === chunk.length) {
        t.chunks.shift();
        t.offset = 0;
      }
    }
    if (t && moved > 0) {
      t.queued -= moved;
      if (t.wake && t.queued <= FolioFetch.queueLimit) {
        t.wake();
        t.wake = null;
      }
    }
    return moved;
  },

  folio_fetch_state__deps: ['$FolioFetch'],
  folio_fetch_state: function(id, error, size) {
    const t = FolioFetch.transfers[id];
    if (!t || t.error) {
      stringToUTF8(t ? t.error : 'the transfer was cancelled', error, size);
      return 2;
    }
    return t.ended && t.chunks.length === 0 ? 1 : 0;
  },

  folio_fetch_cancel__deps: ['$FolioFetch'],
  folio_fetch_cancel: function(id) {
    const t = FolioFetch.transfers[id];
    if (!t) return;
    delete FolioFetch.transfers[id];
    t.cancelled = true;
    t.controller.abort();
    if (t.wake) t.wake();
  },
});
