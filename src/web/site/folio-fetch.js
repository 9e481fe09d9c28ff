// The page's side of the book's content: the runtime's content cache kept in the browser's storage
// (IndexedDB, mounted at /cache before the book starts and written back soon after each change),
// and the service worker that keeps the site itself, so a book opened once opens offline.
(function () {
  "use strict";

  const kCacheRoot = "/cache";
  const kSaveDelayMs = 250;

  const state = (window.folioFetch = {
    offline: { registered: false, version: "", error: "" },
    cache: { mounted: false, saves: 0, error: "" },
    // Every change of a load's progress as the book saw it: [key, fraction, ms from the page's start].
    progress: [],
  });

  function WatchProgress(module) {
    module.folioContentProgress = (key, fraction) =>
      state.progress.push([key, fraction, performance.now()]);
  }

  function SyncFs(module, populate) {
    return new Promise((resolve, reject) =>
      module.FS.syncfs(populate, (error) => (error ? reject(error) : resolve()))
    );
  }

  // Saves are serialised: one in flight, at most one more queued behind it.
  function Saver(module) {
    let timer = null;
    let running = null;
    let again = false;
    async function Save() {
      timer = null;
      if (running) {
        again = true;
        return;
      }
      running = SyncFs(module, false)
        .then(() => state.cache.saves++)
        .catch((error) => {
          state.cache.error = String(error);
          console.warn("folio page: saving the content cache failed:", error);
        });
      await running;
      running = null;
      if (again) {
        again = false;
        Save();
      }
    }
    return () => {
      if (!timer) timer = setTimeout(Save, kSaveDelayMs);
    };
  }

  // Before the book starts: the cache as the last visit left it.
  state.OpenCache = async function (module) {
    WatchProgress(module);
    const idbfs = module.FS.filesystems && module.FS.filesystems.IDBFS;
    if (!idbfs || !window.indexedDB) {
      state.cache.error = "no IndexedDB: the content cache lasts only this visit";
      return;
    }
    try {
      module.FS.mkdirTree(kCacheRoot);
      module.FS.mount(idbfs, {}, kCacheRoot);
      await SyncFs(module, true);
      state.cache.mounted = true;
      module.folioCacheChanged = Saver(module);
      document.addEventListener("visibilitychange", () => {
        if (document.visibilityState === "hidden") SyncFs(module, false).catch(() => {});
      });
    } catch (error) {
      state.cache.error = String(error);
      console.warn("folio page: the content cache is not kept:", error);
    }
  };

  // The site's version comes from the network when there is one, else the worker in charge stays.
  state.RegisterOffline = async function () {
    if (!("serviceWorker" in navigator)) {
      state.offline.error = "no service worker in this browser";
      return;
    }
    try {
      const response = await fetch("offline.json", { cache: "no-store" });
      if (!response.ok) throw new Error("offline.json: HTTP " + response.status);
      const list = await response.json();
      await navigator.serviceWorker.register("folio-sw.js?v=" + encodeURIComponent(list.version));
      await navigator.serviceWorker.ready;
      state.offline.version = list.version;
      state.offline.registered = true;
    } catch (error) {
      const active = await navigator.serviceWorker.getRegistration();
      state.offline.registered = Boolean(active && active.active);
      if (!state.offline.registered) state.offline.error = String(error);
    }
  };
})();
