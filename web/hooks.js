// What the page's checks (tests/web/) and its benchmark read back and call, published on the
// window: window.wadamoku, the record of the page's run (its first frame, its end, its screens,
// its saves, the trace with trace=1, per-screen step costs with bench=1, frame N's picture with
// shot=N, the touch controls' buttons), and window.wadamokuPage.bestRun(). Nothing of the page
// reads them.
import { failure } from "./bar.js";
import { bench, served, shotFrame, trace } from "./options.js";
import { on, program, run } from "./program.js";
import { replay } from "./replay.js";
import { bestRun, flushes, persisted, worker } from "./storage.js";
import { held } from "./touch.js";

const canvas = document.getElementById("canvas");

let watched = null;
const record = window.wadamoku = {
  firstFrameMs: null,
  get ended() { return run.ended; },
  get exitCode() { return run.exitCode; },
  get saves() { return flushes.saves; },
  get syncErrors() { return flushes.errors; },
  // The screen shown now (the trace's last "scene").
  scene: null,
  // { scene: { frames, ms, max, presentMs } } with bench=1.
  bench: {},
  // The program's trace lines with trace=1.
  trace: [],
  // Frame shotFrame's picture, { width, height, rgba: base64 }, once drawn.
  shot: null,
  served: served,
  // The replay being watched, { name, grade, score }, once it is in.
  get replay() { return watched; },
  // Why the replay cannot be played, or null.
  get replayError() { return failure; },
  touch: { held: held },
  // Added once known: serviceWorker ("registered" or why not) and storagePersisted.
};
window.wadamokuPage = { bestRun: bestRun };

worker.then(w => { record.serviceWorker = w; });
persisted.then(p => { record.storagePersisted = p; });

if (replay !== null) replay.then(info => { watched = { name: info.name, grade: info.grade, score: info.score }; }, () => {});

on("firstFrame", () => { record.firstFrameMs = performance.now(); });
on("trace", function (line) {
  if (trace) {
    console.log(line);
    record.trace.push(line);
  }
  if (line.indexOf('"event":"scene"') >= 0) record.scene = JSON.parse(line).name;
});

if (bench) {
  // Each step's cost on the screen shown, and of it the time taken to show the frame on the
  // canvas (the program's presentMs, a running total).
  let presentMs = 0;
  program.wadamoku.stepTime = function (ms) {
    const b = record.bench[record.scene] || (record.bench[record.scene] = { frames: 0, ms: 0, max: 0, presentMs: 0 });
    b.frames++;
    b.ms += ms;
    if (ms > b.max) b.max = ms;
    b.presentMs += (program.presentMs || 0) - presentMs;
    presentMs = program.presentMs || 0;
  };
  on("ended", function () {
    for (const [scene, b] of Object.entries(record.bench)) {
      console.log(JSON.stringify({ bench: scene, frames: b.frames, msPerFrame: b.ms / b.frames, maxMs: b.max,
                                    presentMsPerFrame: b.presentMs / b.frames }));
    }
  });
}

if (shotFrame >= 0) {
  program.wadamoku.frameDrawn = function (frame) {
    if (frame !== shotFrame) return;
    const pixels = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    let text = "";
    for (let i = 0; i < pixels.length; i += 0x8000) text += String.fromCharCode.apply(null, pixels.subarray(i, i + 0x8000));
    record.shot = { width: canvas.width, height: canvas.height, rgba: btoa(text) };
  };
}
