// Keeps the game's page for playing offline. scripts/web-stamp.py writes this file for each build,
// with the build's version and its files' SHA-256 sums: a new build is a new worker, which the
// browser installs on its own after a visit.
//
// - Installing, the worker fetches every file of its version from the network into a cache of
//   its own, each checked against its sum (a site that moved on meanwhile fails the install,
//   which the browser tries again later). Once all are in, it takes over and drops the older
//   versions' caches. Nothing is kept from a version in part: an install that fails removes its
//   cache.
// - The page itself comes from the network first: after the site serves a new version, the next
//   load runs it, whole. Offline, or when the site answers with a server error (5xx, a proxy's
//   502 among them), the kept page runs instead; ?kept=1 asks for the kept page at once (the page
//   offers it when a new version's program cannot be loaded, see outage.js).
// - The program's files and the page's modules are asked for with the page's version
//   (index.js?v=..., see program.js; each module imports the next as ./NAME.js?v=...): the
//   worker's own version comes from its cache, another version's from the network (or from a
//   cache that has that very address). One page never mixes two versions.
// - Everything else (the leaderboard's API, replays, licences) is the network's alone.
"use strict";
const VERSION = "@WADAMOKU_VERSION@";
// [[path, sha256 hex, asked for with ?v=VERSION], ...]: the page (its sum left out, see keep()),
// the program's files, every module the page imports, its manifest and icons.
const FILES = "@WADAMOKU_FILES@";
const CACHE = "wadamoku-" + VERSION;
// The files asked for with ?v=VERSION (the program's and the page's modules); the rest by their
// plain address.
const TAGGED = new Set(FILES.filter(file => file[2]).map(file => file[0]));
const SUMS = new Map(FILES.map(file => [file[0], file[1]]));

function scopePath() {
  return new URL(self.registration.scope).pathname;
}

function addressOf(path) {
  return new URL(path + (TAGGED.has(path) ? "?v=" + VERSION : ""), self.registration.scope).href;
}

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), b => b.toString(16).padStart(2, "0")).join("");
}

async function keep(cache, path, sum) {
  const address = addressOf(path);
  if (await cache.match(address)) return; // from an install that stopped part way
  const response = await fetch(address, { cache: "no-store", credentials: "same-origin" });
  if (!response.ok) throw new Error(path + ": HTTP " + response.status);
  const body = await response.clone().arrayBuffer();
  if (path === "index.html") {
    // The site serves the page with its own marks added; its version tells which it is.
    const text = new TextDecoder().decode(body);
    if (text.indexOf('<meta name="wadamoku-version" content="' + VERSION + '">') < 0) {
      throw new Error("the site serves another version of the page");
    }
  } else if (hex(await crypto.subtle.digest("SHA-256", body)) !== sum) {
    throw new Error(path + " is not this version's (the site serves another)");
  }
  await cache.put(address, response);
}

self.addEventListener("install", function (event) {
  event.waitUntil((async function () {
    const cache = await caches.open(CACHE);
    try {
      await Promise.all(FILES.map(([path, sum]) => keep(cache, path, sum)));
    } catch (err) {
      await caches.delete(CACHE);
      throw err;
    }
    await self.skipWaiting();
  })());
});

self.addEventListener("activate", function (event) {
  event.waitUntil((async function () {
    for (const name of await caches.keys()) {
      if (name.startsWith("wadamoku-") && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

async function kept(request, fallback) {
  return (fallback && await (await caches.open(CACHE)).match(fallback)) || await caches.match(request.url);
}

// The network's answer, else a kept one for the same address (`fallback` first). For the page
// (`page`), a server error's answer counts as none when a page is kept.
async function networkFirst(request, fallback, page) {
  let response;
  try {
    response = await fetch(request);
  } catch (err) {
    const copy = await kept(request, fallback);
    if (copy) return copy;
    throw err;
  }
  if (page && response.status >= 500) return (await kept(request, fallback)) || response;
  return response;
}

self.addEventListener("fetch", function (event) {
  const request = event.request;
  if (request.method !== "GET") return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin || !url.pathname.startsWith(scopePath())) return;
  const path = url.pathname.slice(scopePath().length);
  if (request.mode === "navigate") {
    // The page, whatever its query (?run=, ?replay=, ...).
    if (path === "" || path === "index.html") {
      if (url.searchParams.has("kept")) {
        event.respondWith((async function () {
          return (await (await caches.open(CACHE)).match(addressOf("index.html"))) || fetch(request);
        })());
        return;
      }
      event.respondWith(networkFirst(new Request(request.url, { cache: "no-cache", credentials: "same-origin" }),
                                     addressOf("index.html"), true));
    }
    return;
  }
  if (!SUMS.has(path)) return;
  const ours = TAGGED.has(path) ? url.searchParams.get("v") === VERSION : true;
  if (!ours) {
    event.respondWith(networkFirst(request, null));
    return;
  }
  event.respondWith((async function () {
    const kept = await (await caches.open(CACHE)).match(addressOf(path));
    return kept || fetch(request);
  })());
});
