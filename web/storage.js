// What the browser keeps for the game: its settings and best run in IndexedDB (mounted in the
// program's file system as /save), and the page's own files for playing offline (the service
// worker, sw.js). The browser is asked to keep the storage: phones clear unasked storage when
// space runs short, and the high score would go with it.
/* global FS, IDBFS, addRunDependency, removeRunDependency */
import { VERSION } from "./options.js";

const SAVE_DIR = "/save";
export const SETTINGS_FILE = SAVE_DIR + "/Game.ini";
// The game keeps its best run beside its settings.
const BEST_RUN = SAVE_DIR + "/best.replay";

// Flushes so far: stored, and refused by the browser.
export const flushes = { saves: 0, errors: 0 };

// Mounts the stored files and reads them in; the program starts once they are in. Called before
// the program runs (its preRun).
export function mountSaves() {
  FS.mkdir(SAVE_DIR);
  FS.mount(IDBFS, {}, SAVE_DIR);
  addRunDependency("settings");
  FS.syncfs(true, function (err) {
    if (err) console.error("wadamoku: the stored settings could not be read: " + err);
    removeRunDependency("settings");
  });
}

// Each save goes to IndexedDB at once; one flush at a time, a save during one is flushed after it.
let syncing = false, syncAgain = false;
export function flush() {
  if (syncing) {
    syncAgain = true;
    return;
  }
  syncing = true;
  FS.syncfs(false, function (err) {
    syncing = false;
    if (err) {
      flushes.errors++;
      console.error("wadamoku: the settings could not be stored in the browser: " + err);
    } else {
      flushes.saves++;
    }
    if (syncAgain) {
      syncAgain = false;
      flush();
    }
  });
}

// The kept best run's replay text, or null (none yet, or the program not loaded).
export function bestRun() {
  try {
    return FS.analyzePath(BEST_RUN).exists ? FS.readFile(BEST_RUN, { encoding: "utf8" }) : null;
  } catch (e) {
    return null;
  }
}

// The page's files, kept by the service worker (on a site only: not from a file, and not for an
// unstamped build): resolves with "registered" or why not, once the page has loaded.
export const worker = new Promise(function (resolve) {
  if (!("serviceWorker" in navigator) || !/^https?:$/.test(location.protocol) || VERSION === null) return;
  window.addEventListener("load", function () {
    navigator.serviceWorker.register("sw.js", { scope: "./" }).then(function () {
      resolve("registered");
    }, function (e) {
      console.warn("wadamoku: the page cannot be kept for playing offline: " + e);
      resolve("failed: " + e);
    });
  });
});

// Whether the browser keeps the storage (asked for, where the browser has the question).
export const persisted = new Promise(function (resolve) {
  if (!navigator.storage || !navigator.storage.persist) return;
  navigator.storage.persisted().then(function (kept) {
    return kept || navigator.storage.persist();
  }).then(resolve, function () { resolve(false); });
});
