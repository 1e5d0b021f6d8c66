// The leaderboard beside the game, on the leaderboard server's site only (options.js tells: the
// server marks the page it serves): a tab per grade and a table per window size (the window
// changes the fish paths, so each size ranks apart), with their best runs, each playable here
// (▶). Every text from the server (names above all) goes into the page as text, never as markup.
// The runs are asked for through api.js; sending one is send.js's.
//
// The player's own runs (the ones this browser sent and the server verified) are remembered in
// the browser's storage and marked "you" in the table; one ranked below the rows shown is shown
// under them with its rank.
import * as api from "./api.js";
import { runAddress } from "./options.js";
import { run } from "./program.js";
import { GRADES, SIZES } from "./replay.js";

const ROWS = 20;
// Offline, the table is asked for again this often (and at once when the browser says the
// network is back).
const OFFLINE_RETRY_MS = 5000;
// The runs this browser sent: [{ id, grade, size }], newest last, at most MINE_KEPT of them.
const MINE_KEY = "wadamoku.mine";
const MINE_KEPT = 50;
// The window size whose table is shown when nothing tells another (the game's default).
export const DEFAULT_SIZE = 2;

const $ = id => document.getElementById(id);
const board = $("board"), body = document.querySelector("#scores tbody"), note = $("board-note");
const wrap = $("table-wrap"), below = $("mine-below"), sizeField = $("board-size");
const canvas = $("canvas");

// The grade and window size shown.
let grade = 0, size = DEFAULT_SIZE;
// Requests for the table on their way, and the one the table shows (a later tab wins).
let asking = 0, shown = 0;
let retryTimer = null;

function readMine() {
  try {
    const list = JSON.parse(localStorage.getItem(MINE_KEY) || "[]");
    return Array.isArray(list) ? list.filter(m => m && Number.isSafeInteger(m.id)) : [];
  } catch (e) {
    return [];
  }
}

// Whether run `id` is one this browser sent.
export function isMine(id) {
  return readMine().some(m => m.id === id);
}

// Remembers run `id` (of grade `g`, window size `s`) as the player's.
export function rememberMine(id, g, s) {
  const list = readMine().filter(m => m.id !== id);
  list.push({ id: id, grade: g, size: s });
  try {
    localStorage.setItem(MINE_KEY, JSON.stringify(list.slice(-MINE_KEPT)));
  } catch (e) {
    console.warn("wadamoku: the runs sent could not be remembered: " + e);
  }
}

function cell(row, className, text) {
  const td = document.createElement("td");
  td.className = className;
  td.textContent = text;
  row.appendChild(td);
  return td;
}

function date(iso) {
  return typeof iso === "string" ? iso.slice(0, 10) : "";
}

// A run under way in the game (not a replay being watched): ▶ asks before leaving it.
function runUnderWay() {
  return run.scene === "GamePlay" && !run.ended && document.body.dataset.watching !== "1";
}

const leave = $("leave"), leaveText = $("leave-text");
let leaveTo = null;
function watchRun(runInfo) {
  const address = runAddress(runInfo.id);
  if (!runUnderWay()) {
    location.href = address;
    return;
  }
  leaveTo = address;
  leaveText.textContent = "Your run is under way. Leave it to watch " + String(runInfo.name) + "\u2019s run?";
  leave.hidden = false;
  $("leave-stay").focus();
}

function row(runInfo, i) {
  const tr = document.createElement("tr");
  tr.dataset.id = String(runInfo.id);
  const rank = cell(tr, "rank", String(runInfo.rank || i + 1));
  if (isMine(runInfo.id)) {
    tr.className = "mine";
    const you = document.createElement("span");
    you.className = "you";
    you.textContent = "you";
    rank.prepend(you, " ");
  }
  cell(tr, "name", String(runInfo.name)).title = String(runInfo.name);
  cell(tr, "score", String(runInfo.score));
  cell(tr, "date", date(runInfo.date));
  const play = document.createElement("button");
  play.type = "button";
  play.className = "play";
  play.textContent = "\u25b6";
  play.setAttribute("aria-label", "Watch " + String(runInfo.name) + "\u2019s run, " + String(runInfo.score));
  play.title = "Watch this run";
  play.addEventListener("click", () => watchRun(runInfo));
  tr.appendChild(document.createElement("td")).appendChild(play);
  return tr;
}

// Brings the player's row into the table's view, scrolling the table only (never the page: the
// picture stays where it is).
function bringIntoView(tr) {
  const top = tr.offsetTop, bottom = top + tr.offsetHeight;
  if (top < wrap.scrollTop + tr.offsetHeight) wrap.scrollTop = Math.max(0, top - tr.offsetHeight * 2);
  else if (bottom > wrap.scrollTop + wrap.clientHeight) wrap.scrollTop = bottom - wrap.clientHeight + tr.offsetHeight;
}

// Under the table, the player's best ranked run of this table when none of theirs is among the
// rows shown.
async function showMineBelow(asked, runs) {
  below.textContent = "";
  below.hidden = true;
  const ids = new Set(runs.map(r => r.id));
  const candidates = readMine().filter(m => m.grade === grade && m.size === size && !ids.has(m.id)).slice(-5);
  if (candidates.length === 0 || runs.some(r => isMine(r.id))) return;
  let best = null;
  for (const m of candidates) {
    const about = await api.runState(m.id);
    if (asked !== shown) return;
    const r = about && about.ok ? about.answer : null;
    if (r && r.status === "verified" && typeof r.rank === "number" && r.grade === grade &&
        (r.windowSize === undefined || r.windowSize === size) && (best === null || r.rank < best.rank)) {
      best = r;
    }
  }
  if (best === null || asked !== shown) return;
  const tr = row(best, 0);
  below.appendChild(tr);
  below.hidden = false;
}

function markTabs() {
  for (const tab of document.querySelectorAll("#tabs button")) {
    const chosen = Number(tab.dataset.grade) === grade;
    tab.setAttribute("aria-selected", String(chosen));
    tab.tabIndex = chosen ? 0 : -1;
    if (chosen) wrap.setAttribute("aria-labelledby", tab.id);
  }
  sizeField.value = String(size);
}

// The best runs of grade `g` at window size `s` (the one shown when left out), in place of the
// table's rows. Offline, the rows already shown stay.
export async function showGrade(g, s) {
  grade = g;
  if (s !== undefined && s !== null) size = s;
  const asked = ++shown;
  markTabs();
  asking++;
  let result;
  try {
    result = await api.scores(g, ROWS, size);
  } finally {
    asking--;
  }
  if (asked !== shown || result === null) return; // another tab was chosen meanwhile, or offline
  body.textContent = "";
  below.hidden = true;
  if (!result.ok || !result.answer || !Array.isArray(result.answer.runs)) {
    note.textContent = "The table could not be read (HTTP " + result.status + ").";
    return;
  }
  const runs = result.answer.runs;
  note.textContent = runs.length === 0 ? "No run in " + GRADES[g] + " at " + SIZES[size] + " yet." : "";
  runs.forEach((r, i) => body.appendChild(row(r, i)));
  const mine = body.querySelector("tr.mine");
  if (mine) bringIntoView(mine);
  else showMineBelow(asked, runs);
}

// Shows the table of run `id`, just sent and verified (grade `g`, window size `s`), the player's.
export function showMine(id, g, s) {
  rememberMine(id, g, s);
  showGrade(g, s);
}

// Shows the table of a run being watched (its grade and window size), once they are known.
export function showWatched(info) {
  const g = info.grade !== null ? info.grade : grade;
  const s = info.size !== null && info.size !== undefined ? info.size : size;
  if (g !== grade || s !== size) showGrade(g, s);
}

// Offline: the table says so and asks again now and then; back online it is read anew (unless
// that answer was its own).
function connection(off) {
  clearInterval(retryTimer);
  retryTimer = null;
  if (off) {
    note.textContent = "offline: the table comes back with the network.";
    retryTimer = setInterval(() => showGrade(grade), OFFLINE_RETRY_MS);
  } else if (asking === 0) {
    showGrade(grade);
  }
}

export function openPanel() {
  document.body.classList.add("board-panel");
}

function closePanel() {
  document.body.classList.remove("board-panel");
  canvas.focus();
}

// Sets the table up and shows NORMAL at the default window size.
export function startTable() {
  // A click on the table's buttons and tabs leaves the keyboard to the game (the keyboard's own
  // Tab still reaches them); the name field and the size's list take it.
  board.addEventListener("mousedown", function (e) {
    if (!(e.target instanceof HTMLInputElement) && !(e.target instanceof HTMLLabelElement) &&
        !(e.target instanceof HTMLSelectElement) && !(e.target instanceof HTMLOptionElement)) e.preventDefault();
  });
  const open = $("board-open");
  open.addEventListener("mousedown", e => e.preventDefault());
  open.addEventListener("click", openPanel);
  $("board-close").addEventListener("click", closePanel);
  // In the panel, Escape closes it.
  board.addEventListener("keydown", function (e) {
    if (e.key === "Escape" && document.body.classList.contains("board-panel")) {
      e.preventDefault();
      closePanel();
    }
  });
  const tabs = Array.from(document.querySelectorAll("#tabs button"));
  for (const tab of tabs) {
    tab.addEventListener("click", () => showGrade(Number(tab.dataset.grade)));
    // The tab list's own keys: the arrows, Home and End choose a tab and move to it.
    tab.addEventListener("keydown", function (e) {
      const at = tabs.indexOf(tab);
      const to = { ArrowRight: at + 1, ArrowLeft: at - 1, Home: 0, End: tabs.length - 1 }[e.key];
      if (to === undefined) return;
      e.preventDefault();
      const next = tabs[(to + tabs.length) % tabs.length];
      next.focus();
      showGrade(Number(next.dataset.grade));
    });
  }
  sizeField.addEventListener("change", () => showGrade(grade, Number(sizeField.value)));
  $("leave-go").addEventListener("click", function () { if (leaveTo !== null) location.href = leaveTo; });
  $("leave-stay").addEventListener("click", function () {
    leave.hidden = true;
    leaveTo = null;
    canvas.focus();
  });
  api.onConnection(connection);
  window.addEventListener("online", () => showGrade(grade));
  window.addEventListener("offline", () => api.setOffline(true));
  showGrade(0);
}
