// The leaderboard beside the game, on the leaderboard server's site only (page.js tells: the
// server marks the page it serves). A tab per grade with its best runs, each playable here (▶);
// a run that sets a new high score here is offered for sending, never sent by itself; the kept
// best run, or a best.replay from the player's computer, can be sent at any time. Every text from
// the server (names above all) goes into the page as text, never as markup.
"use strict";
(function () {
  const page = window.wadamokuPage;
  if (!page || !page.served) return; // a static copy of the page: no table, no request
  const $ = id => document.getElementById(id);
  const board = $("board"), body = document.querySelector("#scores tbody"), note = $("board-note");
  const offer = document.querySelector("#send .offer"), form = $("send-form"), nameField = $("send-name");
  const sendStatus = $("send-status"), bestButton = $("send-best"), fileField = $("send-file");
  const NAME_KEY = "wadamoku.name";
  const ROWS = 20;
  const POLL_MS = 1000;
  // Offline, the table is asked for again this often (and at once when the browser says the
  // network is back).
  const OFFLINE_RETRY_MS = 5000;
  // A run id the player sent, marked in the table.
  let mine = null;
  let grade = 0;

  // The table's buttons and tabs never take the keyboard from the game (a click still works);
  // the name field does, when clicked.
  board.addEventListener("mousedown", function (e) {
    if (!(e.target instanceof HTMLInputElement) && !(e.target instanceof HTMLLabelElement)) e.preventDefault();
  });
  for (const b of board.querySelectorAll("button")) b.tabIndex = -1;
  $("board-open").tabIndex = -1;
  $("board-open").addEventListener("mousedown", e => e.preventDefault());
  $("board-open").addEventListener("click", () => document.body.classList.add("board-panel"));
  $("board-close").addEventListener("click", () => document.body.classList.remove("board-panel"));

  function cell(row, className, text) {
    const td = document.createElement("td");
    td.className = className;
    td.textContent = text;
    row.appendChild(td);
    return td;
  }

  function date(iso) { return typeof iso === "string" ? iso.slice(0, 10) : ""; }

  async function getJson(url) {
    const response = await fetch(url, { credentials: "same-origin", cache: "no-store" });
    let answer = null;
    try {
      answer = await response.json();
    } catch (e) {
      answer = null;
    }
    return { status: response.status, ok: response.ok, answer: answer, retryAfter: response.headers.get("Retry-After") };
  }

  // Offline: the site does not answer (no network, or the site is down). The game plays on from
  // its kept files; the table and sending say so, and come back with the network.
  let offline = false, retryTimer = null;
  function setOffline(on) {
    if (on === offline) return;
    offline = on;
    document.body.classList.toggle("offline", on);
    $("send-go").disabled = on;
    if (on) {
      note.textContent = "offline: the table comes back with the network.";
      if (pending !== null || sendStatus.textContent === "") say("offline: runs can be sent when the network is back.", "bad");
      retryTimer = setInterval(() => showGrade(grade), OFFLINE_RETRY_MS);
    } else {
      clearInterval(retryTimer);
      retryTimer = null;
      if (/^offline/.test(sendStatus.textContent)) say(pending !== null ? "Back online: the run can be sent." : "");
    }
  }
  window.addEventListener("online", () => showGrade(grade));
  window.addEventListener("offline", () => setOffline(true));

  // The best runs of `g`, in place of the table's rows.
  let shown = 0;
  async function showGrade(g) {
    grade = g;
    const asked = ++shown;
    for (const tab of document.querySelectorAll("#tabs button")) {
      tab.setAttribute("aria-pressed", String(Number(tab.dataset.grade) === g));
      tab.setAttribute("aria-selected", String(Number(tab.dataset.grade) === g));
    }
    let result;
    try {
      result = await getJson("/api/scores?grade=" + g + "&limit=" + ROWS);
    } catch (e) {
      result = null;
    }
    if (asked !== shown) return; // another tab was chosen meanwhile
    if (result === null) {
      setOffline(true);
      return; // the rows already shown stay
    }
    setOffline(false);
    body.textContent = "";
    if (!result.ok || !result.answer || !Array.isArray(result.answer.runs)) {
      note.textContent = "The table could not be read (HTTP " + result.status + ").";
      return;
    }
    const runs = result.answer.runs;
    note.textContent = runs.length === 0 ? "No run in " + page.grades[g] + " yet." : "";
    runs.forEach(function (run, i) {
      const row = document.createElement("tr");
      row.dataset.id = String(run.id);
      if (run.id === mine) row.className = "mine";
      cell(row, "rank", String(run.rank || i + 1));
      cell(row, "name", String(run.name)).title = String(run.name);
      cell(row, "score", String(run.score));
      cell(row, "date", date(run.date));
      const play = document.createElement("button");
      play.type = "button";
      play.tabIndex = -1;
      play.className = "play";
      play.textContent = "\u25b6";
      play.title = "Watch this run";
      play.addEventListener("click", () => { location.href = page.runAddress(run.id); });
      row.appendChild(document.createElement("td")).appendChild(play);
      body.appendChild(row);
    });
  }
  for (const tab of document.querySelectorAll("#tabs button")) {
    tab.addEventListener("click", () => showGrade(Number(tab.dataset.grade)));
  }

  // --- Sending ---------------------------------------------------------------------------------

  nameField.value = localStorage.getItem(NAME_KEY) || "";
  // Enter in the name field sends; the field gives the keyboard back to the game after sending.
  nameField.addEventListener("keydown", function (e) {
    if (e.key === "Enter") {
      e.preventDefault();
      $("send-go").click();
    }
  });

  function say(text, kind, retry) {
    sendStatus.textContent = text;
    sendStatus.className = kind || "";
    if (retry) {
      const again = document.createElement("button");
      again.type = "button";
      again.tabIndex = -1;
      again.textContent = "Retry";
      again.style.marginLeft = "0.5em";
      again.addEventListener("click", retry);
      sendStatus.appendChild(again);
    }
  }

  // The replay waiting to be sent, and what it tells of itself.
  let pending = null;
  function offerRun(text, label) {
    const told = page.readReplay(text);
    if (told === null) {
      pending = null;
      form.hidden = true;
      offer.hidden = true;
      say(label + " is not a replay of the game.", "bad");
      return;
    }
    pending = text;
    offer.hidden = false;
    offer.textContent = label + (told.grade !== null ? ": " + page.grades[told.grade] : "") +
                        (told.total !== null ? ", " + told.total : "") + ". Send it to the table?";
    form.hidden = false;
    $("send-go").disabled = offline;
    say(offline ? "offline: runs can be sent when the network is back." : "", offline ? "bad" : "");
  }

  // Sends the pending replay under the name in the field, then follows it until the server has
  // re-played it. Each failure says what happened, with a retry.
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
    document.getElementById("canvas").focus();
    const text = pending;
    $("send-go").disabled = true;
    say("Sending\u2026");
    let result;
    try {
      const response = await fetch("/api/runs?name=" + encodeURIComponent(name), {
        method: "POST", body: text, headers: { "Content-Type": "text/plain" }, credentials: "same-origin" });
      let answer = null;
      try { answer = await response.json(); } catch (e) { answer = null; }
      result = { status: response.status, answer: answer, retryAfter: response.headers.get("Retry-After") };
    } catch (e) {
      result = null;
    }
    $("send-go").disabled = offline;
    const reason = result && result.answer && typeof result.answer.error === "string" ? result.answer.error : null;
    const wait = result && /^[0-9]+$/.test(result.retryAfter || "") ? " Try again in " + result.retryAfter + " s." : "";
    if (result === null) {
      setOffline(true);
      return say("offline: the site does not answer, and the run was not sent.", "bad", send);
    }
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
    follow(result.answer.id);
  }
  $("send-go").addEventListener("click", send);

  // Asks after run `id` until the server has settled it.
  async function follow(id) {
    mine = id;
    say("Queued: the server is re-playing the run\u2026");
    let about;
    try {
      about = await getJson("/api/runs/" + id);
    } catch (e) {
      setOffline(true);
      return say("Sent; offline now: its state is read when the network is back.", "bad", () => follow(id));
    }
    const run = about.answer || {};
    if (about.ok && run.status === "queued") {
      setTimeout(() => follow(id), POLL_MS);
      return;
    }
    if (about.ok && run.status === "verified") {
      say("Verified: " + page.grades[run.grade] + ", " + run.score +
          (typeof run.rank === "number" ? ", rank " + run.rank + "." : "."), "good");
      sendStatus.dataset.run = String(id);
      showGrade(run.grade);
      return;
    }
    if (about.ok && run.status === "rejected") {
      return say("Rejected: " + (run.reason || "no reason given") + ".", "bad");
    }
    say("Sent, but its state could not be read (HTTP " + about.status + ").", "bad", () => follow(id));
  }

  function showBestButton() { bestButton.hidden = page.bestRun() === null; }
  bestButton.addEventListener("click", function () {
    const text = page.bestRun();
    if (text === null) return say("No best run is kept in this browser yet.", "bad");
    offerRun(text, "Your best run");
  });
  // A new high score here: offered, never sent by itself.
  page.onBestRun = function () {
    showBestButton();
    const text = page.bestRun();
    if (text !== null) offerRun(text, "New high score");
  };
  page.onLoaded = showBestButton;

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
    document.getElementById("canvas").focus();
  });

  // NORMAL first; the grade of a run being watched once it is known.
  page.onWatch = function (info) { if (info.grade !== null && info.grade !== grade) showGrade(info.grade); };
  showGrade(0);
})();
