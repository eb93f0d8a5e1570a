// The game offline: every file of one bundle kept in a cache named after the bundle's hash, the page
// served from it whatever its query. A newer bundle's worker (registered by the page under a new address)
// fills its own cache, waits until the running game has loaded (the page then asks it to take over), and
// removes the older caches; the next start is the new bundle. bundle.json and everything else that is not
// the bundle (remote settings among it) go to the network. Written into the bundle by write-sw.mjs, which
// fills in the two values below.
"use strict";
const BUNDLE = "@BUNDLE_HASH@";
const FILES = @BUNDLE_FILES@;
const CACHE = "qvr-" + BUNDLE;

self.addEventListener("install", (event) => {
  // Revalidated with the server: a new bundle must not be filled with the old one's files from the HTTP cache.
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: "no-cache" })))));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((keys) => Promise.all(keys.filter((k) => k.startsWith("qvr-") && k !== CACHE).map((k) => caches.delete(k))))
      .then(() => self.clients.claim()),
  );
});

self.addEventListener("message", (event) => {
  if (event.data === "take-over") self.skipWaiting();
  if (event.data === "bundle" && event.source) event.source.postMessage({ bundle: BUNDLE });
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  let file = url.pathname.slice(scope.pathname.length);
  if (file === "" || (request.mode === "navigate" && file === "index.html")) file = "index.html";
  if (!FILES.includes(file)) return;
  event.respondWith(
    caches
      .open(CACHE)
      .then((cache) => cache.match(file))
      .then((hit) => hit || fetch(request)),
  );
});
