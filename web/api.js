// The leaderboard site's API as the page asks it, and whether the site answers at all. Each call
// resolves with { status, ok, answer (the JSON body, or null), retryAfter (the header, or null) }
// when the site answers, whatever the status, and with null when it does not (no network, or the
// site down): the page is offline then, until the next answer.

let offline = false;
const watchers = [];

export function isOffline() {
  return offline;
}

// Calls `watcher` with true when the site stops answering, with false when it answers again.
export function onConnection(watcher) {
  watchers.push(watcher);
}

// Marks the site as answering or not (also done by every call here); the browser's "offline"
// event is one such news.
export function setOffline(on) {
  if (on === offline) return;
  offline = on;
  document.body.classList.toggle("offline", on);
  for (const watcher of watchers) watcher(on);
}

async function ask(url, init) {
  let response;
  try {
    response = await fetch(url, Object.assign({ credentials: "same-origin" }, init));
  } catch (e) {
    setOffline(true);
    return null;
  }
  let answer = null;
  try {
    answer = await response.json();
  } catch (e) {
    answer = null;
  }
  setOffline(false);
  return { status: response.status, ok: response.ok, answer: answer, retryAfter: response.headers.get("Retry-After") };
}

// The best `rows` runs of grade `grade` at window size `size` (answer.runs).
export function scores(grade, rows, size) {
  return ask("/api/scores?grade=" + grade + "&limit=" + rows + "&size=" + size, { cache: "no-store" });
}

// What the site knows of run `id` (answer.status: queued, verified or rejected).
export function runState(id) {
  return ask("/api/runs/" + id, { cache: "no-store" });
}

// Sends the replay `text` under `name` (answer.id, once taken).
export function sendRun(name, text) {
  return ask("/api/runs?name=" + encodeURIComponent(name),
             { method: "POST", body: text, headers: { "Content-Type": "text/plain" } });
}
