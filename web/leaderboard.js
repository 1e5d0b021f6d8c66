// The leaderboard beside the game, on the leaderboard server's site only (options.js tells: the
// server marks the page it serves): a tab per grade with its best runs, each playable here (▶).
// Every text from the server (names above all) goes into the page as text, never as markup. The
// runs are asked for through api.js; sending one is send.js's.
import * as api from "./api.js";
import { runAddress } from "./options.js";
import { GRADES } from "./replay.js";

const ROWS = 20;
// Offline, the table is asked for again this often (and at once when the browser says the
// network is back).
const OFFLINE_RETRY_MS = 5000;

const $ = id => document.getElementById(id);
const board = $("board"), body = document.querySelector("#scores tbody"), note = $("board-note");

// The grade shown, and the run the player sent (marked in the table), or null.
let grade = 0, mine = null;
// Requests for the table on their way, and the one the table shows (a later tab wins).
let asking = 0, shown = 0;
let retryTimer = null;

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

function row(run, i) {
  const tr = document.createElement("tr");
  tr.dataset.id = String(run.id);
  if (run.id === mine) tr.className = "mine";
  cell(tr, "rank", String(run.rank || i + 1));
  cell(tr, "name", String(run.name)).title = String(run.name);
  cell(tr, "score", String(run.score));
  cell(tr, "date", date(run.date));
  const play = document.createElement("button");
  play.type = "button";
  play.tabIndex = -1;
  play.className = "play";
  play.textContent = "\u25b6";
  play.title = "Watch this run";
  play.addEventListener("click", () => { location.href = runAddress(run.id); });
  tr.appendChild(document.createElement("td")).appendChild(play);
  return tr;
}

// The best runs of grade `g`, in place of the table's rows. Offline, the rows already shown stay.
export async function showGrade(g) {
  grade = g;
  const asked = ++shown;
  for (const tab of document.querySelectorAll("#tabs button")) {
    tab.setAttribute("aria-pressed", String(Number(tab.dataset.grade) === g));
    tab.setAttribute("aria-selected", String(Number(tab.dataset.grade) === g));
  }
  asking++;
  let result;
  try {
    result = await api.scores(g, ROWS);
  } finally {
    asking--;
  }
  if (asked !== shown || result === null) return; // another tab was chosen meanwhile, or offline
  body.textContent = "";
  if (!result.ok || !result.answer || !Array.isArray(result.answer.runs)) {
    note.textContent = "The table could not be read (HTTP " + result.status + ").";
    return;
  }
  const runs = result.answer.runs;
  note.textContent = runs.length === 0 ? "No run in " + GRADES[g] + " yet." : "";
  runs.forEach((run, i) => body.appendChild(row(run, i)));
}

// Marks run `id` as the player's in the table, and shows its grade.
export function showMine(id, g) {
  mine = id;
  showGrade(g);
}

// Shows the grade of a run being watched, once it is known.
export function showWatched(info) {
  if (info.grade !== null && info.grade !== grade) showGrade(info.grade);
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

// Sets the table up and shows NORMAL.
export function startTable() {
  // The table's buttons and tabs never take the keyboard from the game (a click still works);
  // the name field does, when clicked.
  board.addEventListener("mousedown", function (e) {
    if (!(e.target instanceof HTMLInputElement) && !(e.target instanceof HTMLLabelElement)) e.preventDefault();
  });
  for (const b of board.querySelectorAll("button")) b.tabIndex = -1;
  const open = $("board-open");
  open.tabIndex = -1;
  open.addEventListener("mousedown", e => e.preventDefault());
  open.addEventListener("click", () => document.body.classList.add("board-panel"));
  $("board-close").addEventListener("click", () => document.body.classList.remove("board-panel"));
  for (const tab of document.querySelectorAll("#tabs button")) {
    tab.addEventListener("click", () => showGrade(Number(tab.dataset.grade)));
  }
  api.onConnection(connection);
  window.addEventListener("online", () => showGrade(grade));
  window.addEventListener("offline", () => api.setOffline(true));
  showGrade(0);
}
