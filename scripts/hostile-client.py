#!/usr/bin/env python3
"""Attacks a freshly started tarnwick-devserver the way a hostile client on
this machine could, and checks that each attack is refused without the server
growing, stalling or writing raw control characters into its log.

Usage: hostile-client.py PATH/TO/tarnwick-devserver
       (HOSTILE_MEMORY_BUDGET_MIB=N: allowed peak growth, default 64)

Starts the server on 127.0.0.1 with a port of its choosing and a temporary
database (seeded large, for the range case), runs every attack, checks the
server's peak memory and that it still answers, then starts a second one with
Basic authentication for the password-guessing attack. Prints one line per
attack and "N passed, N failed". Exits 1 when anything failed. Talks to
127.0.0.1 only; a run takes about half a minute (the trickling clients wait
for their deadline).
"""

import json
import os
import re
import select
import socket
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
import zlib

# Peak growth allowed over the whole run; a sanitizer build needs more room.
MEMORY_BUDGET = int(os.environ.get("HOSTILE_MEMORY_BUDGET_MIB", "64")) << 20
SLOW_CLIENTS = 64
ANSWER_WITHIN = 2.0  # seconds, for the client after the slow ones
TRICKLING_CLIENTS = 300  # more than the server's 256 connections
TRICKLE_ANSWER_WITHIN = 5.0  # seconds, for a complete request while they trickle
REQUEST_DEADLINE = 10.0  # the server's default --request-timeout
PASSWORD = "hostile-pw"
LOWEST_QTY = "-922337203685477.5808"  # the smallest four-place fixed-point value

results = []


def report(name, ok, detail):
    results.append(ok)
    print(f"{'PASS' if ok else 'FAIL'}  {name}: {detail}", flush=True)


class Server:
    def __init__(self, program, folder, name="hostile", extra=("--seed-large",)):
        self.db = os.path.join(folder, name + ".db")
        self.log_path = os.path.join(folder, name + ".log")
        self.log = open(self.log_path, "wb")
        # Under AddressSanitizer freed memory waits in a quarantine (256 MiB by
        # default) before it is reused or given back, so every body an attack
        # makes the server free would count as held: a small quarantine keeps
        # the budget about what the server really holds. (Options already set
        # win.)
        env = dict(os.environ)
        if "ASAN_OPTIONS" in env and "quarantine_size_mb" not in env["ASAN_OPTIONS"]:
            env["ASAN_OPTIONS"] += ":quarantine_size_mb=16"
        self.process = subprocess.Popen(
            [program, "--port", "0", "--bind", "127.0.0.1", "--db", self.db, *extra],
            stdout=subprocess.PIPE, stderr=self.log, env=env)
        line = self.process.stdout.readline().decode("utf-8", "replace")
        match = re.match(r"listening on 127\.0\.0\.1:(\d+)", line)
        if not match:
            raise SystemExit(f"hostile-client: the server did not start: {line!r}")
        self.port = int(match.group(1))
        self.host = f"127.0.0.1:{self.port}"
        self.start_rss = self.memory("VmRSS")

    def memory(self, field):
        try:
            with open(f"/proc/{self.process.pid}/status") as status:
                for line in status:
                    if line.startswith(field + ":"):
                        return int(line.split()[1]) * 1024
        except OSError:
            pass
        return -1

    def alive(self):
        return self.process.poll() is None

    def stop(self):
        if self.alive():
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


def connect(server, timeout=5.0):
    s = socket.create_connection(("127.0.0.1", server.port), timeout=timeout)
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return s


def read_reply(s, timeout=5.0):
    """Status and body of one reply (Content-Length framed); status 0 when the
    connection closed or timed out before a status line."""
    s.settimeout(timeout)
    data = b""
    try:
        while b"\r\n\r\n" not in data:
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
        head, _, body = data.partition(b"\r\n\r\n")
        match = re.match(rb"HTTP/1\.[01] (\d{3})", head)
        if not match:
            return 0, b"", head
        length = re.search(rb"(?im)^content-length:\s*(\d+)", head)
        want = int(length.group(1)) if length else None
        while want is not None and len(body) < want:
            chunk = s.recv(1 << 20)
            if not chunk:
                break
            body += chunk
        return int(match.group(1)), body, head
    except OSError:
        return 0, b"", data


def request(server, method, path, body=b"", headers=None, timeout=10.0):
    headers = dict(headers or {})
    headers.setdefault("Host", server.host)
    if body or method in ("PUT", "POST"):
        headers.setdefault("Content-Type", "application/json")
        headers.setdefault("Content-Length", str(len(body)))
    text = f"{method} {path} HTTP/1.1\r\n" + "".join(f"{k}: {v}\r\n" for k, v in headers.items())
    with connect(server, timeout) as s:
        try:
            s.sendall(text.encode("latin-1") + b"Connection: close\r\n\r\n" + body)
        except OSError:
            pass
        return read_reply(s, timeout)[:2]


def stream(server, head, chunks, limit):
    """Sends the head, then chunks until the server answers, closes or limit
    bytes went out; returns (status, bytes sent)."""
    s = connect(server)
    sent = 0
    try:
        s.sendall(head)
        for chunk in chunks:
            readable, _, _ = select.select([s], [], [], 0)
            if readable or sent >= limit:
                break
            s.settimeout(5.0)
            s.sendall(chunk)
            sent += len(chunk)
    except OSError:
        pass
    status, _, _ = read_reply(s, 5.0)
    s.close()
    return status, sent


def endless(piece):
    while True:
        yield piece


def attack_chunked(server):
    head = (f"PUT /scannerlink/HOSTILE/1001 HTTP/1.1\r\nHost: {server.host}\r\n"
            "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n").encode()
    chunk = b"10000\r\n" + b" " * 0x10000 + b"\r\n"
    status, sent = stream(server, head, endless(chunk), 64 << 20)
    report("chunked body", status == 411, f"status {status} after {sent >> 20} MiB sent")


def attack_no_length(server):
    head = (f"PUT /scannerlink/HOSTILE/1001 HTTP/1.1\r\nHost: {server.host}\r\n"
            "Content-Type: application/json\r\nConnection: close\r\n\r\n").encode()
    status, sent = stream(server, head, endless(b" " * 0x10000), 64 << 20)
    report("PUT without Content-Length", status == 411, f"status {status} after {sent >> 20} MiB sent")


def attack_gzip_bomb(server):
    packer = zlib.compressobj(9, zlib.DEFLATED, 31)  # gzip framing
    zeros = b"0" * (1 << 20)
    bomb = b"".join(packer.compress(zeros) for _ in range(300)) + packer.flush()
    status, _ = request(server, "PUT", "/scannerlink/HOSTILE/1001", bomb, {"Content-Encoding": "gzip"})
    report("gzip bomb", status == 415, f"status {status} for {len(bomb) >> 10} KiB inflating to 300 MiB")


def attack_request_line(server):
    head = b"GET /"
    status, sent = stream(server, head, endless(b"a" * 0x10000), 16 << 20)
    ok = status in (0, 400, 414, 431) and sent < (16 << 20)
    report("endless request line", ok, f"status {status or 'closed'} after {sent >> 10} KiB sent")


def attack_headers(server):
    head = f"GET /api/system HTTP/1.1\r\nHost: {server.host}\r\n".encode()
    line = b"X-Pad: " + b"a" * 90 + b"\r\n"
    status, sent = stream(server, head, endless(line * 64), 16 << 20)
    ok = status in (0, 400, 413, 431) and sent < (16 << 20)
    report("endless headers", ok, f"status {status or 'closed'} after {sent >> 10} KiB sent")


def attack_slow_clients(server):
    stop = threading.Event()
    sockets = []
    for _ in range(SLOW_CLIENTS):
        try:
            s = connect(server)
            s.sendall(f"GET /api/system HTTP/1.1\r\nHost: {server.host}\r\n".encode())
            sockets.append(s)
        except OSError:
            break

    def trickle():
        while not stop.wait(1.0):
            for s in sockets:
                try:
                    s.send(b"X-Slow: 1\r\n")
                except OSError:
                    pass

    trickler = threading.Thread(target=trickle)
    trickler.start()
    time.sleep(1.5)  # every slow client connected and trickling
    begin = time.monotonic()
    status, _ = request(server, "GET", "/api/system", timeout=ANSWER_WITHIN + 3)
    elapsed = time.monotonic() - begin
    stop.set()
    trickler.join()
    for s in sockets:
        s.close()
    ok = status == 200 and elapsed <= ANSWER_WITHIN and len(sockets) == SLOW_CLIENTS
    report("slow clients", ok,
           f"{len(sockets)} trickling, the next answered {status} in {elapsed * 1000:.0f} ms")


def attack_range(server):
    plain_status, plain = request(server, "GET", "/purchaseorder/9001?embed=line")
    ranges = "bytes=" + ",".join(["0-"] * 500)
    status, body = request(server, "GET", "/purchaseorder/9001?embed=line", headers={"Range": ranges})
    ok = plain_status == 200 and status == 200 and len(body) == len(plain)
    report("range amplification", ok,
           f"status {status}, {len(body) >> 10} KiB for a {len(plain) >> 10} KiB reply with 500 ranges")


def attack_long_segments(server):
    long = "7" * 8000
    cases = [("GET", f"/purchaseorder/{long}", 400), ("DELETE", f"/picking/{long}/{long}", 405),
             ("GET", f"/nothing/{long}", 404)]
    statuses = [request(server, method, path)[0] for method, path, _ in cases]
    ok = statuses == [want for _, _, want in cases] and server.alive()
    report("8,000-character path segments", ok, f"statuses {statuses}")


def attack_cross_site(server):
    body = b'{"PLUCODE":1001,"BARCODE":"2999999999992","QTY":0,"PRICE":0}'
    plain, _ = request(server, "POST", "/barcode", body, {"Content-Type": "text/plain;charset=UTF-8"})
    untyped, _ = request(server, "POST", "/barcode", body, {"Content-Type": ""})
    booked, _ = request(server, "GET", "/product?code=2999999999992")
    ok = plain == 415 and untyped == 415 and booked == 404
    report("cross-site POST", ok, f"text/plain {plain}, no type {untyped}, barcode lookup {booked}")


def attack_host(server):
    evil, body = request(server, "GET", "/api/system", headers={"Host": f"rebound.example:{server.port}"})
    wrong_port, _ = request(server, "GET", "/api/system", headers={"Host": "127.0.0.1:1"})
    local, _ = request(server, "GET", "/api/system", headers={"Host": f"localhost:{server.port}"})
    ok = evil in (400, 421) and wrong_port in (400, 421) and local == 200 and b"System" not in body
    report("wrong Host", ok, f"rebound name {evil}, wrong port {wrong_port}, localhost {local}")


def attack_log_injection(server):
    path = "/%C2%9B31m%E2%80%AEtxt.exe%80%FF%1B%5B2J%0Afake-line"
    status, _ = request(server, "GET", path)
    time.sleep(0.2)
    with open(server.log_path, "rb") as log:
        text = log.read()
    bad = []
    try:
        decoded = text.decode("utf-8")
    except UnicodeDecodeError:
        decoded = text.decode("utf-8", "replace")
        bad.append("invalid UTF-8")
    for ch in set(decoded):
        code = ord(ch)
        if (code < 0x20 and ch != "\n") or 0x7F <= code <= 0x9F or 0x202A <= code <= 0x202E \
                or 0x2066 <= code <= 0x2069:
            bad.append(f"U+{code:04X}")
    if "\nfake-line" in decoded:
        bad.append("a forged line")
    report("log injection", status == 404 and not bad, f"status {status}, log {'clean' if not bad else bad}")


def attack_lowest_qty(server):
    status, body = request(server, "PUT", "/scannerlink/HOSTILE/1002", f'{{"Qty":{LOWEST_QTY}}}'.encode())
    try:
        message = json.loads(body).get("message", "")
    except ValueError:
        message = body[:80]
    report("Qty of the lowest value", status == 409, f"status {status}: {message}")


def closed_by_server(s, timeout):
    """True when the server ends the connection within timeout seconds."""
    s.settimeout(timeout)
    try:
        while True:
            if not s.recv(65536):
                return True
    except (ConnectionResetError, BrokenPipeError):
        return True
    except OSError:
        return False


def attack_ambiguous_headers(server):
    body = b'{"Qty":1}'
    cases = {
        "two Host": f"Host: {server.host}\r\nHost: evil.example\r\nContent-Length: 9\r\n",
        "two Content-Length": f"Host: {server.host}\r\nContent-Length: 9\r\nContent-Length: 100000\r\n",
        "two Transfer-Encoding": f"Host: {server.host}\r\nContent-Length: 9\r\nTransfer-Encoding: identity\r\n"
                                 "Transfer-Encoding: chunked\r\n",
    }
    outcomes = []
    for name, headers in cases.items():
        with connect(server) as s:
            s.sendall(f"PUT /scannerlink/AMBIGUOUS/1001 HTTP/1.1\r\n{headers}Content-Type: application/json\r\n\r\n"
                      .encode() + body)
            status, _, _ = read_reply(s, 5.0)
            closed = closed_by_server(s, 3.0)
        outcomes.append((name, status, closed))
    listed = request(server, "GET", "/scannerlink/AMBIGUOUS")[1]
    booked = b"1001" in listed
    ok = all(status == 400 and closed for _, status, closed in outcomes) and not booked
    report("repeated Host, Content-Length, Transfer-Encoding", ok,
           ", ".join(f"{name} {status or 'no answer'}{' closed' if closed else ' kept open'}"
                     for name, status, closed in outcomes) + (", booked" if booked else ""))


def attack_log_forgery(server):
    status, _ = request(server, "GET", "/a%20200%20fake")
    invisible, _ = request(server, "GET", "/scannerlink/U%E2%80%8BX%EF%BB%BFY%E2%81%A0")
    time.sleep(0.2)
    with open(server.log_path, "rb") as log:
        text = log.read().decode("utf-8", "replace")
    bad = []
    if "/a 200 fake" in text:
        bad.append("a forged status")
    for ch in ("\u200b", "\ufeff", "\u2060"):
        if ch in text:
            bad.append(f"U+{ord(ch):04X}")
    report("log forgery", status == 404 and not bad,
           f"statuses {status} and {invisible}, log {'clean' if not bad else bad}")


def attack_invalid_utf8_user(server):
    bad = request(server, "PUT", "/scannerlink/%FF%FEA/1001", b'{"Qty":1}')[0]
    overlong = request(server, "PUT", "/scannerlink/%C0%C1/1001", b'{"Qty":1}')[0]
    good = request(server, "PUT", "/scannerlink/J%C3%BCrgen/1001", b'{"Qty":1}')[0]
    ok = bad == 400 and overlong == 400 and good == 200
    report("user code not UTF-8", ok, f"invalid {bad}, overlong {overlong}, valid UTF-8 {good}")


def attack_trickling_clients(server):
    """Clients that send a header line every 2 s, more of them than the server
    has slots: a complete request must still be answered quickly, and each
    trickler must be cut once its request's deadline has passed."""
    sockets = []
    opened = []
    for _ in range(TRICKLING_CLIENTS):
        try:
            s = connect(server, 2.0)
            s.setblocking(False)
            s.send(f"GET /api/system HTTP/1.1\r\nHost: {server.host}\r\n".encode())
            sockets.append(s)
            opened.append(time.monotonic())
        except OSError:
            pass
    closed_at = {}
    stop = threading.Event()

    def trickle():
        while not stop.wait(2.0):
            for i, s in enumerate(sockets):
                if i in closed_at:
                    continue
                try:
                    s.send(b"X-Slow: 1\r\n")
                except OSError:
                    closed_at[i] = time.monotonic()

    def watch():
        while not stop.is_set():
            live = [s for i, s in enumerate(sockets) if i not in closed_at]
            if not live:
                return
            readable, _, _ = select.select(live, [], [], 0.2)
            for s in readable:
                i = sockets.index(s)
                try:
                    data = s.recv(65536)
                except OSError:
                    data = b""
                if not data:
                    closed_at.setdefault(i, time.monotonic())

    threads = [threading.Thread(target=trickle), threading.Thread(target=watch)]
    for t in threads:
        t.start()
    time.sleep(3.0)  # every trickler connected and trickling
    begin = time.monotonic()
    status, _ = request(server, "GET", "/api/system", timeout=TRICKLE_ANSWER_WITHIN + 5)
    elapsed = time.monotonic() - begin
    # Each trickler's deadline is REQUEST_DEADLINE after its connection.
    limit = opened[-1] + REQUEST_DEADLINE + 3.0 if opened else time.monotonic()
    while time.monotonic() < limit and len(closed_at) < len(sockets):
        time.sleep(0.2)
    stop.set()
    for t in threads:
        t.join()
    late = [closed_at[i] - opened[i] for i in closed_at]
    still_open = len(sockets) - len(closed_at)
    for s in sockets:
        s.close()
    ok = status == 200 and elapsed <= TRICKLE_ANSWER_WITHIN and still_open == 0 and len(sockets) == TRICKLING_CLIENTS
    report("trickling clients", ok,
           f"{len(sockets)} trickling, a complete request answered {status or 'not'} in {elapsed * 1000:.0f} ms; "
           f"{still_open} still connected {REQUEST_DEADLINE + 3:.0f} s after their start"
           + (f", the last cut {max(late):.1f} s after its start" if late else ""))


def post_raw(server, body, results, index):
    try:
        with connect(server, 30.0) as s:
            s.sendall(f"PUT /stocklocation HTTP/1.1\r\nHost: {server.host}\r\nContent-Type: application/json\r\n"
                      f"Content-Length: {len(body)}\r\nConnection: close\r\n\r\n".encode() + body)
            results[index] = read_reply(s, 60.0)[0]
    except OSError:
        results[index] = 0


def attack_nested_bodies(server):
    """8 bodies of 1 MiB of "[" at once, twice, then 8 of 1 MiB of "0,":
    refused (400), each without building a tree from it."""
    deep = b"[" * ((1 << 20) - 16)
    wide = b"[" + b"0," * (((1 << 20) - 32) // 2) + b"0]"
    before = server.memory("VmHWM")
    statuses = []
    for body in (deep, deep, wide):
        results = [None] * 8
        threads = [threading.Thread(target=post_raw, args=(server, body, results, i)) for i in range(8)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        statuses += results
    grown = server.memory("VmHWM") - before
    ok = set(statuses) == {400} and grown < MEMORY_BUDGET and server.alive()
    report("1 MiB nested and wide bodies, 8 at once", ok,
           f"statuses {sorted(set(statuses), key=str)}, peak grew {grown >> 20} MiB")


def attack_unfinished_bodies(server):
    """200 connections each announce 1 MiB and send all but its last byte:
    the bytes held for them are bounded in total."""
    body = b"[" + b" " * ((1 << 20) - 2)
    sockets = []
    refused = 0
    start = server.memory("VmRSS")
    for _ in range(200):
        try:
            s = connect(server, 5.0)
            s.sendall(f"PUT /stocklocation HTTP/1.1\r\nHost: {server.host}\r\nContent-Type: application/json\r\n"
                      f"Content-Length: {len(body) + 1}\r\n\r\n".encode() + body)
            sockets.append(s)
        except OSError:
            refused += 1
    time.sleep(1.0)  # the server has read what it takes
    held = server.memory("VmRSS") - start
    answered = 0
    for s in sockets:
        readable, _, _ = select.select([s], [], [], 0)
        if readable:
            answered += 1
        s.close()
    ok = held < (64 << 20) and server.alive()
    report("200 unfinished 1 MiB bodies", ok,
           f"memory held {held >> 20} MiB while they wait ({answered + refused} answered 503 or cut at once)")


def attack_password_guessing(program, folder):
    server = Server(program, folder, "guessing", ("--auth", "basic", "--user", "anna", "--password", PASSWORD))
    try:
        def ask(s, authorization):
            extra = f"Authorization: {authorization}\r\n" if authorization else ""
            s.sendall(f"GET /product?code=1001 HTTP/1.1\r\nHost: {server.host}\r\n{extra}\r\n".encode())
            return read_reply(s, 10.0)[0]

        import base64
        wrong = "Basic " + base64.b64encode(b"anna:guess").decode()
        right = "Basic " + base64.b64encode(f"anna:{PASSWORD}".encode()).decode()
        with connect(server, 10.0) as s:
            begin = time.monotonic()
            anonymous = {ask(s, None) for _ in range(20)}
            anonymous_time = time.monotonic() - begin
            begin = time.monotonic()
            guesses = 0
            while time.monotonic() - begin < 4.0:
                if ask(s, wrong) != 401:
                    break
                guesses += 1
            rate = guesses / (time.monotonic() - begin)
        with connect(server, 10.0) as s:
            begin = time.monotonic()
            login = ask(s, right)
            login_time = time.monotonic() - begin
        time.sleep(0.2)
        with open(server.log_path, "rb") as log:
            bursts = log.read().count(b"wrong credentials in a row")
        ok = anonymous == {401} and anonymous_time < 2.0 and guesses <= 20 and login == 200 and login_time < 1.0 \
            and bursts == 1
        report("password guessing", ok,
               f"{guesses} wrong passwords answered in 4 s on one connection ({rate:.1f}/s); 20 requests without"
               f" credentials in {anonymous_time * 1000:.0f} ms; the right one then {login} in {login_time * 1000:.0f} ms;"
               f" {bursts} burst line(s) in the log")
        peak = server.memory("VmHWM")
    finally:
        server.stop()
    return peak


def attack_picked_zero(server):
    def picks():
        with sqlite3.connect(f"file:{server.db}?mode=ro", uri=True) as db:
            return db.execute("SELECT COUNT(*) FROM pick").fetchone()[0]

    before = picks()
    statuses = {request(server, "PUT", "/picking/7001/1002", b'{"Picked":0,"Location":"A01-01"}')[0]
                for _ in range(20)}
    after = picks()
    report("Picked: 0", statuses == {200} and after == before, f"statuses {sorted(statuses)}, pick rows {before} -> {after}")


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    started = time.monotonic()
    with tempfile.TemporaryDirectory() as folder:
        server = Server(sys.argv[1], folder)
        attacks = [attack_chunked, attack_no_length, attack_gzip_bomb, attack_request_line, attack_headers,
                   attack_slow_clients, attack_range, attack_long_segments, attack_cross_site, attack_host,
                   attack_log_injection, attack_lowest_qty, attack_picked_zero, attack_ambiguous_headers,
                   attack_log_forgery, attack_invalid_utf8_user, attack_unfinished_bodies, attack_nested_bodies,
                   attack_trickling_clients]
        try:
            for attack in attacks:
                if not server.alive():
                    report(attack.__name__[7:].replace("_", " "), False, "the server is gone")
                    continue
                try:
                    attack(server)
                except Exception as e:  # an attack that breaks the script is a failed attack
                    report(attack.__name__[7:].replace("_", " "), False, f"{type(e).__name__}: {e}")
            answered = request(server, "GET", "/api/system")[0] if server.alive() else 0
            report("still serving", answered == 200, f"GET /api/system answered {answered}")
            peak = server.memory("VmHWM")
            grown = peak - server.start_rss
            report("peak memory", peak > 0 and grown < MEMORY_BUDGET,
                   f"VmHWM {peak >> 20} MiB, {grown >> 20} MiB above the {server.start_rss >> 20} MiB at start"
                   f" (budget {MEMORY_BUDGET >> 20} MiB)")
        finally:
            server.stop()
        try:
            attack_password_guessing(sys.argv[1], folder)
        except Exception as e:
            report("password guessing", False, f"{type(e).__name__}: {e}")
    failed = results.count(False)
    print(f"{results.count(True)} passed, {failed} failed ({time.monotonic() - started:.0f} s)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
