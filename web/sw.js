// The game offline: the service worker keeps every file of one build in a
// cache named after that build, and answers the page from it, so a page is
// always wholly one build. A new build installs beside the old one and takes
// over once no page of the old one is open, then the old cache goes.
"use strict";
const BUILD = "@VERSION@";
const FILES = @FILES@;
const CACHE = "vessamire-" + BUILD;

self.addEventListener("install", (event) => {
  // Checked with the server, never taken from the HTTP cache unasked: the
  // files must be this build's (an unchanged one costs a 304, not its bytes).
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: "no-cache" })))));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys().then((keys) =>
    Promise.all(keys.filter((k) => k.startsWith("vessamire-") && k !== CACHE).map((k) => caches.delete(k)))));
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  // Every page address under the game's folder is the game's page.
  const key = request.mode === "navigate" ? new URL("./", self.location).href : request;
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(key))
    .then((hit) => hit || fetch(request)));
});
