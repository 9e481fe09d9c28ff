// The book's site without a network: on install every file `folio web` wrote (offline.json lists
// them) goes into a cache named by the site's version, and the page's own requests are answered
// from it. A new version (a new `folio web` output) installs beside the old one and replaces it.
// The book's downloaded content is not kept here: the runtime keeps it in its own cache.
"use strict";

const version = new URL(self.location.href).searchParams.get("v") || "0";
const kPrefix = "folio-site-";
const kCache = kPrefix + version;

self.addEventListener("install", (event) => {
  event.waitUntil(
    (async () => {
      const list = await (await fetch("offline.json", { cache: "no-store" })).json();
      if (list.version !== version) throw new Error("offline.json is of another version");
      const cache = await caches.open(kCache);
      await cache.addAll(list.files.map((file) => new Request(file, { cache: "no-store" })));
      await self.skipWaiting();
    })()
  );
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    (async () => {
      for (const name of await caches.keys()) {
        if (name.startsWith(kPrefix) && name !== kCache) await caches.delete(name);
      }
      await self.clients.claim();
    })()
  );
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  const url = new URL(request.url);
  // Other origins (the content server) and the version list always go to the network.
  if (request.method !== "GET" || url.origin !== self.location.origin) return;
  if (url.pathname.endsWith("/offline.json")) return;
  event.respondWith(
    (async () => {
      const cache = await caches.open(kCache);
      const hit = await cache.match(request, { ignoreSearch: true });
      return hit || fetch(request);
    })()
  );
});
