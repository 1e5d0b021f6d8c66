// The player's input on the page, apart from the program's own (SDL reads the keys and game pads
// itself): the game's keys kept from scrolling the page and from the browser's shortcuts, a
// field of the page keeping its typing, full screen (Alt+Enter, a double click), and the buttons
// the touch controls (touch.js) hold, handed to the program. The game has the keyboard only while
// its picture has the focus: Tab leaves it for the page's controls.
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

// The game has the keyboard while its picture has the focus (or nothing of the page has it);
// a control of the page with the focus (a tab, ▶, the name field, a button of the bar) keeps its
// keys from the game, which hears them on the window as they bubble up.
function forGame(element) {
  return element === null || element === canvas || element === document.body || element === document.documentElement ||
         element === document || element === window;
}
export function gameHasKeys() {
  return forGame(document.activeElement);
}

// The game's keys neither scroll the page nor reach the browser's shortcuts while the game has
// them. Tab is not among them: it leaves the picture for the page's controls.
const gameKeys = new Set(["ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Space", "Escape", "Enter",
  "NumpadEnter", "Numpad2", "Numpad4", "Numpad6", "Numpad8", "KeyZ", "KeyX", "KeyC", "KeyA", "KeyS", "KeyD",
  "KeyQ", "KeyW", "Backspace", "PageUp", "PageDown", "Home", "End"]);
window.addEventListener("keydown", function (e) {
  if (!forGame(e.target)) return;
  resumeAudio();
  if (e.altKey && (e.code === "Enter" || e.code === "NumpadEnter")) {
    if (!e.repeat) toggleFullScreen();
    e.preventDefault();
    return;
  }
  if (gameKeys.has(e.code)) e.preventDefault();
}, true);
window.addEventListener("keyup", function (e) {
  if (forGame(e.target) && gameKeys.has(e.code)) e.preventDefault();
}, true);
// A control's keys (the control they were typed on, whatever has the focus after) stop short of
// the window. Escape on a control gives the keyboard back to the
// game without reaching it: the game's Back never fires from the page's controls, so it never
// leaves a run the player did not mean to leave (the table's panel closes first, see
// leaderboard.js).
for (const type of ["keydown", "keyup", "keypress"]) {
  document.addEventListener(type, function (e) {
    // Tab is the page's (the game has no use for it): kept from the program, which would cancel
    // it, it moves the focus as it does on any page.
    if (e.key === "Tab") {
      e.stopPropagation();
      document.documentElement.classList.add("tabbing");
      return;
    }
    if (forGame(e.target)) return;
    e.stopPropagation();
    if (type === "keydown" && e.key === "Escape" && !e.defaultPrevented) {
      e.preventDefault();
      canvas.focus();
    }
  });
}
// A click or a tap on the picture gives the game the keyboard.
canvas.addEventListener("pointerdown", function () { if (document.activeElement !== canvas) canvas.focus(); });
canvas.addEventListener("contextmenu", function (e) { e.preventDefault(); });
canvas.addEventListener("dblclick", function (e) {
  e.preventDefault();
  toggleFullScreen();
});
window.addEventListener("load", () => canvas.focus());
