// Replays as the page reads them: what one tells of itself, and the one the address asks to
// watch, fetched from this site while the program loads.
import { watch } from "./options.js";

// The game's grades, by number.
export const GRADES = ["NORMAL", "HARD", "MANIAC", "SAINT MANIAC"];

// The window sizes, by number, named as the config screen names them (scene/Config.h: its
// full-screen choice plays at 640x480 and ranks there).
export const SIZES = ["512x384", "640x384", "640x480"];

// Where the page puts the replay to watch in the program's file system (--replay).
export const REPLAY_FILE = "/tmp/run.replay";

// What a replay tells of itself: its run's grade (the header's `run G:L`), its window size (its
// settings' `WindowSize`, the game's default when absent) and the total its last line settled,
// grade and total null when absent. Null when `text` is no replay.
export function readReplay(text) {
  if (typeof text !== "string" || !/^wadamoku-replay [0-9]+\r?\n/.test(text)) return null;
  const run = /\nrun ([0-3]):[0-2]\r?\n/.exec(text);
  const total = /\ntotal ([0-9]{1,10})\s*$/.exec(text);
  const size = /\nWindowSize ([0-2])\r?\n/.exec(text);
  return { grade: run ? Number(run[1]) : null, total: total ? Number(total[1]) : null, size: size ? Number(size[1]) : 2 };
}

// The response to `url`, or an error whose message is a sentence for the page.
async function get(url, what) {
  let response;
  try {
    response = await fetch(url, { credentials: "same-origin" });
  } catch (e) {
    throw new Error("The " + what + " could not be fetched: the site does not answer.");
  }
  if (response.status === 404) {
    throw new Error(watch.run ? "There is no run " + watch.run + " on the leaderboard (or it is hidden)." : "The " + what + " is not on this site (404).");
  }
  if (!response.ok) throw new Error("The " + what + " could not be fetched (HTTP " + response.status + ").");
  return response;
}

// Resolves with { text, name, grade, score, size, status } (status: the leaderboard's word for the
// run, for a run of the leaderboard) or rejects with a sentence for the page.
async function fetchReplay() {
  if (watch.error) throw new Error(watch.error);
  let info = { name: null, grade: null, score: null };
  let text;
  if (watch.run) {
    const [run, replay] = await Promise.all([get("/api/runs/" + watch.run, "run " + watch.run),
                                             get("/api/runs/" + watch.run + "/replay", "replay of run " + watch.run)]);
    const about = await run.json();
    info = { name: about.name, grade: about.status === "verified" ? about.grade : null,
             score: about.status === "verified" ? about.score : null, status: about.status,
             size: typeof about.windowSize === "number" ? about.windowSize : null };
    text = await replay.text();
  } else {
    text = await (await get(watch.url, "replay")).text();
    info.name = watch.file;
  }
  const told = readReplay(text);
  if (told === null) throw new Error("This is not a replay of the game: it cannot be played.");
  if (info.grade === null) info.grade = told.grade;
  // A run the leaderboard has not verified shows no score: its claimed total does not stand.
  if (info.score === null && !watch.run) info.score = told.total;
  if (info.size === null || info.size === undefined) info.size = told.size;
  return Object.assign(info, { text: text });
}

// The replay to watch, asked for at once; null when the page plays a game of its own.
export const replay = watch === null ? null : fetchReplay();
