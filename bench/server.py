#!/usr/bin/env python3
"""The leaderboard server's figures, printed as a table (bench/server.sh builds and calls this).

    bench/server.py --build build/release --work DIR [--runs N] [--latency-runs N] [--rounds N]

Replays are genuine autoplayed NORMAL runs made by the game as tests/server/e2e.py makes them, one
seed each so that none is a repost. Everything listens on 127.0.0.1; the processes started here
leave their pids in DIR/*.pid for the caller's clean-up.
"""
import argparse
import concurrent.futures
import os
import re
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


def cpu_seconds(pid):
    """User and system seconds of a process and of the children it has reaped."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # After the name: state is field 3, so utime..cstime (fields 14-17) are [11:15].
    return sum(int(x) for x in fields[11:15]) / os.sysconf("SC_CLK_TCK")


def wait_settled(server, ids, poll):
    for run_id in ids:
        while True:
            status, run = e2e.get_json(server, "/api/runs/%d" % run_id)
            if run["status"] != "queued":
                break
            time.sleep(poll)


def wrk(url):
    """(requests per second, p99 latency in ms) of wrk -t1 -c64 -d5s on `url`."""
    out = subprocess.run(["wrk", "-t1", "-c64", "-d5s", "--latency", url], check=True, capture_output=True,
                         text=True).stdout
    rate = float(re.search(r"Requests/sec:\s*([\d.]+)", out).group(1))
    value, unit = re.search(r"^\s*99%\s*([\d.]+)(us|ms|s|m)\s*$", out, re.M).groups()
    p99 = float(value) * {"us": 0.001, "ms": 1, "s": 1000, "m": 60000}[unit]
    errors = re.search(r"Non-2xx or 3xx responses: (\d+)|Socket errors: .*", out)
    if errors:
        print("  wrk on %s: %s" % (url, errors.group(0)), flush=True)
    return rate, p99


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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--work", required=True)
    parser.add_argument("--runs", type=int, default=30, help="runs re-played for the CPU figure")
    parser.add_argument("--latency-runs", type=int, default=10, help="runs posted one at a time")
    parser.add_argument("--rounds", type=int, default=3, help="wrk rounds on each side, alternating")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    game, exe = os.path.join(build, "wadamoku"), os.path.join(build, "wadamoku-server")

    started = time.time()
    maker = e2e.Replays(game, args.work)
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        replays = list(pool.map(maker.best_run, range(1, args.runs + args.latency_runs + 1)))
    print("made %d replays in %.0f s" % (len(replays), time.time() - started), flush=True)

    web = os.path.join(args.work, "web")
    os.makedirs(web)
    server = e2e.ServerProcess(exe, args.work, ["--data", os.path.join(args.work, "data"), "--web", web,
                                                "--verifier", game, "--submit-rate", "0", "--workers", "1"])
    with open(os.path.join(args.work, "server.pid"), "w") as f:
        f.write(str(server.proc.pid))
    nginx = None
    try:
        # 1. Runs re-played per CPU second, the server's own time included.
        cpu0, wall0 = cpu_seconds(server.proc.pid), time.time()
        ids = [e2e.post_run(server, text, "b%d" % n, score)[1]["id"] for n, (text, score) in
               enumerate(replays[:args.runs])]
        wait_settled(server, ids, 0.05)
        cpu, wall = cpu_seconds(server.proc.pid) - cpu0, time.time() - wall0
        runs = [e2e.get_json(server, "/api/runs/%d" % i)[1] for i in ids]
        verified = sum(r["status"] == "verified" for r in runs)

        # 2. The board under load, beside nginx serving the same bytes.
        status, _, body = e2e.request(server, "GET", SCORES)
        url, nginx = start_nginx(args.work, body)
        with open(os.path.join(args.work, "nginx-master.pid"), "w") as f:
            f.write(str(nginx.pid))
        with urllib.request.urlopen(url) as res:
            assert res.read() == body, "nginx serves other bytes"
        ours, theirs = [], []
        for _ in range(args.rounds):
            ours.append(wrk(server.url(SCORES)))
            theirs.append(wrk(url))
        ours_rate, ours_p99 = (statistics.median(x) for x in zip(*ours))
        nginx_rate, nginx_p99 = (statistics.median(x) for x in zip(*theirs))

        # 3. POST to verified, one run at a time on the idle server.
        times = []
        for n, (text, score) in enumerate(replays[args.runs:]):
            t0 = time.perf_counter()
            run_id = e2e.post_run(server, text, "l%d" % n, score)[1]["id"]
            wait_settled(server, [run_id], 0.01)
            times.append(time.perf_counter() - t0)
    finally:
        if nginx:
            nginx.send_signal(signal.SIGQUIT)
            nginx.wait(timeout=30)
        server.kill(signal.SIGTERM)

    print()
    print("| figure | value |")
    print("| --- | --- |")
    print("| verified runs per CPU second (server and re-plays, --workers 1) | %.2f (%d of %d verified, %.1f CPU s, %.1f s wall) |"
          % (verified / cpu, verified, len(ids), cpu, wall))
    print("| GET %s, %d bytes: server, requests/s (p99) | %.0f (%.2f ms) |" % (SCORES, len(body), ours_rate, ours_p99))
    print("| the same bytes from nginx, requests/s (p99) | %.0f (%.2f ms) |" % (nginx_rate, nginx_p99))
    print("| server / nginx rate | %.2f |" % (ours_rate / nginx_rate))
    print("| POST to verified, idle server, median of %d (min-max) | %.0f ms (%.0f-%.0f) |"
          % (len(times), statistics.median(times) * 1000, min(times) * 1000, max(times) * 1000))


if __name__ == "__main__":
    main()
