#!/usr/bin/env python3
"""The leaderboard server's figures, printed as tables (bench/server.sh builds and calls this).

    bench/server.py --build build/release --work DIR [--old-build DIR] [--runs N] [--rounds N]
                    [--idle N] [--hold S]

With --old-build (another build tree's wadamoku-server and wadamoku) the two servers are measured
alternately, a round of each at a time (which goes first alternates too), and the tables give both
sides' medians. Each round of a
server, on a fresh database:
  1. verified runs per CPU second of the server and its re-plays (--workers 1);
  2. GET /api/scores under wrk -c64, then nginx serving the same JSON bytes as a static file;
  3. N idle kept-alive connections (each has had one answer) from 127.0.0.2 and up, held for S
     seconds, with the server's RSS before and while they are held and GET /healthz from
     127.0.0.1 every 100 ms meanwhile;
  4. the median time from POST to verified on the idle server.
The load average is printed with each round. Replays are genuine autoplayed NORMAL runs made by
the game as tests/server/e2e.py makes them, one seed each so that none is a repost. Everything
listens on 127.0.0.x; the processes started here leave their pids in DIR/*.pid for the caller's
clean-up.
"""
import argparse
import concurrent.futures
import os
import re
import resource
import selectors
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import time
import urllib.request

sys.dont_write_bytecode = True  # no __pycache__ left in tests/server
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "server"))
import e2e  # noqa: E402  (the replays and the server process of the end-to-end check)

SCORES = "/api/scores?grade=0&limit=20"
IDLE_PER_ADDRESS = 50  # under the new server's default of 64 per client address


def cpu_seconds(pid):
    """User and system seconds of a process and of the children it has reaped."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # After the name: state is field 3, so utime..cstime (fields 14-17) are [11:15].
    return sum(int(x) for x in fields[11:15]) / os.sysconf("SC_CLK_TCK")


def rss_mb(pid):
    with open("/proc/%d/status" % pid) as f:
        return int(re.search(r"VmRSS:\s+(\d+) kB", f.read()).group(1)) / 1024


def load():
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


def wait_settled(server, ids, poll, timeout=600):
    deadline = time.time() + timeout
    for run_id in ids:
        while time.time() < deadline:
            status, run = e2e.get_json(server, "/api/runs/%d" % run_id)
            if run["status"] != "queued":
                break
            time.sleep(poll)


def wrk(url):
    """(requests per second, p99 latency in ms, errors) of wrk -t1 -c64 -d5s on `url`."""
    out = subprocess.run(["wrk", "-t1", "-c64", "-d5s", "--latency", url], check=True, capture_output=True,
                         text=True).stdout
    rate = float(re.search(r"Requests/sec:\s*([\d.]+)", out).group(1))
    value, unit = re.search(r"^\s*99%\s*([\d.]+)(us|ms|s|m)\s*$", out, re.M).groups()
    p99 = float(value) * {"us": 0.001, "ms": 1, "s": 1000, "m": 60000}[unit]
    errors = re.search(r"Non-2xx or 3xx responses: (\d+)|Socket errors: .*", out)
    return rate, p99, errors.group(0) if errors else ""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_nginx(work, body):
    """Debian's nginx serving `body` as a static file; (its URL, its master process)."""
    root = os.path.join(work, "nginx")
    os.makedirs(os.path.join(root, "www"))
    os.chmod(root, 0o755)
    os.chmod(os.path.join(root, "www"), 0o755)
    with open(os.path.join(root, "www", "scores.json"), "wb") as f:
        f.write(body)
    os.chmod(os.path.join(root, "www", "scores.json"), 0o644)
    port = free_port()
    # Debian's own settings (worker_processes auto, sendfile, keep-alive, an access log: the server
    # logs each request too), every path in the temporary folder.
    with open(os.path.join(root, "nginx.conf"), "w") as f:
        f.write("""daemon off;
worker_processes auto;
user nobody nogroup;
pid %(work)s/nginx.pid;
error_log %(root)s/error.log;
events { worker_connections 768; }
http {
    sendfile on;
    tcp_nopush on;
    access_log %(root)s/access.log;
    client_body_temp_path %(root)s/body;
    proxy_temp_path %(root)s/proxy;
    fastcgi_temp_path %(root)s/fastcgi;
    uwsgi_temp_path %(root)s/uwsgi;
    scgi_temp_path %(root)s/scgi;
    types { application/json json; }
    server {
        listen 127.0.0.1:%(port)d;
        root %(root)s/www;
    }
}
""" % {"work": work, "root": root, "port": port})
    proc = subprocess.Popen(["nginx", "-p", root, "-e", os.path.join(root, "error.log"), "-c",
                             os.path.join(root, "nginx.conf")], stdin=subprocess.DEVNULL)
    url = "http://127.0.0.1:%d/scores.json" % port
    deadline = time.time() + 10
    while True:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1):
                return url, proc
        except OSError:
            if time.time() > deadline or proc.poll() is not None:
                raise RuntimeError("nginx did not start")
            time.sleep(0.05)


def health_ms(port):
    """The time of one GET /healthz on a new connection from 127.0.0.1, or None when it failed or
    took over a second."""
    started = time.perf_counter()
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=1) as sock:
            sock.sendall(b"GET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
            data = b""
            while b"\r\n\r\n" not in data:
                chunk = sock.recv(4096)
                if not chunk:
                    break
                data += chunk
        ok = data.startswith(b"HTTP/1.1 200")
    except OSError:
        ok = False
    return (time.perf_counter() - started) * 1000 if ok else None


def idle_connections(server, count, hold):
    """Opens `count` connections from 127.0.0.2 and up, each asking GET /healthz once and kept
    open idle; holds them for `hold` s while /healthz is asked from 127.0.0.1 every 100 ms.
    A dict of the figures."""
    rss0 = rss_mb(server.proc.pid)
    selector = selectors.DefaultSelector()
    socks = []
    request = b"GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"
    started = time.time()
    for n in range(count):
        sock = socket.socket()
        sock.bind(("127.0.0.%d" % (2 + n // IDLE_PER_ADDRESS), 0))
        sock.setblocking(False)
        sock.connect_ex(("127.0.0.1", server.port))
        socks.append(sock)
        selector.register(sock, selectors.EVENT_WRITE, n)
    answered = set()
    pending = {}
    deadline = time.time() + 60
    while len(answered) < count and time.time() < deadline:
        for key, events in selector.select(timeout=0.5):
            sock, n = key.fileobj, key.data
            if events & selectors.EVENT_WRITE:
                try:
                    sock.send(request)
                except OSError:
                    selector.unregister(sock)
                    continue
                selector.modify(sock, selectors.EVENT_READ, n)
            else:
                try:
                    chunk = sock.recv(4096)
                except OSError:
                    chunk = b""
                pending[n] = pending.get(n, b"") + chunk
                if not chunk or b"\r\n\r\n" in pending[n]:
                    if b"\r\n\r\n" in pending[n] and pending[n].startswith(b"HTTP/1.1 200"):
                        answered.add(n)
                    selector.unregister(sock)
    opened = time.time() - started
    times = []
    hold_end = time.time() + hold
    peak = rss_mb(server.proc.pid)
    while time.time() < hold_end:
        times.append(health_ms(server.port))
        peak = max(peak, rss_mb(server.proc.pid))
        time.sleep(0.1)
    # Those the server closed while they were held.
    closed = 0
    for n in answered:
        sock = socks[n]
        try:
            closed += sock.recv(1, socket.MSG_PEEK | socket.MSG_DONTWAIT) == b""
        except BlockingIOError:
            pass
        except OSError:
            closed += 1
    for sock in socks:
        sock.close()
    selector.close()
    good = [t for t in times if t is not None]
    return {"answered": len(answered), "closed": closed, "open_s": opened, "rss0": rss0, "rss": peak,
            "health_max": max(good) if good else None, "health_failed": len(times) - len(good),
            "health_count": len(times)}


def one_round(side, exe, game, work, replays, args, body_for_nginx):
    """One round of one server: its figures."""
    folder = os.path.join(work, "%s-%d" % (side, one_round.count))
    one_round.count += 1
    os.makedirs(folder)
    web = os.path.join(folder, "web")
    os.makedirs(web)
    extra = []
    if side == "new":
        # The idle connections stay past the default keep-alive of 15 s and 64 per address.
        extra = ["--keep-alive", str(int(args.hold) + 60), "--max-connections", str(args.idle + 1000)]
    server = e2e.ServerProcess(exe, folder, ["--data", os.path.join(folder, "data"), "--web", web, "--verifier", game,
                                             "--submit-rate", "0", "--workers", "1"] + extra, side)
    with open(os.path.join(work, "server.pid"), "w") as f:
        f.write(str(server.proc.pid))
    figures = {"side": side, "load": load()}
    try:
        cpu0, wall0 = cpu_seconds(server.proc.pid), time.time()
        ids = [e2e.post_run(server, text, "b%d" % n, score)[1]["id"] for n, (text, score) in
               enumerate(replays[:args.runs])]
        wait_settled(server, ids, 0.05)
        figures["cpu"] = cpu_seconds(server.proc.pid) - cpu0
        figures["wall"] = time.time() - wall0
        runs = [e2e.get_json(server, "/api/runs/%d" % i)[1] for i in ids]
        figures["verified"] = sum(r["status"] == "verified" for r in runs)
        figures["runs"] = len(ids)
        figures["per_cpu"] = figures["verified"] / figures["cpu"]

        status, _, body = e2e.request(server, "GET", SCORES)
        figures["bytes"] = len(body)
        figures["rate"], figures["p99"], figures["wrk_errors"] = wrk(server.url(SCORES))
        figures["nginx_rate"], figures["nginx_p99"], _ = wrk(body_for_nginx[1])

        figures["idle"] = idle_connections(server, args.idle, args.hold)

        times = []
        for n, (text, score) in enumerate(replays[args.runs:]):
            t0 = time.perf_counter()
            run_id = e2e.post_run(server, text, "l%d" % n, score)[1]["id"]
            wait_settled(server, [run_id], 0.01)
            times.append(time.perf_counter() - t0)
        figures["post_ms"] = statistics.median(times) * 1000 if times else 0
        figures["load_end"] = load()
    finally:
        server.kill(signal.SIGTERM)
        shutil.rmtree(os.path.join(folder, "data"), ignore_errors=True)
    return figures


one_round.count = 0


def describe(f):
    idle = f["idle"]
    health = "%.1f ms" % idle["health_max"] if idle["health_max"] is not None else "none answered"
    return ("%s: load %.1f-%.1f | %.2f runs/CPU s (%d of %d, %.1f CPU s) | scores %.0f/s p99 %.2f ms%s, nginx %.0f/s "
            "p99 %.2f ms (%.2f) | idle %d answered, %d closed, RSS %.1f -> %.1f MB, /healthz max %s, %d of %d "
            "failed | POST to verified %.0f ms" % (
                f["side"], f["load"], f["load_end"], f["per_cpu"], f["verified"], f["runs"], f["cpu"], f["rate"],
                f["p99"], (" (" + f["wrk_errors"] + ")") if f["wrk_errors"] else "", f["nginx_rate"],
                f["nginx_p99"], f["rate"] / f["nginx_rate"], idle["answered"], idle["closed"], idle["rss0"],
                idle["rss"], health, idle["health_failed"], idle["health_count"], f["post_ms"]))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--old-build", default="", help="a build tree of the server to compare with")
    parser.add_argument("--work", required=True)
    parser.add_argument("--runs", type=int, default=30, help="runs re-played for the CPU figure")
    parser.add_argument("--latency-runs", type=int, default=10, help="runs posted one at a time")
    parser.add_argument("--rounds", type=int, default=3, help="rounds of each server, alternating")
    parser.add_argument("--idle", type=int, default=10000, help="idle kept-alive connections held")
    parser.add_argument("--hold", type=float, default=10, help="seconds they are held")
    args = parser.parse_args()
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    if hard < args.idle + 200:
        sys.exit("RLIMIT_NOFILE's hard limit %d is under --idle %d" % (hard, args.idle))
    sides = [("new", os.path.abspath(args.build))]
    if args.old_build:
        sides.insert(0, ("old", os.path.abspath(args.old_build)))

    started = time.time()
    game = os.path.join(sides[-1][1], "wadamoku")
    maker = e2e.Replays(game, args.work)
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        replays = list(pool.map(maker.best_run, range(1, args.runs + args.latency_runs + 1)))
    print("made %d replays in %.0f s; load average %.1f" % (len(replays), time.time() - started, load()), flush=True)

    # nginx serves a board of the same runs (the rounds make the same board, their dates aside),
    # from a probe of the new server: started once, measured in each round right after the server.
    body_for_nginx = [one_probe(sides[-1][1], args, replays), None]
    nginx = None
    results = {side: [] for side, _ in sides}
    try:
        body_for_nginx[1], nginx = start_nginx(args.work, body_for_nginx[0])
        with open(os.path.join(args.work, "nginx-master.pid"), "w") as f:
            f.write(str(nginx.pid))
        with urllib.request.urlopen(body_for_nginx[1]) as res:
            assert res.read() == body_for_nginx[0], "nginx serves other bytes"
        for round_ in range(args.rounds):
            # Old first, then new first: neither side always runs on the machine the other left.
            for side, build in (sides if round_ % 2 == 0 else sides[::-1]):
                figures = one_round(side, os.path.join(build, "wadamoku-server"), os.path.join(build, "wadamoku"),
                                    args.work, replays, args, body_for_nginx)
                results[side].append(figures)
                print("round %d %s" % (round_ + 1, describe(figures)), flush=True)
    finally:
        if nginx:
            nginx.send_signal(signal.SIGQUIT)
            nginx.wait(timeout=30)

    def median(side, key, sub=None):
        values = [(f[key][sub] if sub else f[key]) for f in results[side]]
        values = [v for v in values if v is not None]
        return statistics.median(values) if values else float("nan")

    print()
    header = "| figure (median of %d rounds) | " % args.rounds + " | ".join(side for side, _ in sides) + " |"
    print(header)
    print("| --- |" + " --- |" * len(sides))
    rows = [
        ("load average at the rounds' starts", lambda s: "%.1f" % median(s, "load")),
        ("verified runs per CPU second (server and re-plays, --workers 1)",
         lambda s: "%.2f (%d of %d)" % (median(s, "per_cpu"), median(s, "verified"), median(s, "runs"))),
        ("GET %s, %d bytes: requests/s (p99)" % (SCORES, results[sides[-1][0]][0]["bytes"]),
         lambda s: "%.0f (%.2f ms)" % (median(s, "rate"), median(s, "p99"))),
        ("the same bytes from nginx in the same round, requests/s (p99)",
         lambda s: "%.0f (%.2f ms)" % (median(s, "nginx_rate"), median(s, "nginx_p99"))),
        ("server / nginx rate", lambda s: "%.2f" % statistics.median(f["rate"] / f["nginx_rate"]
                                                                    for f in results[s])),
        ("%d idle kept-alive connections: answered, then closed while held %.0f s" % (args.idle, args.hold),
         lambda s: "%d, %d" % (median(s, "idle", "answered"), median(s, "idle", "closed"))),
        ("RSS growth while they are held", lambda s: "%.1f MB" % statistics.median(
            f["idle"]["rss"] - f["idle"]["rss0"] for f in results[s])),
        ("slowest /healthz meanwhile (failed or over 1 s)", lambda s: "%.1f ms (%d)" % (
            median(s, "idle", "health_max"), median(s, "idle", "health_failed"))),
        ("POST to verified, idle server, median", lambda s: "%.0f ms" % median(s, "post_ms")),
    ]
    for name, cell in rows:
        print("| %s | %s |" % (name, " | ".join(cell(side) for side, _ in sides)))


def one_probe(build, args, replays):
    """The board of a round's runs from a short-lived server, for nginx to serve."""
    folder = os.path.join(args.work, "probe")
    os.makedirs(folder)
    web = os.path.join(folder, "web")
    os.makedirs(web)
    server = e2e.ServerProcess(os.path.join(build, "wadamoku-server"), folder,
                               ["--data", os.path.join(folder, "data"), "--web", web, "--verifier",
                                os.path.join(build, "wadamoku"), "--submit-rate", "0", "--workers", "2"], "probe")
    try:
        ids = [e2e.post_run(server, text, "b%d" % n, score)[1]["id"] for n, (text, score) in
               enumerate(replays[:args.runs])]
        wait_settled(server, ids, 0.05)
        return e2e.request(server, "GET", SCORES)[2]
    finally:
        server.kill(signal.SIGTERM)


if __name__ == "__main__":
    main()
