// When the program cannot be loaded (the site answers index.js, index.wasm or index.data with an
// error, or not at all), the page says which file failed, with Reload, instead of "Downloading
// data..." for good. Where the service worker keeps a whole older version (a new one that failed
// to install beside it), the page offers to play that one: the worker serves its kept page for an
// address with ?kept=1 (sw.js). A page still without its first frame after LOAD_LIMIT_MS says so
// too, with Reload.
import { failure } from "./bar.js";
import { VERSION } from "./options.js";
import { clearStatus, on, program, run, showStatus } from "./program.js";

const PROGRAM_FILE = /\/index\.(js|wasm|data)(\?|$)/;
const LOAD_LIMIT_MS = 45000;

// The first failure: "index.wasm: HTTP 500", or null.
let failed = null;
export function loadFailure() {
  return failed;
}

function fileName(url) {
  return String(url).replace(/[?#].*$/, "").split("/").pop();
}

function button(text, action) {
  const b = document.createElement("button");
  b.type = "button";
  b.textContent = text;
  b.addEventListener("click", action);
  return b;
}

// A kept page of another version than this one, in the worker's caches: its cache's name, or null.
async function keptVersion() {
  if (!("caches" in window) || !navigator.serviceWorker || !navigator.serviceWorker.controller) return null;
  try {
    for (const name of await caches.keys()) {
      if (!name.startsWith("wadamoku-") || name === "wadamoku-" + VERSION) continue;
      const cache = await caches.open(name);
      const pages = (await cache.keys()).filter(r => /\/index\.html$/.test(new URL(r.url).pathname));
      if (pages.length > 0) return name;
    }
  } catch (e) {
    console.warn("wadamoku: the kept versions could not be read: " + e);
  }
  return null;
}

function reload() {
  location.reload();
}

async function say(what) {
  const parts = [what, document.createElement("br"), button("Reload", reload)];
  showStatus(parts, true);
  document.body.classList.add("load-failed");
  if (await keptVersion() !== null) {
    const query = new URLSearchParams(location.search);
    query.set("kept", "1");
    const play = button("Play the version kept in this browser", function () {
      location.href = location.origin + location.pathname + "?" + query.toString();
    });
    play.id = "play-kept";
    showStatus([what, document.createElement("br"), play, button("Reload", reload)], true);
  }
}

function fail(url, why) {
  if (failed !== null || run.started) return;
  failed = fileName(url) + ": " + why;
  console.error("wadamoku: the game could not be loaded: " + failed);
  say("The game could not be loaded (" + failed + ").");
}

// The program's files as they come: the data through XMLHttpRequest, the program through fetch.
const realFetch = window.fetch;
window.fetch = function (input, init) {
  const url = typeof input === "string" ? input : input && input.url;
  const answer = realFetch.apply(this, arguments);
  if (PROGRAM_FILE.test(url || "")) {
    answer.then(function (response) { if (!response.ok) fail(url, "HTTP " + response.status); },
                function () { fail(url, "the site does not answer"); });
  }
  return answer;
};
const realOpen = XMLHttpRequest.prototype.open;
XMLHttpRequest.prototype.open = function (method, url) {
  if (PROGRAM_FILE.test(String(url))) {
    this.addEventListener("loadend", function () {
      if (this.status === 0) fail(url, "the site does not answer");
      else if (this.status >= 400) fail(url, "HTTP " + this.status);
    });
  }
  return realOpen.apply(this, arguments);
};
// index.js itself, a plain script after the page's modules.
const glue = document.querySelector('script[src^="index.js"]');
if (glue) glue.addEventListener("error", () => fail(glue.src, "it could not be loaded"));
program.onAbort = function (what) { fail("index.wasm", String(what || "the program stopped")); };

const limit = setTimeout(function () {
  if (!run.started && failed === null && failure === null) {
    failed = "no first frame";
    say("The game has not started after " + LOAD_LIMIT_MS / 1000 + " s: the site may be slow or down.");
  }
}, LOAD_LIMIT_MS);
// A slow start (a tab opened in the background, say) that gets there after all takes its word back.
on("firstFrame", function () {
  clearTimeout(limit);
  if (failed === "no first frame") {
    failed = null;
    document.body.classList.remove("load-failed");
    clearStatus();
  }
});

// The kept version, once running, drops ?kept=1 from its address: a reload asks the site again.
if (new URLSearchParams(location.search).has("kept")) {
  const address = new URL(location.href);
  address.searchParams.delete("kept");
  history.replaceState(history.state, "", address.href);
}
