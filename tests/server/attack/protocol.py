#!/usr/bin/env python3
"""The server's HTTP under attack, against a real server on 127.0.0.1: paths outside the page,
requests that would take memory, slow clients, forged log lines, hidden runs, malformed
Content-Length and another site's Origin. Each case checks its bound and prints one line; the last
line is 'attackprotocol: N passed, N failed' (exit status 1 on a failure).

    python3 tests/server/attack/protocol.py --build build/release [--only NAME] [--slow-seconds 30]
"""
import argparse
import os
import re
import resource
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import zlib

# This file's own folder off the path (its name would hide the standard library's http), e2e.py's on.
sys.path[0] = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
from e2e import Failure, ServerProcess, expect  # noqa: E402

SLOW_CONNECTIONS = 1000
SLOW_ADDRESSES = 20  # 127.0.0.2 and up: 50 connections each, under the per-address limit
HEALTH_BOUND = 0.100  # s
RSS_BOUND = 20 << 20  # bytes


def rss(pid):
    with open("/proc/%d/status" % pid) as f:
        return int(re.search(r"VmRSS:\s+(\d+) kB", f.read()).group(1)) * 1024


def read_answer(sock, deadline):
    """(status, head text, body) of the answer on `sock`, read until its Content-Length or the
    connection's end; status 0 when the connection ended without one."""
    data = b""
    while time.time() < deadline:
        head_end = data.find(b"\r\n\r\n")
        if head_end >= 0:
            length = re.search(rb"(?im)^content-length: *(\d+)", data[:head_end])
            if length and len(data) >= head_end + 4 + int(length.group(1)):
                break
        sock.settimeout(max(0.01, deadline - time.time()))
        try:
            chunk = sock.recv(65536)
        except (socket.timeout, ConnectionResetError):
            break
        if not chunk:
            break
        data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    found = re.match(rb"HTTP/1\.[01] (\d{3}) ", head)
    return (int(found.group(1)) if found else 0), head.decode("latin-1"), body


def exchange(port, raw, timeout=10, source="127.0.0.1"):
    """Sends `raw` on a new connection and reads the answer."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout, source_address=(source, 0)) as sock:
        sock.sendall(raw)
        return read_answer(sock, time.time() + timeout)


def get(port, path, headers=b""):
    return exchange(port, b"GET " + path + b" HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + b"Connection: close\r\n\r\n")


def flood(port, head, chunks, timeout=20):
    """Sends `head` and then the pieces `chunks` yields, as long as the server reads them, and
    returns its answer: (status, head, body, bytes sent)."""
    sent = 0
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as sock:
        sock.sendall(head)
        deadline = time.time() + timeout
        for chunk in chunks:
            readable, writable, _ = select.select([sock], [sock], [], max(0, deadline - time.time()))
            if readable or not writable or time.time() > deadline:
                break
            try:
                sock.sendall(chunk)
            except (BrokenPipeError, ConnectionResetError):
                break
            sent += len(chunk)
        status, text, body = read_answer(sock, time.time() + 5)
        return status, text, body, sent


class Attack:
    def __init__(self, args):
        self.args = args
        build = os.path.abspath(args.build)
        self.exe = os.path.join(build, "wadamoku-server")
        self.game = os.path.join(build, "wadamoku")
        self.work = tempfile.mkdtemp(prefix="wadamoku-attack-http-")
        self.servers = []
        # The page beside a secret, a link out of it, and the database inside it.
        self.web = os.path.join(self.work, "web")
        os.makedirs(self.web)
        with open(os.path.join(self.web, "index.html"), "w") as f:
            f.write("<!doctype html><html><head><title>t</title></head><body>page</body></html>\n")
        with open(os.path.join(self.work, "secret.txt"), "w") as f:
            f.write("SECRET-OUTSIDE\n")
        os.symlink("/etc/passwd", os.path.join(self.web, "passwd"))
        os.symlink(os.path.join(self.work, "secret.txt"), os.path.join(self.web, "secret.txt"))
        os.symlink(self.work, os.path.join(self.web, "up"))
        version = subprocess.run([self.exe, "--version"], capture_output=True, text=True, check=True).stdout
        self.play = re.search(r"\(play version (\d+)\)", version).group(1)

    def start(self, *extra):
        server = ServerProcess(self.exe, self.work, ["--data", self.web, "--web", self.web, "--verifier", self.game,
                                                     "--submit-rate", "0"] + list(extra), "attack")
        self.servers.append(server)
        return server

    def stop_all(self):
        for server in self.servers:
            if server.proc.poll() is None:
                server.kill(signal.SIGTERM)
        self.servers = []

    def replay(self, seed=1):
        """A replay that reads cleanly (its re-play rejects it later)."""
        return ("wadamoku-replay 2\ngame 1.0.0\nplay %s\nseed 0x%x\nlevel none\nrun 1:0\nclock 344\nrandom 0x5D2C\n"
                "WindowSize 2\nFullScreen 0\nHalfDraw 0\nBgm 1\nSe 1\nCheat 0\nManiac 0\nSaint 0\nHighScore 0\n"
                "input\n344 0x0\n600 0x10\nend 6000\ntotal 4025\n" % (self.play, seed)).encode()

    def post(self, port, query, body, headers=b""):
        return exchange(port, b"POST /api/runs?" + query + b" HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n" % port + headers +
                        b"Content-Type: text/plain\r\nContent-Length: %d\r\nConnection: close\r\n\r\n" % len(body) +
                        body)

    # ---- cases ---------------------------------------------------------------------------
    def paths_outside_the_page_answer_404(self):
        server = self.start()
        status, _, body = get(server.port, b"/")
        expect(status == 200 and b"page" in body, "the page itself: %d" % status)
        self.post(server.port, b"name=w", self.replay(7))  # the database has its WAL now
        for name in ("runs.sqlite", "runs.sqlite-wal"):
            expect(os.path.exists(os.path.join(self.web, name)), name + " beside index.html")
        paths = [b"//etc/passwd", b"/%2Fetc%2Fpasswd", b"/%2fetc%2fpasswd", b"/../etc/passwd", b"/..%2Fetc%2Fpasswd",
                 b"/%2e%2e/%2e%2e/%2e%2e/etc/passwd", b"/.%2e/secret.txt", b"/%2E%2E/secret.txt",
                 b"/..%5csecret.txt", b"/index.html/../../secret.txt", b"/up/secret.txt", b"/up/web/index.html",
                 b"/passwd", b"/secret.txt", b"/runs.sqlite", b"/runs.sqlite-wal", b"/runs.sqlite-shm",
                 b"/%72uns.sqlite", b"/proc/self/environ", b"/proc/self/cmdline", b"//proc/self/environ",
                 b"/%2Fproc%2Fself%2Fenviron", b"/index.html%00.js", b"http://127.0.0.1/etc/passwd", b"/.",
                 b"/%2e", b"/%"]
        leaked = []
        for path in paths:
            status, _, body = get(server.port, path)
            if status != 404 or b"root:" in body or b"SECRET" in body or b"SQLite" in body:
                leaked.append((path, status))
        expect(not leaked, "answered: %s" % leaked)
        return "%d paths, each 404" % len(paths)

    def requests_that_would_take_memory_are_refused(self):
        server = self.start()
        port = server.port
        for _ in range(20):  # settled, with its threads and buffers made
            get(port, b"/healthz")
        before = rss(server.proc.pid)
        compressor = zlib.compressobj(9, zlib.DEFLATED, 31)
        bomb = b"".join(compressor.compress(bytes(1 << 20)) for _ in range(300)) + compressor.flush()
        answers = []
        for target in (b"/healthz", b"/api/runs?name=z"):
            status, _, _ = exchange(port, b"POST " + target + b" HTTP/1.1\r\nHost: x\r\nContent-Encoding: gzip\r\n"
                                    b"Content-Length: %d\r\n\r\n" % len(bomb) + bomb)
            answers.append(("gzip %s" % target.decode(), status, (415,)))

        def chunks(total, size=65536):
            piece = b"%x\r\n" % size + b"#" * size + b"\r\n"
            for _ in range(total // size):
                yield piece
        for target in (b"/api/runs?name=z", b"/healthz"):
            status, _, _, sent = flood(port, b"POST " + target + b" HTTP/1.1\r\nHost: x\r\n"
                                       b"Transfer-Encoding: chunked\r\n\r\n", chunks(200 << 20))
            answers.append(("chunked 200 MB %s (%d MB sent)" % (target.decode(), sent >> 20), status, (413,)))
            expect(sent < 8 << 20, "the server read %d MB of a refused body" % (sent >> 20))
        status, _, _ = exchange(port, b"POST /api/runs?name=z HTTP/1.1\r\nHost: x\r\nContent-Length: 209715200\r\n\r\n")
        answers.append(("Content-Length 200 MB", status, (413,)))
        status, _, _ = exchange(port, b"GET /healthz HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\n0123456789")
        answers.append(("a body on GET", status, (413,)))
        lines = (b"X-Filler-%d: %s\r\n" % (n, b"f" * 1000) for n in range(150000))
        status, _, _, sent = flood(port, b"GET /healthz HTTP/1.1\r\nHost: x\r\n", lines)
        answers.append(("150,000 header lines of 1 KB (%d MB sent)" % (sent >> 20), status, (431,)))
        status, _, _, sent = flood(port, b"GET /healthz HTTP/1.1\r\nHost: x\r\nX-Long: ",
                                   (b"l" * 65536 for _ in range(3200)))
        answers.append(("one header line of 200 MB", status, (431,)))
        status, _, _, sent = flood(port, b"GET /", (b"a" * 65536 for _ in range(3200)))
        answers.append(("a request line of 200 MB", status, (431, 400)))
        wrong = [(what, status) for what, status, want in answers if status not in want]
        expect(not wrong, "answered: %s" % wrong)
        expect(get(port, b"/healthz")[0] == 200, "healthz after them")
        grown = rss(server.proc.pid) - before
        expect(grown <= RSS_BOUND, "RSS grew by %.1f MB" % (grown / 1048576))
        return "%d requests refused; RSS grew by %.1f MB (at most %d)" % (len(answers), grown / 1048576,
                                                                           RSS_BOUND >> 20)

    def slow_connections_do_not_stop_it(self):
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        if soft < SLOW_CONNECTIONS + 200:
            resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
        # A head deadline past the hold: every slow connection stays for the whole time.
        server = self.start("--head-timeout", str(int(self.args.slow_seconds) + 30))
        port = server.port
        slow = []
        for n in range(SLOW_CONNECTIONS):
            sock = socket.create_connection(("127.0.0.1", port), timeout=10,
                                            source_address=("127.0.0.%d" % (2 + n % SLOW_ADDRESSES), 0))
            sock.sendall(b"GET /healthz HTTP/1.1\r\nHost: x\r\n")
            sock.setblocking(False)
            slow.append(sock)
        times = []
        failures = []
        stop = threading.Event()

        def health():
            while not stop.is_set():
                started = time.time()
                try:
                    status, _, _ = get(port, b"/healthz")
                except OSError as e:
                    status = str(e)
                took = time.time() - started
                times.append(took)
                if status != 200 or took > HEALTH_BOUND:
                    failures.append((status, round(took * 1000)))
                time.sleep(0.05)
        checker = threading.Thread(target=health)
        checker.start()
        closed = 0
        started = time.time()
        turn = 0
        try:
            while time.time() - started < self.args.slow_seconds:
                # A header line on a fiftieth of them every 0.1 s: each one every 5 s.
                for sock in slow[turn % 50::50]:
                    try:
                        sock.send(b"X-Slow-%d: 1\r\n" % turn)
                    except BlockingIOError:
                        pass
                    except OSError:
                        closed += 1
                turn += 1
                time.sleep(0.1)
        finally:
            stop.set()
            checker.join()
            for sock in slow:
                sock.close()
        expect(times, "no /healthz was asked")
        expect(not failures, "%d of %d /healthz over %d ms or failed: %s" % (len(failures), len(times),
                                                                          HEALTH_BOUND * 1000, failures[:5]))
        expect(closed == 0, "%d slow connections were closed while held" % closed)
        times.sort()
        return "%d slow connections held %d s; %d /healthz, slowest %.1f ms, median %.1f ms" % (
            SLOW_CONNECTIONS, self.args.slow_seconds, len(times), times[-1] * 1000, times[len(times) // 2] * 1000)

    def log_lines_cannot_be_forged(self):
        server = self.start()
        port = server.port
        requests = [
            b"GET /%0Awadamoku-server: forged%0D%0A HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
            b"GET /a\x1b[2J\xff\xfe HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
            b"GET /api/runs/1%0Aforged HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
            b"POST /api/runs?name=x%0Awadamoku-server:%20forged HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n"
            b"Connection: close\r\n\r\nabc",
            b"GET /\rforged HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
            b"GE\nT / HTTP/1.1\r\n\r\n",
            b"\x00\x01\x02\r\n\r\n",
        ]
        before = server.text().count("\n")
        for raw in requests:
            exchange(port, raw)
        time.sleep(0.2)
        lines = server.text().splitlines()[before:]
        request_lines = [line for line in lines if re.match(r'wadamoku-server: \S+ ".*" \d{3} \d+$', line)]
        forged = [line for line in lines if "forged" in line and not line.startswith("wadamoku-server: 127.0.0.1 \"")]
        raw_bytes = [line for line in lines if re.search(r"[\x00-\x1f\x7f-\uffff]", line)]
        expect(not forged and not raw_bytes, "forged: %s, raw bytes: %s" % (forged, raw_bytes))
        expect(len(request_lines) == len(requests), "%d request lines for %d requests: %s" % (
            len(request_lines), len(requests), lines))
        return "%d requests, %d log lines, none forged" % (len(requests), len(request_lines))

    def hidden_runs_answer_404(self):
        server = self.start()
        status, _, body = self.post(server.port, b"name=hid", self.replay(3))
        expect(status == 202, "POST: %d %s" % (status, body))
        run_id = int(re.search(rb'"id":(\d+)', body).group(1))
        expect(get(server.port, b"/api/runs/%d" % run_id)[0] == 200, "before hiding")
        server.kill(signal.SIGTERM)
        hide = subprocess.run([self.exe, "--data", self.web, "--hide", str(run_id)], capture_output=True)
        expect(hide.returncode == 0, hide.stderr.decode())
        server = self.start()
        answers = [get(server.port, path)[0] for path in (b"/api/runs/%d" % run_id, b"/api/runs/%d/replay" % run_id)]
        expect(answers == [404, 404], "hidden: %s" % answers)
        return "run and replay 404"

    def malformed_content_length_answers_400(self):
        server = self.start()
        values = [b"Content-Length: abc", b"Content-Length: -1", b"Content-Length: 1, 2",
                  b"Content-Length: 3\r\nContent-Length: 4", b"Content-Length: +3", b"Content-Length: 0x3",
                  b"Content-Length: 99999999999999999999999", b"Content-Length: 3\r\nTransfer-Encoding: chunked"]
        wrong = []
        for target in (b"/api/runs?name=a", b"/healthz"):
            for value in values:
                method = b"POST" if b"runs" in target else b"GET"
                status, _, _ = exchange(server.port, method + b" " + target + b" HTTP/1.1\r\nHost: x\r\n" + value +
                                        b"\r\n\r\nabc")
                if status != 400:
                    wrong.append((target, value, status))
        expect(not wrong, "answered: %s" % wrong)
        return "%d malformed lengths, each 400" % (2 * len(values))

    def a_foreign_origin_cannot_post(self):
        server = self.start()
        port = server.port
        cases = [(b"Origin: http://evil.example\r\n", 403), (b"Origin: null\r\n", 403),
                 (b"Origin: https://127.0.0.1:%d\r\n" % port, 403), (b"Origin: http://127.0.0.1:%d\r\n" % (port + 1), 403),
                 (b"Origin: http://127.0.0.1:%d\r\n" % port, 202), (b"", 202)]
        wrong = []
        for n, (origin, want) in enumerate(cases):
            status, _, body = self.post(port, b"name=o", self.replay(100 + n), origin)
            if status != want:
                wrong.append((origin, status, body[:80]))
        expect(not wrong, "answered: %s" % wrong)
        return "%d origins" % len(cases)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--only", default="")
    parser.add_argument("--slow-seconds", type=float, default=30)
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    args = parser.parse_args()
    attack = Attack(args)
    cases = [attack.paths_outside_the_page_answer_404, attack.requests_that_would_take_memory_are_refused,
             attack.slow_connections_do_not_stop_it, attack.log_lines_cannot_be_forged,
             attack.hidden_runs_answer_404, attack.malformed_content_length_answers_400,
             attack.a_foreign_origin_cannot_post]
    passed = failed = 0
    try:
        for case in cases:
            name = case.__name__
            if args.only and args.only not in name:
                continue
            for data in ("runs.sqlite", "runs.sqlite-wal", "runs.sqlite-shm"):
                if os.path.exists(os.path.join(attack.web, data)):
                    os.remove(os.path.join(attack.web, data))
            started = time.time()
            try:
                detail = case()
                passed += 1
                print("ok   %s: %s (%.1f s)" % (name, detail, time.time() - started), flush=True)
            except Exception as e:  # a case's failure, whatever raised it
                failed += 1
                print("FAIL %s: %s: %s" % (name, type(e).__name__, e), flush=True)
                for server in attack.servers:
                    print("  --- %s, last lines:\n  %s" % (server.log_path, "\n  ".join(server.text().splitlines()[-10:])))
            finally:
                attack.stop_all()
    finally:
        attack.stop_all()
        if not args.keep:
            shutil.rmtree(attack.work, ignore_errors=True)
    print("attackprotocol: %d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
