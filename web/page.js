// The page around the game (web/shell.html): turns the page's query into the program's
// arguments, keeps the settings and the best run in the browser's storage, plays a replay fetched
// from this site (?replay=URL, or ?run=ID from the leaderboard) with its bar, and tells the
// leaderboard (leaderboard.js) what it needs. Loaded before the program (index.js), which reads
// window.Module; no inline script, so the page runs under the leaderboard site's
// Content-Security-Policy (script-src 'self').
"use strict";
(function () {
  const canvas = document.getElementById("canvas");
  const stage = document.getElementById("stage");
  const status = document.getElementById("status");
  const bar = document.getElementById("bar");
  const query = new URLSearchParams(location.search);
  // The leaderboard server marks every page it serves with this tag; a static host has none, and
  // then nothing of the leaderboard is shown or asked for.
  const served = document.querySelector('meta[name="wadamoku-server"]') !== null;
  // Settings live in the browser's IndexedDB, mounted here; the game keeps its best run beside them.
  const SAVE_DIR = "/save";
  const BEST_RUN = SAVE_DIR + "/best.replay";
  const REPLAY_FILE = "/tmp/run.replay";
  const GRADES = ["NORMAL", "HARD", "MANIAC", "SAINT MANIAC"];
  // The build's version (scripts/web-stamp.py writes it into the page): every file of the
  // program is asked for with it, so that a page never runs one version's index.js with
  // another's index.wasm, whatever a cache holds (see sw.js).
  const versionTag = document.querySelector('meta[name="wadamoku-version"]');
  const VERSION = versionTag && /^[0-9a-f]{8,64}$/.test(versionTag.content) ? versionTag.content : null;

  // The program's options, from the page's query; only these are taken, each value checked.
  const args = ["--settings", SAVE_DIR + "/Game.ini"];
  let inputScript = null;
  const number = /^(0x[0-9a-fA-F]{1,16}|[0-9]{1,20})$/;
  function flag(name) { const v = query.get(name); return v !== null && v !== "0" && v !== "false"; }
  // What to watch: ?run=ID (a run on the leaderboard) or ?replay=URL (a replay file of this site).
  const watch = replayToWatch();
  if (watch === null) {
    if (number.test(query.get("seed") || "")) args.push("--seed", query.get("seed"));
    if (/^[0-3]:[0-2]$/.test(query.get("level") || "")) args.push("--level", query.get("level"));
    if (flag("autoplay")) args.push("--autoplay");
    // input=FRAME:BITS,FRAME:BITS,... is the --input script, one "FRAME BITS" line per pair.
    if (/^([0-9]{1,9}:(0x[0-9a-fA-F]{1,8}|[0-9]{1,10}),?)+$/.test(query.get("input") || "")) {
      inputScript = query.get("input").split(",").filter(Boolean).map(p => p.replace(":", " ")).join("\n") + "\n";
      args.push("--input", "/tmp/input.txt");
    }
  } else {
    // The replay's own seed, level and settings; it saves nothing into the watcher's settings.
    args.push("--replay", REPLAY_FILE);
  }
  if (/^[0-9]{1,9}$/.test(query.get("frames") || "")) args.push("--frames", query.get("frames"));
  if (flag("hook")) args.push("--trace-hook");
  const traceToConsole = flag("trace");
  const bench = flag("bench");
  // Automated runs (autoplay, input, a replay) may run several steps per display refresh.
  const speed = /^([1-9]|1[0-6])$/.test(query.get("speed") || "") ? Number(query.get("speed")) : 1;
  // shot=N keeps frame N's picture (state.shot, RGBA) for the tests.
  const shotFrame = /^[0-9]{1,9}$/.test(query.get("shot") || "") ? Number(query.get("shot")) : -1;

  // What tests and the benchmark read back.
  const state = window.wadamoku = { firstFrameMs: null, ended: false, exitCode: null, saves: 0, syncErrors: 0,
                                    scene: null, bench: {}, trace: [], shot: null, served: served,
                                    replay: null, replayError: null };
  // What the leaderboard (leaderboard.js) uses of the page.
  const page = window.wadamokuPage = {
    served: served,
    grades: GRADES,
    // Called with nothing when a run here has set a new high score and best.replay is kept.
    onBestRun: null,
    // Called with { name, grade, score } once the replay to watch is in.
    onWatch: null,
    // Called once the program has drawn its first frame (its files are in place).
    onLoaded: null,
    // The kept best run's replay text, or null (none yet, or the program not loaded).
    bestRun: function () {
      try {
        return FS.analyzePath(BEST_RUN).exists ? FS.readFile(BEST_RUN, { encoding: "utf8" }) : null;
      } catch (e) {
        return null;
      }
    },
    // The address that plays run `id` here, with this page's automation options carried along.
    runAddress: function (id) {
      const next = new URLSearchParams({ run: String(id) });
      for (const name of ["trace", "speed", "hook"]) {
        if (query.has(name)) next.set(name, query.get(name));
      }
      return location.pathname + "?" + next.toString();
    },
    readReplay: readReplay,
    // The buttons held on the touch controls (touch.js), as the kit's button bits; kept until the
    // program runs, and sent to it whenever they change.
    setScreenButtons: setScreenButtons,
    toggleFullScreen: toggleFullScreen,
    resumeAudio: resumeAudio,
  };

  let screenButtons = 0, running = false;
  function setScreenButtons(bits) {
    screenButtons = bits;
    if (running && !state.ended && window.Module && Module._wadamoku_screen_buttons) Module._wadamoku_screen_buttons(bits);
  }

  function replayToWatch() {
    const run = query.get("run");
    if (run !== null) {
      if (!/^[1-9][0-9]{0,17}$/.test(run)) return { error: "There is no run \u201c" + run + "\u201d." };
      if (!served) return { error: "Runs on the leaderboard are played on its own site." };
      return { run: run };
    }
    const where = query.get("replay");
    if (where === null) return null;
    let url;
    try {
      url = new URL(where, location.href);
    } catch (e) {
      return { error: "\u201c" + where + "\u201d is not an address." };
    }
    // Only this site's files: a replay from elsewhere is refused before any request.
    if (url.origin !== location.origin) return { error: "Replays are played from this site only, not from " + url.origin + "." };
    return { url: url.href, file: decodeURIComponent(url.pathname.split("/").pop() || "replay") };
  }

  // What a replay tells of itself: its first line, its run's grade (the header's `run G:L`) and
  // the total its last line settled. Null when `text` is no replay.
  function readReplay(text) {
    if (typeof text !== "string" || !/^wadamoku-replay [0-9]+\r?\n/.test(text)) return null;
    const run = /\nrun ([0-3]):[0-2]\r?\n/.exec(text);
    const total = /\ntotal ([0-9]{1,10})\s*$/.exec(text);
    return { grade: run ? Number(run[1]) : null, total: total ? Number(total[1]) : null };
  }

  // The replay's text, fetched while the program loads; resolves with { text, name, grade, score }
  // or rejects with a sentence for the page.
  async function fetchReplay() {
    if (watch.error) throw new Error(watch.error);
    const get = async function (url, what) {
      let response;
      try {
        response = await fetch(url, { credentials: "same-origin" });
      } catch (e) {
        throw new Error("The " + what + " could not be fetched: the site does not answer.");
      }
      if (response.status === 404) {
        throw new Error(watch.run ? "There is no run " + watch.run + " on the leaderboard." : "The " + what + " is not on this site (404).");
      }
      if (!response.ok) throw new Error("The " + what + " could not be fetched (HTTP " + response.status + ").");
      return response;
    };
    let info = { name: null, grade: null, score: null };
    let text;
    if (watch.run) {
      const [run, replay] = await Promise.all([get("/api/runs/" + watch.run, "run " + watch.run),
                                               get("/api/runs/" + watch.run + "/replay", "replay of run " + watch.run)]);
      const about = await run.json();
      info = { name: about.name, grade: about.status === "verified" ? about.grade : null,
               score: about.status === "verified" ? about.score : null, status: about.status };
      text = await replay.text();
    } else {
      text = await (await get(watch.url, "replay")).text();
      info.name = watch.file;
    }
    const told = readReplay(text);
    if (told === null) throw new Error("This is not a replay of the game: it cannot be played.");
    if (info.grade === null) info.grade = told.grade;
    if (info.score === null) info.score = told.total;
    return Object.assign(info, { text: text });
  }
  const replay = watch === null ? null : fetchReplay();

  // The bar over the picture while a replay plays: whose run, its grade and score; pause, speed,
  // and back to a game of one's own.
  let paused = false, watchSpeed = speed;
  function showBar(info) {
    document.body.classList.add("watching");
    bar.hidden = false;
    bar.querySelector(".who").textContent = info.name !== null && info.name !== undefined ? info.name : "A replay";
    bar.querySelector(".grade").textContent = info.grade !== null ? GRADES[info.grade] : "";
    bar.querySelector(".score").textContent = info.score !== null ? String(info.score) : "";
    if (info.status && info.status !== "verified") bar.querySelector(".score").textContent = "(" + info.status + ")";
    markSpeed();
  }
  function markSpeed() {
    bar.querySelector("#bar-pause").setAttribute("aria-pressed", String(paused));
    bar.querySelector("#bar-pause").textContent = paused ? "Play" : "Pause";
    for (const b of bar.querySelectorAll(".speed")) b.setAttribute("aria-pressed", String(Number(b.dataset.speed) === watchSpeed));
  }
  function setSpeed() {
    if (window.Module && Module.wadamoku) Module.wadamoku.speed = paused ? 0 : watchSpeed;
    markSpeed();
    const ctx = audioContext();
    if (ctx) {
      if (paused) ctx.suspend();
      else if (!document.hidden) resumeAudio();
    }
  }
  bar.querySelector("#bar-pause").addEventListener("click", function () { paused = !paused; setSpeed(); });
  for (const b of bar.querySelectorAll(".speed")) {
    b.addEventListener("click", function () { watchSpeed = Number(b.dataset.speed); paused = false; setSpeed(); });
  }
  bar.querySelector("#bar-play").addEventListener("click", function () { location.href = location.pathname; });
  // The bar's buttons never keep the keyboard: the game's keys stay the game's.
  bar.addEventListener("mousedown", function (e) { e.preventDefault(); });

  // A replay that cannot be played: said on the bar and over the picture, with the way back.
  let failed = false;
  function replayFailed(message) {
    failed = true;
    state.replayError = message;
    document.body.classList.add("watching");
    bar.hidden = false;
    bar.classList.add("failed");
    bar.querySelector(".who").textContent = message;
    for (const b of bar.querySelectorAll("button:not(#bar-play)")) b.hidden = true;
    status.textContent = "";
    status.appendChild(document.createTextNode(message));
    status.appendChild(document.createElement("br"));
    const back = document.createElement("button");
    back.type = "button";
    back.textContent = "Play it yourself";
    back.addEventListener("click", function () { location.href = location.pathname; });
    status.appendChild(back);
    status.style.display = "block";
  }

  // Each save goes to IndexedDB at once; one flush at a time, a save during one is flushed after it.
  let syncing = false, syncAgain = false;
  function flush() {
    if (syncing) { syncAgain = true; return; }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) {
        state.syncErrors++;
        console.error("wadamoku: the settings could not be stored in the browser: " + err);
      } else {
        state.saves++;
      }
      if (syncAgain) { syncAgain = false; flush(); }
    });
  }

  function traceLine(line) {
    if (traceToConsole) {
      console.log(line);
      state.trace.push(line);
    }
    if (line.indexOf('"event":"save"') >= 0) flush();
    if (line.indexOf('"event":"scene"') >= 0) state.scene = JSON.parse(line).name;
    // A new best run, kept beside the settings: stored with them, then offered to the leaderboard.
    if (line.indexOf('"event":"bestReplay"') >= 0 && JSON.parse(line).ok === true) {
      flush();
      if (page.onBestRun) page.onBestRun();
    }
  }

  let presentMs = 0;
  function stepTime(ms) {
    const b = state.bench[state.scene] || (state.bench[state.scene] = { frames: 0, ms: 0, max: 0, presentMs: 0 });
    b.frames++;
    b.ms += ms;
    if (ms > b.max) b.max = ms;
    // Of which showing the frame on the canvas.
    b.presentMs += (Module.presentMs || 0) - presentMs;
    presentMs = Module.presentMs || 0;
  }

  function frameDrawn(frame) {
    if (frame !== shotFrame) return;
    const pixels = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    let text = "";
    for (let i = 0; i < pixels.length; i += 0x8000) text += String.fromCharCode.apply(null, pixels.subarray(i, i + 0x8000));
    state.shot = { width: canvas.width, height: canvas.height, rgba: btoa(text) };
  }

  // The program's last complaint (a replay it refuses says why on its standard error).
  let lastError = null;

  function ended(code) {
    state.ended = true;
    state.exitCode = code;
    if (bench) {
      for (const [scene, b] of Object.entries(state.bench)) {
        console.log(JSON.stringify({ bench: scene, frames: b.frames, msPerFrame: b.ms / b.frames, maxMs: b.max,
                                      presentMsPerFrame: b.presentMs / b.frames }));
      }
    }
    if (watch !== null && code !== 0) {
      // "wadamoku: /tmp/run.replay:4: damaged header: ..." told as "line 4: damaged header: ...".
      const why = lastError ? lastError.replace(/^wadamoku: /, "").replace(REPLAY_FILE + ":", "line ") : null;
      replayFailed("This replay cannot be played" + (why ? ": " + why : "."));
      return;
    }
    status.textContent = watch !== null ? "The run is over. Reload the page to watch it again."
                       : code === 0 ? "The game has ended. Reload the page to play again."
                                    : "The game stopped (code " + code + "). Reload the page to try again.";
    status.style.display = "block";
  }

  // Browsers keep sound silent until the player presses a key or clicks: the game runs from the
  // start, and its sound starts with the first key or click.
  function audioContext() { return window.Module && Module.SDL2 && Module.SDL2.audioContext; }
  function resumeAudio() {
    const ctx = audioContext();
    if (ctx && ctx.state === "suspended" && !document.hidden && !paused) ctx.resume();
  }

  function toggleFullScreen() {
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
  window.addEventListener("mousedown", resumeAudio, true);
  // A touch gives the page the right to start sound when it ends (a touch's start does not).
  for (const type of ["touchstart", "touchend", "pointerup"]) window.addEventListener(type, resumeAudio, true);
  canvas.addEventListener("contextmenu", function (e) { e.preventDefault(); });
  canvas.addEventListener("dblclick", function (e) { e.preventDefault(); toggleFullScreen(); });
  // The game stands still while its tab is hidden (the display callbacks stop; the sound is held).
  document.addEventListener("visibilitychange", function () {
    const ctx = audioContext();
    if (!ctx) return;
    if (document.hidden) ctx.suspend();
    else if (!paused && (navigator.userActivation === undefined || navigator.userActivation.hasBeenActive)) ctx.resume();
  });
  window.addEventListener("load", () => canvas.focus());

  // On the leaderboard's site the picture takes its size once, at load, beside the table on a
  // wide window or over it on a narrow one, and keeps it: the table filling in or the window
  // changing size never moves it mid-game.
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
  }

  if (replay !== null) {
    replay.then(function (info) {
      state.replay = { name: info.name, grade: info.grade, score: info.score };
      showBar(info);
      if (page.onWatch) page.onWatch(state.replay);
    }, function (e) { replayFailed(e.message); });
  }

  // Kept for playing offline: the page's files by the service worker (sw.js, on a site only: not
  // from a file), and the settings and best run in IndexedDB, which the browser is asked to keep
  // (phones clear unasked storage when space runs short, and the high score would go with it).
  if ("serviceWorker" in navigator && /^https?:$/.test(location.protocol) && VERSION !== null) {
    window.addEventListener("load", function () {
      navigator.serviceWorker.register("sw.js", { scope: "./" }).then(function (registration) {
        state.serviceWorker = "registered";
        return registration;
      }, function (e) {
        state.serviceWorker = "failed: " + e;
        console.warn("wadamoku: the page cannot be kept for playing offline: " + e);
      });
    });
  }
  if (navigator.storage && navigator.storage.persist) {
    navigator.storage.persisted().then(function (kept) {
      return kept || navigator.storage.persist();
    }).then(function (kept) { state.storagePersisted = kept; }, function () { state.storagePersisted = false; });
  }

  window.Module = {
    canvas: canvas,
    arguments: args,
    // The program's files carry the page's version (a new version's files are new addresses).
    locateFile: function (path, prefix) { return prefix + path + (VERSION ? "?v=" + VERSION : ""); },
    wadamoku: Object.assign({ traceLine: traceLine, ended: ended, firstFrame: function () {
      state.firstFrameMs = performance.now();
      running = true;
      if (screenButtons !== 0) setScreenButtons(screenButtons);
      if (!failed) status.style.display = "none";
      if (page.onLoaded) page.onLoaded();
    }, speed: speed }, bench ? { stepTime: stepTime } : {}, shotFrame >= 0 ? { frameDrawn: frameDrawn } : {}),
    print: function (text) { console.log(text); },
    printErr: function (text) {
      if (/^wadamoku: /.test(text)) lastError = text;
      console.warn(text);
    },
    setStatus: function (text) { if (text && !failed) status.textContent = text; },
    preRun: [function () {
      FS.mkdir(SAVE_DIR);
      FS.mount(IDBFS, {}, SAVE_DIR);
      if (inputScript !== null) FS.writeFile("/tmp/input.txt", inputScript);
      addRunDependency("settings");
      FS.syncfs(true, function (err) {
        if (err) console.error("wadamoku: the stored settings could not be read: " + err);
        removeRunDependency("settings");
      });
      // A replay that cannot be had keeps the program from starting: the page says why.
      if (replay !== null) {
        addRunDependency("replay");
        replay.then(function (info) {
          FS.writeFile(REPLAY_FILE, info.text);
          removeRunDependency("replay");
        }, function () {});
      }
    }],
  };
})();
