// The game's controls for a touch screen (web/shell.html draws them beside the picture): a
// direction pad, button 1 and Back. They are shown once the page is touched, or from the start
// where the device's main pointer is coarse (a phone, a tablet). Each finger on them holds what
// it is on, as the keys would, through the game's own input (input.js): a finger on the pad holds
// the arrow it is over, two arrows in a corner between them, and follows the thumb as it slides;
// button 1 and Back stay held while their finger stays down. Lifting every finger, a cancelled
// touch, the page hidden or the phone turned lets everything go.
import { resumeAudio } from "./audio.js";
import { setScreenButtons, toggleFullScreen } from "./input.js";

const root = document.documentElement;
const pad = document.getElementById("pad");
// The kit's button bits (platform/Kit.h; DocsCheck keeps them equal).
const DOWN = 1, LEFT = 2, RIGHT = 4, UP = 8, BUTTON1 = 0x10, ESCAPE = 0x1000;
const ARROWS = { up: UP, down: DOWN, left: LEFT, right: RIGHT };
// The pad's eight ways, from the right going clockwise (the screen's y grows downwards).
const WAYS = [RIGHT, RIGHT | DOWN, DOWN, DOWN | LEFT, LEFT, LEFT | UP, UP, UP | RIGHT];
// Under this share of the pad's radius from its middle a finger holds no arrow.
const DEAD_ZONE = 0.2;
const controls = [
  { element: pad, bits: null },
  { element: document.getElementById("touch-button1"), bits: BUTTON1 },
  { element: document.getElementById("touch-back"), bits: ESCAPE },
];
// What each finger (pointer id) holds now.
const fingers = new Map();
let holding = 0;

function showControls() {
  if (root.classList.contains("touch")) return;
  root.classList.add("touch");
  // The leaderboard's button joins the page's buttons under or beside the picture.
  const open = document.getElementById("board-open");
  if (open) document.getElementById("page-buttons").appendChild(open);
}
if (window.matchMedia && window.matchMedia("(pointer: coarse)").matches) showControls();
window.addEventListener("pointerdown", function (e) { if (e.pointerType === "touch") showControls(); }, true);
window.addEventListener("touchstart", showControls, { capture: true, passive: true });

// The arrows a finger at (x, y) holds on the pad.
function padBits(x, y) {
  const box = pad.getBoundingClientRect();
  const dx = x - (box.left + box.width / 2), dy = y - (box.top + box.height / 2);
  if (Math.hypot(dx, dy) < DEAD_ZONE * box.width / 2) return 0;
  const way = Math.round(Math.atan2(dy, dx) / (Math.PI / 4));
  return WAYS[(way + 8) % 8];
}

function update() {
  let bits = 0;
  for (const finger of fingers.values()) bits |= finger.bits;
  if (bits === holding) return;
  holding = bits;
  setScreenButtons(bits);
  for (const button of pad.querySelectorAll("button")) {
    button.classList.toggle("held", (bits & ARROWS[button.getAttribute("aria-label")]) !== 0);
  }
  for (const control of controls) {
    if (control.bits !== null) control.element.classList.toggle("held", (bits & control.bits) !== 0);
  }
}

function releaseAll() {
  fingers.clear();
  update();
}

for (const control of controls) {
  const element = control.element;
  element.addEventListener("pointerdown", function (e) {
    // No focus moved, no mouse events made up after the touch, no text selected.
    e.preventDefault();
    showControls();
    resumeAudio();
    // The finger's moves and its end come to this control wherever it goes.
    if (element.setPointerCapture) {
      try { element.setPointerCapture(e.pointerId); } catch (err) { /* the pointer is gone already */ }
    }
    fingers.set(e.pointerId, { control: control, bits: control.bits === null ? padBits(e.clientX, e.clientY) : control.bits });
    update();
  });
  element.addEventListener("pointermove", function (e) {
    const finger = fingers.get(e.pointerId);
    if (finger === undefined || finger.control.bits !== null) return;
    finger.bits = padBits(e.clientX, e.clientY);
    update();
  });
  for (const type of ["pointerup", "pointercancel", "lostpointercapture"]) {
    element.addEventListener(type, function (e) {
      if (fingers.delete(e.pointerId)) update();
    });
  }
  element.addEventListener("contextmenu", function (e) { e.preventDefault(); });
}
// Every finger lifted: nothing stays held, whatever pointer events were lost on the way.
for (const type of ["touchend", "touchcancel"]) {
  window.addEventListener(type, function (e) { if (e.touches.length === 0) releaseAll(); }, true);
}
window.addEventListener("blur", releaseAll);
document.addEventListener("visibilitychange", function () { if (document.hidden) releaseAll(); });
if (window.screen && screen.orientation && screen.orientation.addEventListener) {
  screen.orientation.addEventListener("change", releaseAll);
}
window.addEventListener("orientationchange", releaseAll);

// While the controls show, the page holds still: no pinch, no pull to refresh, no long-press
// menu (touch-action and the rules of html.touch do the rest).
document.addEventListener("touchmove", function (e) {
  if (root.classList.contains("touch") && !e.target.closest("#board")) e.preventDefault();
}, { passive: false });
document.addEventListener("contextmenu", function (e) {
  if (root.classList.contains("touch") && !e.target.closest("#board")) e.preventDefault();
});
document.addEventListener("gesturestart", function (e) { e.preventDefault(); }); // Safari's pinch

// Full screen where the browser has it (not on an iPhone, for one).
const full = document.getElementById("full-screen");
if (document.fullscreenEnabled) {
  full.hidden = false;
  full.addEventListener("click", function () { toggleFullScreen(); });
  document.addEventListener("fullscreenchange", function () {
    full.textContent = document.fullscreenElement ? "Leave full screen" : "Full screen";
  });
}

// The bits the fingers hold now.
export function held() {
  return holding;
}
