// The program (index.js, which Emscripten made of the game) as the page sees it: the Module
// object index.js reads when it runs, what the program tells the page (its trace lines, its first
// frame, its end), what the page tells it (its speed, the touch controls' buttons), and the
// status line over the picture while it loads and after it ends.
//
// index.js is a plain script, loaded after the page's modules (web/shell.html), and reads the
// global Module: that one name is published on window here. Its file system (FS) and run
// dependencies are its own globals.
import { VERSION, speed } from "./options.js";

const canvas = document.getElementById("canvas");
const statusLine = document.getElementById("status");

// What the program has done so far.
export const run = {
  // Its first frame is on the canvas (its files are in place, it takes input).
  started: false,
  ended: false,
  exitCode: null,
  // Its last complaint on the standard error ("wadamoku: ..."), or null.
  lastError: null,
  // The screen it shows (its trace's last "scene"), or null before the first.
  scene: null,
};

const listeners = { trace: [], firstFrame: [], ended: [] };
// Calls `listener` on the program's trace lines ("trace", with the line's JSON text), its first
// frame ("firstFrame") and its end ("ended", with the exit code).
export function on(what, listener) {
  listeners[what].push(listener);
}
function tell(what, value) {
  for (const listener of listeners[what]) listener(value);
}

// While kept (a replay that cannot be played says why there), the status line shows what the
// page put there, not the program's loading news.
let statusKept = false;

export const program = window.Module = {
  canvas: canvas,
  // The program's command line and what runs before it starts; filled in by the page's modules
  // before index.js runs.
  arguments: [],
  preRun: [],
  // The program's files carry the page's version (a new version's files are new addresses).
  locateFile: function (path, prefix) { return prefix + path + (VERSION ? "?v=" + VERSION : ""); },
  // The page's side, called by the program (web/WebPage.cpp); stepTime and frameDrawn are added
  // by the test hooks when asked for.
  wadamoku: {
    traceLine: function (line) {
      if (line.indexOf('"event":"scene"') >= 0) run.scene = JSON.parse(line).name;
      tell("trace", line);
    },
    firstFrame: function () {
      run.started = true;
      if (!statusKept) statusLine.style.display = "none";
      tell("firstFrame");
    },
    ended: function (code) {
      run.ended = true;
      run.exitCode = code;
      tell("ended", code);
    },
    // Steps per display refresh for automated runs; 0 holds the program still.
    speed: speed,
  },
  print: function (text) { console.log(text); },
  printErr: function (text) {
    if (/^wadamoku: /.test(text)) run.lastError = text;
    console.warn(text);
  },
  setStatus: function (text) { if (text && !statusKept) statusLine.textContent = text; },
};

export function setSpeed(steps) {
  program.wadamoku.speed = steps;
}

// The buttons held on the page's touch controls, as the kit's button bits, for the program's next
// step. Dropped before the program runs and after it ends.
export function sendScreenButtons(bits) {
  if (run.started && !run.ended && program._wadamoku_screen_buttons) program._wadamoku_screen_buttons(bits);
}

// Shows `parts` (text or elements) on the status line over the picture; `keep` holds them there
// against the program's own news.
export function clearStatus() {
  statusKept = false;
  statusLine.textContent = "";
  statusLine.style.display = "none";
}

export function showStatus(parts, keep) {
  if (keep) statusKept = true;
  statusLine.textContent = "";
  for (const part of parts) statusLine.append(part);
  statusLine.style.display = "block";
}
