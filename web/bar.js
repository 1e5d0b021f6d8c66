// The bar over the picture while a replay plays: whose run, its grade and score; pause, the
// speeds, and back to a game of one's own. A replay that cannot be played is said on the bar and
// over the picture instead, with the way back.
import { holdSound } from "./audio.js";
import { speed } from "./options.js";
import { setSpeed, showStatus } from "./program.js";
import { GRADES } from "./replay.js";

const bar = document.getElementById("bar");
const pauseButton = document.getElementById("bar-pause");

let paused = false, watchSpeed = speed;
// Why the replay cannot be played (a sentence), or null.
export let failure = null;

function markSpeed() {
  pauseButton.setAttribute("aria-pressed", String(paused));
  pauseButton.textContent = paused ? "Play" : "Pause";
  for (const b of bar.querySelectorAll(".speed")) b.setAttribute("aria-pressed", String(Number(b.dataset.speed) === watchSpeed));
}

function changeSpeed() {
  setSpeed(paused ? 0 : watchSpeed);
  markSpeed();
  holdSound(paused);
}

// The page itself, with no query: an address of this origin always (a path that starts with "//"
// would otherwise name another site).
function playOwnGame() {
  location.href = location.origin + location.pathname;
}

// Shows the bar for the replay `info` ({ name, grade, score, status }: see replay.js).
export function showBar(info) {
  document.body.classList.add("watching");
  document.body.dataset.watching = "1";
  bar.hidden = false;
  bar.querySelector(".who").textContent = info.name !== null && info.name !== undefined ? info.name : "A replay";
  bar.querySelector(".grade").textContent = info.grade !== null ? GRADES[info.grade] : "";
  bar.querySelector(".score").textContent = info.score !== null ? String(info.score) : "";
  if (info.status && info.status !== "verified") bar.querySelector(".score").textContent = "(" + info.status + ")";
  markSpeed();
}

// Says `message` (why the replay cannot be played) on the bar and over the picture.
export function replayFailed(message) {
  failure = message;
  document.body.classList.add("watching");
  bar.hidden = false;
  bar.classList.add("failed");
  bar.querySelector(".who").textContent = message;
  for (const b of bar.querySelectorAll("button:not(#bar-play)")) b.hidden = true;
  const back = document.createElement("button");
  back.type = "button";
  back.textContent = "Play it yourself";
  back.addEventListener("click", playOwnGame);
  showStatus([message, document.createElement("br"), back], true);
}

pauseButton.addEventListener("click", function () {
  paused = !paused;
  changeSpeed();
});
for (const b of bar.querySelectorAll(".speed")) {
  b.addEventListener("click", function () {
    watchSpeed = Number(b.dataset.speed);
    paused = false;
    changeSpeed();
  });
}
document.getElementById("bar-play").addEventListener("click", playOwnGame);
// The bar's buttons never keep the keyboard: the game's keys stay the game's.
bar.addEventListener("mousedown", function (e) { e.preventDefault(); });
