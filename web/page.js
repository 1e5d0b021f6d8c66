// The page around the game (web/shell.html), its first module: sets the program up from the
// page's address (options.js) and the browser's storage (storage.js), plays a replay with its bar
// (replay.js, bar.js), lays the page out, says how the game ended, and on the leaderboard's site
// starts the table and sending (leaderboard.js, send.js). Its modules run before the program
// (index.js, a plain script after them), which reads the Module object of program.js. No inline
// script, so the page runs under the leaderboard site's Content-Security-Policy
// (script-src 'self'). scripts/web-stamp.py puts the build's version on every import.
/* global FS, addRunDependency, removeRunDependency */
import "./audio.js";
import { replayFailed, showBar } from "./bar.js";
import "./hooks.js";
import "./input.js";
import "./outage.js";
import { startTable, showWatched } from "./leaderboard.js";
import { inputScript, INPUT_FILE, programOptions, served, watch } from "./options.js";
import { on, program, run, showStatus } from "./program.js";
import { REPLAY_FILE, replay } from "./replay.js";
import { offerBestRun, showBestButton, startSending } from "./send.js";
import { flush, mountSaves, SETTINGS_FILE } from "./storage.js";
import "./touch.js";

// The program's command line: the settings in the browser's storage, then a replay's own seed,
// level and settings (it saves nothing into the watcher's settings) or the address's options.
program.arguments.push("--settings", SETTINGS_FILE);
if (watch !== null) program.arguments.push("--replay", REPLAY_FILE);
program.arguments.push(...programOptions);

program.preRun.push(function () {
  mountSaves();
  if (inputScript !== null) FS.writeFile(INPUT_FILE, inputScript);
  // A replay that cannot be had keeps the program from starting: the page says why.
  if (replay !== null) {
    addRunDependency("replay");
    replay.then(function (info) {
      FS.writeFile(REPLAY_FILE, info.text);
      removeRunDependency("replay");
    }, function () {});
  }
});

on("trace", function (line) {
  if (line.indexOf('"event":"save"') >= 0) flush();
  // A new best run, kept beside the settings: stored with them, then offered to the leaderboard.
  if (line.indexOf('"event":"bestReplay"') >= 0 && JSON.parse(line).ok === true) {
    flush();
    if (served) offerBestRun();
  }
});

on("ended", function (code) {
  if (watch !== null && code !== 0) {
    // "wadamoku: /tmp/run.replay:4: damaged header: ..." told as "line 4: damaged header: ...".
    const why = run.lastError ? run.lastError.replace(/^wadamoku: /, "").replace(REPLAY_FILE + ":", "line ") : null;
    replayFailed("This replay cannot be played" + (why ? ": " + why : "."));
    return;
  }
  showStatus([watch !== null ? "The run is over. Reload the page to watch it again."
              : code === 0 ? "The game has ended. Reload the page to play again."
                           : "The game stopped (code " + code + "). Reload the page to try again."]);
});

if (replay !== null) {
  replay.then(function (info) {
    showBar(info);
    if (served) showWatched(info);
  }, function (e) { replayFailed(e.message); });
}

// On the leaderboard's site the picture takes its size once, at load, beside the table on a wide
// window or over it on a narrow one, and keeps it: the table filling in or the window changing
// size never moves it mid-game.
if (served) {
  // The table's width and gap, the help line, the bar, and a scroll bar's room (the table under
  // the picture makes the page scroll), in CSS pixels.
  const TABLE = 330 + 14, HELP = 29, BAR = watch !== null ? 32 : 0, SCROLL_BAR = 20, LEAST = 480;
  const wide = innerWidth - TABLE >= LEAST;
  const width = Math.floor(Math.max(160, Math.min(wide ? innerWidth - TABLE - 8 : innerWidth - SCROLL_BAR,
                                                  (innerHeight - HELP - BAR) * 4 / 3)));
  document.body.classList.add("served", wide ? "wide" : "narrow");
  document.documentElement.style.setProperty("--pic-w", width + "px");
  // Beside the picture the table is no taller than it (its rows scroll).
  document.documentElement.style.setProperty("--stage-h", Math.ceil(width * 3 / 4) + HELP + BAR + "px");
  on("firstFrame", showBestButton);
  startSending();
  startTable();
}
