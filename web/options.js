// What the page's address asks for, read once at load and each value checked: the program's
// options (a seed, a level, an input script...), what to watch (?run=ID or ?replay=URL), and the
// automation's knobs (speed, trace, bench, shot). Only these names are taken; anything else in
// the query is left alone.
const query = new URLSearchParams(location.search);

// The leaderboard server marks every page it serves with this tag; a static host has none, and
// then nothing of the leaderboard is shown or asked for.
export const served = document.querySelector('meta[name="wadamoku-server"]') !== null;

// The build's version (scripts/web-stamp.py writes it into the page): every file of the program
// is asked for with it, so that a page never runs one version's index.js with another's
// index.wasm, whatever a cache holds (see sw.js). Null in an unstamped build.
const versionTag = document.querySelector('meta[name="wadamoku-version"]');
export const VERSION = versionTag && /^[0-9a-f]{8,64}$/.test(versionTag.content) ? versionTag.content : null;

// Where the page writes the --input script in the program's file system.
export const INPUT_FILE = "/tmp/input.txt";

const NUMBER = /^(0x[0-9a-fA-F]{1,16}|[0-9]{1,20})$/;

function flag(name) {
  const v = query.get(name);
  return v !== null && v !== "0" && v !== "false";
}

// What to watch: { run } (a run on the leaderboard), { url, file } (a replay file of this site),
// { error } (a sentence for the page: the address asks for something that cannot be played), or
// null (a game of one's own).
function replayToWatch() {
  const run = query.get("run");
  if (run !== null) {
    // Only a number is taken, and nothing else of the address is echoed into the page.
    if (!/^[1-9][0-9]{0,17}$/.test(run)) return { error: "This address names no run: a run is a number." };
    if (!served) return { error: "Runs on the leaderboard are played on its own site." };
    return { run: run };
  }
  const where = query.get("replay");
  if (where === null) return null;
  let url;
  try {
    url = new URL(where, location.href);
  } catch (e) {
    return { error: "The replay's address is not an address." };
  }
  // Only this site's files: a replay from elsewhere is refused before any request.
  if (url.origin !== location.origin) return { error: "Replays are played from this site only, not from " + url.origin + "." };
  // A run's replay on the leaderboard is watched as that run, with what the leaderboard says of it
  // (a rejected run's claimed total does not stand).
  const onBoard = /^\/api\/runs\/([1-9][0-9]{0,17})\/replay$/.exec(url.pathname);
  if (onBoard && served) return { run: onBoard[1] };
  let file = url.pathname.split("/").pop() || "replay";
  try {
    file = decodeURIComponent(file);
  } catch (e) {
    // A stray "%" in the name: shown as it is written.
  }
  return { url: url.href, file: file };
}
export const watch = replayToWatch();

// The program's options taken from the query (the page adds --settings and --replay itself), and
// the --input script's text (input=FRAME:BITS,FRAME:BITS,..., one "FRAME BITS" line per pair) or
// null. A replay brings its own seed, level and input.
export const programOptions = [];
export let inputScript = null;
if (watch === null) {
  if (NUMBER.test(query.get("seed") || "")) programOptions.push("--seed", query.get("seed"));
  if (/^[0-3]:[0-2]$/.test(query.get("level") || "")) programOptions.push("--level", query.get("level"));
  if (flag("autoplay")) programOptions.push("--autoplay");
  if (/^([0-9]{1,9}:(0x[0-9a-fA-F]{1,8}|[0-9]{1,10}),?)+$/.test(query.get("input") || "")) {
    inputScript = query.get("input").split(",").filter(Boolean).map(p => p.replace(":", " ")).join("\n") + "\n";
    programOptions.push("--input", INPUT_FILE);
  }
}
if (/^[0-9]{1,9}$/.test(query.get("frames") || "")) programOptions.push("--frames", query.get("frames"));
if (flag("hook")) programOptions.push("--trace-hook");

// trace=1: the program's trace lines go to the console and to the test hooks.
export const trace = flag("trace");
// bench=1: each step's cost is counted per screen and told on the console at the end.
export const bench = flag("bench");
// Automated runs (autoplay, input, a replay) may run several steps per display refresh.
export const speed = /^([1-9]|1[0-6])$/.test(query.get("speed") || "") ? Number(query.get("speed")) : 1;
// shot=N keeps frame N's picture for the tests; -1 keeps none.
export const shotFrame = /^[0-9]{1,9}$/.test(query.get("shot") || "") ? Number(query.get("shot")) : -1;

// The address that plays run `id` here, with this page's automation options carried along.
export function runAddress(id) {
  const next = new URLSearchParams({ run: String(id) });
  for (const name of ["trace", "speed", "hook"]) {
    if (query.has(name)) next.set(name, query.get(name));
  }
  return location.origin + location.pathname + "?" + next.toString();
}
