// Sending runs to the leaderboard, on its site only: a run that sets a new high score here is
// offered for sending, never sent by itself; the kept best run, or a best.replay from the
// player's computer, can be sent at any time. After sending, the run is followed until the
// server has re-played it. Each failure says what happened, with a retry where one can help.
import * as api from "./api.js";
import { isMine, openPanel, showGrade, showMine } from "./leaderboard.js";
import { GRADES, SIZES, readReplay } from "./replay.js";
import { bestRun } from "./storage.js";

const NAME_KEY = "wadamoku.name";
// How often a queued run is asked after.
const POLL_MS = 1000;

const $ = id => document.getElementById(id);
const offer = document.querySelector("#send .offer"), form = $("send-form"), nameField = $("send-name");
const sendButton = $("send-go"), sendStatus = $("send-status"), bestButton = $("send-best");
const fileField = $("send-file");

// The replay waiting to be sent, or null.
let pending = null;

function say(text, kind, retry) {
  sendStatus.textContent = text;
  sendStatus.className = kind || "";
  if (retry) {
    const again = document.createElement("button");
    again.type = "button";
    again.textContent = "Retry";
    again.style.marginLeft = "0.5em";
    again.addEventListener("click", retry);
    sendStatus.appendChild(again);
  }
}

function giveKeysBack() {
  document.getElementById("canvas").focus();
}

// Whether the table is out of sight: on a touch screen or a narrow window until its panel is
// opened.
function boardHidden() {
  const board = document.getElementById("board");
  return !document.body.classList.contains("board-panel") &&
         (document.documentElement.classList.contains("touch") || board.getBoundingClientRect().height === 0);
}

const badge = $("board-badge"), notice = $("best-notice");
function clearNews() {
  badge.hidden = true;
  notice.hidden = true;
}

// The offer in view: the table's column scrolled to it, never the page around the picture.
function showOffer() {
  const where = offer.closest("#board");
  const box = offer.getBoundingClientRect(), room = where.getBoundingClientRect();
  const formBottom = form.getBoundingClientRect().bottom;
  if (box.top < room.top || formBottom > room.bottom) where.scrollTop += formBottom - room.bottom + 8;
  const page = document.scrollingElement;
  if (formBottom > innerHeight && !document.documentElement.classList.contains("touch")) {
    page.scrollTop += formBottom - innerHeight + 8;
  }
}

// Offers the replay `text` (called `label` on the page) for sending, once it is one.
function offerRun(text, label) {
  const told = readReplay(text);
  if (told === null) {
    pending = null;
    form.hidden = true;
    offer.hidden = true;
    say(label + " is not a replay of the game.", "bad");
    return;
  }
  pending = text;
  offer.hidden = false;
  offer.textContent = label + (told.grade !== null ? ": " + GRADES[told.grade] : "") +
                      (told.total !== null ? ", " + told.total : "") + ". Send it to the table?";
  form.hidden = false;
  sendButton.disabled = api.isOffline();
  say(api.isOffline() ? "offline: runs can be sent when the network is back." : "", api.isOffline() ? "bad" : "");
  showOffer();
}

// Sends the pending replay under the name in the field, then follows it.
async function send() {
  const name = nameField.value.trim();
  if (name === "") {
    say("Type the name to show in the table.", "bad");
    nameField.focus();
    return;
  }
  if (pending === null) return;
  localStorage.setItem(NAME_KEY, name);
  nameField.blur();
  giveKeysBack();
  const text = pending;
  sendButton.disabled = true;
  say("Sending\u2026");
  const result = await api.sendRun(name, text);
  sendButton.disabled = api.isOffline();
  if (result === null) return say("offline: the site does not answer, and the run was not sent.", "bad", send);
  const reason = result.answer && typeof result.answer.error === "string" ? result.answer.error : null;
  const wait = /^[0-9]+$/.test(result.retryAfter || "") ? " Try again in " + result.retryAfter + " s." : "";
  if (result.status === 429) return say("Too many runs sent from here for now." + wait, "bad", send);
  if (result.status === 503) return say("The server is too busy to take the run now." + wait, "bad", send);
  if (result.status === 413) return say("The run was not taken: the file is over 1 MB.", "bad");
  if (result.status === 400) return say("The run was not taken: " + (reason || "the server refused it") + ".", "bad");
  if ((result.status !== 200 && result.status !== 202) || !result.answer || !result.answer.id) {
    return say("The run was not sent (HTTP " + result.status + ")" + (reason ? ": " + reason : "") + ".", "bad", send);
  }
  form.hidden = true;
  offer.hidden = true;
  pending = null;
  clearNews();
  // The same run sent before answers with the first one's id, which may be another player's
  // (a copy of their replay): it is told as such, neither marked as the player's nor ranked.
  if (result.answer.duplicate === true && !isMine(result.answer.id)) return followCopy(result.answer.id);
  follow(result.answer.id);
}

async function followCopy(id) {
  const about = await api.runState(id);
  const run = about && about.ok ? about.answer : null;
  if (run && run.status === "queued") {
    say("This run was sent before and is being re-played…");
    setTimeout(() => followCopy(id), POLL_MS);
    return;
  }
  say("This run is on the table already" + (run && run.name ? ", as " + run.name + "\u2019s run" : "") +
      (run && run.status === "rejected" ? ", and was rejected: " + (run.reason || "no reason given") : "") + ".",
      "bad");
  if (run && run.status === "verified") showGrade(run.grade, typeof run.windowSize === "number" ? run.windowSize : undefined);
}

// Asks after run `id` until the server has settled it.
async function follow(id) {
  say("Queued: the server is re-playing the run\u2026");
  const about = await api.runState(id);
  if (about === null) return say("Sent; offline now: its state is read when the network is back.", "bad", () => follow(id));
  const run = about.answer || {};
  if (about.ok && run.status === "queued") {
    setTimeout(() => follow(id), POLL_MS);
    return;
  }
  if (about.ok && run.status === "verified") {
    const size = typeof run.windowSize === "number" ? run.windowSize : 2;
    // The rank is the run's place in its own table (its grade, its window size), the one shown.
    say("Verified: " + GRADES[run.grade] + ", " + run.score +
        (typeof run.rank === "number" ? ", rank " + run.rank + " at " + SIZES[size] + "." : ".") +
        (run.ranked === false ? " Not ranked: " + (run.reason || "no reason given") + "." : ""), "good");
    sendStatus.dataset.run = String(id);
    showMine(id, run.grade, size);
    return;
  }
  if (about.ok && run.status === "rejected") return say("Rejected: " + (run.reason || "no reason given") + ".", "bad");
  if (about.ok && run.status === "duplicate") {
    return say("The same play as run " + run.of + ", which stands for it: not ranked again.", "bad");
  }
  say("Sent, but its state could not be read (HTTP " + about.status + ").", "bad", () => follow(id));
}

// Offline, sending waits; back online, it may go on.
function connection(off) {
  sendButton.disabled = off;
  if (off) {
    if (pending !== null || sendStatus.textContent === "") say("offline: runs can be sent when the network is back.", "bad");
  } else if (/^offline/.test(sendStatus.textContent)) {
    say(pending !== null ? "Back online: the run can be sent." : "");
  }
}

// The "send my best run" button, shown while a best run is kept here.
export function showBestButton() {
  bestButton.hidden = bestRun() === null;
}

// A new high score here: offered, never sent by itself.
// Where the table is out of sight (a phone, a narrow window), a badge on the Leaderboard button
// and a notice over the game tell of it; the notice opens the offer.
export function offerBestRun() {
  showBestButton();
  const text = bestRun();
  if (text === null) return;
  offerRun(text, "New high score");
  if (boardHidden()) {
    badge.hidden = false;
    notice.hidden = false;
  }
}

// Sets sending up.
export function startSending() {
  nameField.value = localStorage.getItem(NAME_KEY) || "";
  // Enter in the name field sends; the field gives the keyboard back to the game after sending.
  nameField.addEventListener("keydown", function (e) {
    if (e.key === "Enter") {
      e.preventDefault();
      sendButton.click();
    }
  });
  sendButton.addEventListener("click", send);
  bestButton.addEventListener("click", function () {
    const text = bestRun();
    if (text === null) return say("No best run is kept in this browser yet.", "bad");
    offerRun(text, "Your best run");
  });
  fileField.addEventListener("change", async function () {
    const file = fileField.files && fileField.files[0];
    fileField.value = "";
    if (!file) return;
    if (file.size > 1024 * 1024) return say(file.name + " is over 1 MB: not a replay of the game.", "bad");
    let text;
    try {
      text = await file.text();
    } catch (e) {
      return say(file.name + " could not be read.", "bad");
    }
    offerRun(text, file.name);
    giveKeysBack();
  });
  $("best-notice-open").addEventListener("click", function () {
    notice.hidden = true;
    openPanel();
    showOffer();
    nameField.focus();
  });
  $("best-notice-close").addEventListener("click", function () {
    notice.hidden = true;
    giveKeysBack();
  });
  $("board-open").addEventListener("click", function () {
    badge.hidden = true;
    if (!offer.hidden) showOffer();
  });
  api.onConnection(connection);
}
