// The game's sound in the browser. Browsers keep sound silent until the player presses a key,
// clicks or lifts a finger: the game runs from the start, and its sound starts with the first of
// those. The sound is held while the tab is hidden (the game stands still then) and while a
// replay is paused.
import { program } from "./program.js";

let held = false;

// SDL's audio context, once the program has opened its sound.
function audioContext() {
  return program.SDL2 && program.SDL2.audioContext;
}

// Lets the sound play, where the browser allows it now; called on each of the player's gestures.
export function resumeAudio() {
  const ctx = audioContext();
  if (ctx && ctx.state === "suspended" && !document.hidden && !held) ctx.resume();
}

// Holds the sound (a replay paused) or lets it play again.
export function holdSound(on) {
  held = on;
  const ctx = audioContext();
  if (!ctx) return;
  if (on) ctx.suspend();
  else if (!document.hidden) resumeAudio();
}

window.addEventListener("mousedown", resumeAudio, true);
// A touch gives the page the right to start sound when it ends (a touch's start does not).
for (const type of ["touchstart", "touchend", "pointerup"]) window.addEventListener(type, resumeAudio, true);
document.addEventListener("visibilitychange", function () {
  const ctx = audioContext();
  if (!ctx) return;
  if (document.hidden) ctx.suspend();
  else if (!held && (navigator.userActivation === undefined || navigator.userActivation.hasBeenActive)) ctx.resume();
});
