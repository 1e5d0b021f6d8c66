// The player's input on the page, apart from the program's own (SDL reads the keys and game pads
// itself): the game's keys kept from scrolling the page and from the browser's shortcuts, a
// field of the page keeping its typing, full screen (Alt+Enter, a double click), and the buttons
// the touch controls (touch.js) hold, handed to the program.
import { resumeAudio } from "./audio.js";
import { on, sendScreenButtons } from "./program.js";

const canvas = document.getElementById("canvas");
const stage = document.getElementById("stage");

// The buttons held on the touch controls, as the kit's button bits; kept until the program runs,
// and sent to it whenever they change.
let screenButtons = 0;
export function setScreenButtons(bits) {
  screenButtons = bits;
  sendScreenButtons(bits);
}
on("firstFrame", function () { if (screenButtons !== 0) sendScreenButtons(screenButtons); });

export function toggleFullScreen() {
  if (document.fullscreenElement) document.exitFullscreen();
  else if (stage.requestFullscreen) stage.requestFullscreen().catch(e => console.warn("full screen: " + e));
}

// Typing in a field of the page (the leaderboard's name) is for the field, not for the game.
function typing(e) {
  const t = e.target;
  return t instanceof HTMLElement && ((t.tagName === "INPUT" && /^(text|search|email|url|tel|password|number)$/.test(t.type)) ||
                                      t.tagName === "TEXTAREA" || t.isContentEditable);
}

// The game's keys neither scroll the page nor reach the browser's shortcuts.
const gameKeys = new Set(["ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Space", "Escape", "Enter",
  "NumpadEnter", "Numpad2", "Numpad4", "Numpad6", "Numpad8", "KeyZ", "KeyX", "KeyC", "KeyA", "KeyS", "KeyD",
  "KeyQ", "KeyW", "Tab", "Backspace", "PageUp", "PageDown", "Home", "End"]);
window.addEventListener("keydown", function (e) {
  if (typing(e)) return;
  resumeAudio();
  if (e.altKey && (e.code === "Enter" || e.code === "NumpadEnter")) {
    if (!e.repeat) toggleFullScreen();
    e.preventDefault();
    return;
  }
  if (gameKeys.has(e.code)) e.preventDefault();
}, true);
window.addEventListener("keyup", function (e) {
  if (!typing(e) && gameKeys.has(e.code)) e.preventDefault();
}, true);
// The game hears the keys on the window as they bubble up: the field's keys stop short of it.
for (const type of ["keydown", "keyup", "keypress"]) {
  document.addEventListener(type, function (e) { if (typing(e)) e.stopPropagation(); });
}
canvas.addEventListener("contextmenu", function (e) { e.preventDefault(); });
canvas.addEventListener("dblclick", function (e) {
  e.preventDefault();
  toggleFullScreen();
});
window.addEventListener("load", () => canvas.focus());
