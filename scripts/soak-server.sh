#!/usr/bin/env bash
# Content server soak: the attacks that need many connections or many seconds,
# each against a fresh server on loopback, bounded in count and time; it stops
# by itself and exits 1 if any case fails.
#   amplification  1,000 stored custom cards of 16,290 control characters for
#                  one writer (written straight into the database, as rows from
#                  before the text checks would be), then 20 slow readers and
#                  50 readers that never read ask for them: each answer is
#                  refused at the answer cap, resident memory stays under
#                  256 MB and comes back near idle within 5 s of them leaving;
#                  an insert of such a card through the server is refused 400.
#   lockout        one client holds up to 10,000 TCP connections to the HTTPS
#                  port that never start TLS and reopens each one closed, for
#                  10 s; meanwhile a client on another address ([::1], plain
#                  HTTP listener) is answered every time, and the flood's own
#                  address holds no more than its share.
#   likeflood      one address sends likes as fast as it can for 3 s: beyond
#                  the write rate they are answered 429, and the counter grows
#                  only by the likes answered 200.
#   trailerbomb    chunked posts whose trailer holds one field of 70,000 bytes
#                  (name or value) or 2 MB of small fields: each is answered
#                  431 or closed, the server lives on, answers the next client
#                  and stays under 64 MB more than idle.
#   stderrpipe     standard error on a pipe nobody reads, then 2,000 refused
#                  statements (a line of standard error each): reads from
#                  another address are still answered and SIGTERM ends it.
#   idleflood      five addresses (127.0.0.2-6) each hold up to 2,000 TLS
#                  connections that finish the handshake and send nothing,
#                  reopened when closed, for 12 s, up to the connection cap;
#                  a sixth address (127.0.0.7) gets every one of 40 answers,
#                  resident memory stays under 256 MB and is back near idle
#                  3 s after the flood leaves.
#   idlememory     2,000 TLS connections from five addresses, each after one
#                  answered request, held idle (the idle limits raised): the
#                  resident memory each costs (goal: 45 KB at most), and that
#                  it is handed back within 3 s of them leaving.
#   scripts/soak-server.sh [--server-bin PATH] [CASE...]   (default: every case)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$PWD"
bin=""
cases=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --server-bin) bin="$(realpath "$2")"; shift ;;
    -h|--help) sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    amplification|lockout|likeflood|trailerbomb|stderrpipe|idleflood|idlememory) cases+=("$1") ;;
    *) echo "soak-server: unknown argument $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done
[[ ${#cases[@]} -gt 0 ]] || cases=(amplification lockout likeflood trailerbomb stderrpipe idleflood idlememory)
if [[ -z "$bin" ]]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build --parallel 6 --target contentserver >/dev/null
  bin="$root/build/bin/contentserver"
fi
ulimit -n "$(ulimit -Hn)"
work="$(mktemp -d /tmp/fendry-soak-XXXXXX)"
server_pid=""
cleanup() { [[ -n "$server_pid" ]] && kill -KILL "$server_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj /CN=localhost \
  -addext "subjectAltName=IP:127.0.0.1" -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null

start_server() {  # start_server [extra serve arguments...]; sets server_pid, port, http_port
  rm -f "$work"/content.db*
  "$bin" import --db "$work/content.db" content/cards/English.tsv >/dev/null
  "$bin" serve --db "$work/content.db" --listen 127.0.0.1:0 --http-listen '[::1]:0' \
    --cert "$work/cert.pem" --key "$work/key.pem" --threads 4 "$@" > "$work/server.log" 2> "${server_err:-$work/server.err}" &
  server_pid=$!
  port="" http_port=""
  for _ in $(seq 1 200); do
    port=$(sed -n 's|^listening on https://127\.0\.0\.1:\([0-9]*\)$|\1|p' "$work/server.log" | head -n1)
    http_port=$(sed -n 's|^listening on http://\[::1\]:\([0-9]*\)$|\1|p' "$work/server.log" | head -n1)
    [[ -n "$port" && -n "$http_port" ]] && return 0
    sleep 0.05
  done
  echo "soak-server: the server did not start:" >&2; cat "$work/server.err" >&2 2>/dev/null; exit 1
}
stop_server() {
  kill -TERM "$server_pid" 2>/dev/null || { echo "FAIL: the server had ended"; failed=1; }
  for _ in $(seq 1 100); do kill -0 "$server_pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$server_pid" 2>/dev/null; then echo "FAIL: SIGTERM did not end the server in 10 s"; failed=1; kill -KILL "$server_pid"; fi
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
}

# Options a server built before the idle limits does not know (for --server-bin).
idle_options=()
if "$bin" serve --help | grep -q -- --first-request-timeout; then
  idle_options=(--first-request-timeout 600000 --idle-timeout 600000)
fi

failed=0
for case in "${cases[@]}"; do
  echo "== $case"
  case "$case" in
    stderrpipe)
      # A pipe whose reading end this shell holds open and never reads.
      mkfifo "$work/stderr.fifo"; exec 3<>"$work/stderr.fifo"
      server_err="$work/stderr.fifo" start_server ;;
    idlememory) start_server --max-connections-per-address 5000 "${idle_options[@]}" ;;
    *) start_server ;;
  esac
  if [[ "$case" == amplification ]]; then
    sqlite3 "$work/content.db" "PRAGMA busy_timeout=5000; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < 1000)
      INSERT INTO QuorbelFromUser (user, language, content) SELECT '5550001', 'English', printf('%.16290c', char(1)) FROM n;"  >/dev/null
  fi
  python3 - "$case" "$server_pid" "$port" "$http_port" "$work/cert.pem" "$work/content.db" <<'PY' || failed=1
import os, socket, ssl, sys, threading, time, urllib.parse, sqlite3, errno
case, pid, port, http_port, cert, db = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5], sys.argv[6]
ok = True
def check(cond, what):
    global ok
    print(("ok:   " if cond else "FAIL: ") + what, flush=True)
    ok = ok and cond
def rss_mb():
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"): return int(line.split()[1]) / 1024
context = ssl.create_default_context(cafile=cert)
def tls(source=None):
    raw = socket.create_connection(("127.0.0.1", port), timeout=10, source_address=(source, 0) if source else None)
    return context.wrap_socket(raw, server_hostname="127.0.0.1")
def alive():  # running: neither gone nor a zombie waiting to be reaped
    try:
        with open(f"/proc/{pid}/status") as f:
            return not any(line.startswith("State:") and "Z" in line.split()[1] for line in f)
    except OSError:
        return False
def content_read(source=None):
    try:
        return post("/Welbo/getcontentjson.php", "SELECT id FROM Quorbel WHERE language = 'English' LIMIT 1", source=source)
    except OSError:
        return 0
def request(path, query, sock=None, host="127.0.0.1"):
    body = "query=" + urllib.parse.quote(query, safe="")
    return (f"POST {path} HTTP/1.1\r\nHost: {host}\r\nContent-Type: application/x-www-form-urlencoded\r\n"
            f"Content-Length: {len(body)}\r\n\r\n{body}").encode()
def status_of(sock):
    # Reads one whole answer (header and Content-Length body); its status, 0 when none came.
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = sock.recv(4096)
        if not chunk: return 0
        data += chunk
    head, _, rest = data.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n"):
        if line.lower().startswith(b"content-length:"): length = int(line.split(b":")[1])
    while len(rest) < length:
        chunk = sock.recv(65536)
        if not chunk: break
        rest += chunk
    return int(head.split(b" ")[1]) if head.startswith(b"HTTP/1.1 ") else 0
def post(path, query, plain=False, source=None):
    s = socket.create_connection(("::1", http_port), timeout=10) if plain else tls(source)
    try:
        s.sendall(request(path, query))
        return status_of(s)
    finally:
        s.close()

if case == "amplification":
    idle = rss_mb()
    q = "SELECT content FROM QuorbelFromUser WHERE user = '5550001'"
    check(post("/Haldo/insertpostgetid.php",
               "INSERT INTO QuorbelFromUser (user, language, content) VALUES ('5550002', 'English', '" + "\x01" * 16290 + "')") == 400,
          "an insert of 16,290 control characters is refused 400")
    socks, peak, statuses = [], idle, []
    for i in range(50):  # readers that never read
        s = tls(); s.sendall(request("/Welbo/getcontentjson.php", q)); socks.append(s)
    def slow():
        s = tls(); s.sendall(request("/Welbo/getcontentjson.php", q))
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = s.recv(64)
            if not chunk: break
            data += chunk; time.sleep(0.05)
        statuses.append(int(data.split(b" ")[1]) if data.startswith(b"HTTP/1.1 ") else 0)
        s.close()
    threads = [threading.Thread(target=slow) for _ in range(20)]
    for t in threads: t.start()
    end = time.time() + 4
    while time.time() < end:
        peak = max(peak, rss_mb()); time.sleep(0.1)
    for t in threads: t.join(30)
    for s in socks: s.close()
    check(statuses and all(s == 507 for s in statuses), f"the slow readers' answers are refused at the cap: {sorted(set(statuses))}")
    check(peak < 256, f"resident memory under attack stays under 256 MB: idle {idle:.0f} MB, peak {peak:.0f} MB")
    time.sleep(5)
    after = rss_mb()
    check(after < idle + 64, f"5 s after the readers left it is back near idle: {after:.0f} MB")
elif case == "lockout":
    stop = time.time() + 10
    held, opened, closed_by_server = [], 0, 0
    served, tried = 0, 0
    def normal():
        global served, tried
        while time.time() < stop:
            tried += 1
            try:
                served += post("/Welbo/getcontentjson.php", "SELECT id FROM Quorbel WHERE language = 'English' LIMIT 1", plain=True) == 200
            except OSError:
                pass
            time.sleep(0.2)
    t = threading.Thread(target=normal); t.start()
    while time.time() < stop:
        while len(held) < 10000 and time.time() < stop:
            try:
                s = socket.create_connection(("127.0.0.1", port), timeout=2); s.setblocking(False)
                held.append(s); opened += 1
            except OSError:
                break
        still = []
        for s in held:  # reopen what the server closed
            try:
                if s.recv(1) == b"": raise ConnectionResetError()
                still.append(s)
            except BlockingIOError:
                still.append(s)
            except OSError:
                s.close(); closed_by_server += 1
        held = still
        time.sleep(0.2)
    t.join()
    print(f"      opened {opened} connections, {closed_by_server} closed by the server, {len(held)} held at the end")
    check(served == tried and tried > 0, f"the other client was answered every time: {served}/{tried}")
    check(len(held) <= 2000, f"the flood's address held at most its share (2000): {len(held)}")
    check(rss_mb() < 256, f"resident memory {rss_mb():.0f} MB")
    for s in held: s.close()
elif case == "likeflood":
    def count():
        c = sqlite3.connect(db, timeout=10)
        try: return c.execute("SELECT good FROM Quorbel WHERE id = (SELECT min(id) FROM Quorbel)").fetchone()[0]
        finally: c.close()
    card = sqlite3.connect(db).execute("SELECT min(id) FROM Quorbel").fetchone()[0]
    before = count()
    s = tls(); ok200 = throttled = 0
    end = time.time() + 3
    while time.time() < end:
        s.sendall(request("/Haldo/querypost.php", f"UPDATE Quorbel SET good = good+1 WHERE id={card}"))
        st = status_of(s)
        if st == 200: ok200 += 1
        elif st == 429: throttled += 1
        else: break
    s.close()
    print(f"      {ok200} likes answered 200, {throttled} answered 429")
    check(throttled > 0, "likes beyond the write rate are answered 429")
    check(count() - before == ok200, f"the counter grew by the likes answered 200 only: {count() - before}")
elif case == "trailerbomb":
    idle = rss_mb()
    body = "query=" + urllib.parse.quote("SELECT id FROM Quorbel LIMIT 1", safe="")
    head = ("POST /Welbo/getcontentjson.php HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
            "Transfer-Encoding: chunked\r\nTrailer: X-Pad\r\n\r\n" + f"{len(body):x}\r\n{body}\r\n0\r\n").encode()
    bombs = {"a 70,000-byte trailer value": b"X-Pad: " + b"v" * 70000 + b"\r\n\r\n",
             "a 70,000-byte trailer name": b"X" * 70000 + b": v\r\n\r\n",
             "2 MB of small trailer fields": b"X-Pad: vvvvvvvv\r\n" * 120000 + b"\r\n"}
    peak = idle
    for what, trailer in bombs.items():
        s = tls(); status = 0
        try:
            s.sendall(head)
            for i in range(0, len(trailer), 65536):
                s.sendall(trailer[i:i + 65536])
            status = status_of(s)
        except OSError:
            pass  # closed while we were still sending: refused all the same
        finally:
            s.close()
        peak = max(peak, rss_mb() if alive() else peak)
        check(alive() and status in (0, 431), f"{what}: answered {status or 'by closing'}, the server lives on")
    check(alive() and content_read() == 200, "the next client is answered")
    check(peak < idle + 64, f"resident memory: idle {idle:.0f} MB, peak {peak:.0f} MB")
elif case == "stderrpipe":
    refused = 0
    s = tls()
    for i in range(2000):
        s.sendall(request("/Welbo/getcontentjson.php", f"DROP TABLE Quorbel{i}"))
        refused += status_of(s) == 400
    s.close()
    check(refused == 2000, f"2,000 refused statements answered 400: {refused}")
    served = sum(content_read("127.0.0.2") == 200 for _ in range(20))
    check(served == 20, f"reads from another address are answered: {served}/20")
elif case == "idleflood":
    idle = rss_mb()
    stop = time.time() + 12
    held = {a: [] for a in range(2, 7)}
    lock = threading.Lock()
    def flood(a):
        while time.time() < stop:
            if len(held[a]) < 2000:
                try:
                    s = tls(f"127.0.0.{a}"); s.setblocking(False); held[a].append(s)
                except OSError:
                    time.sleep(0.01)
                continue
            still = []
            for s in held[a]:  # reopen what the server closed
                try:
                    if s.recv(1) == b"": raise ConnectionResetError()
                    still.append(s)
                except (BlockingIOError, ssl.SSLWantReadError):
                    still.append(s)
                except OSError:
                    s.close()
            held[a] = still
            time.sleep(0.2)
    threads = [threading.Thread(target=flood, args=(a,)) for a in held]
    for t in threads: t.start()
    time.sleep(6)  # the flood has filled what it can
    peak, served = 0, 0
    for i in range(40):
        served += content_read("127.0.0.7") == 200
        peak = max(peak, rss_mb())
        time.sleep(0.1)
    for t in threads: t.join()
    total = sum(len(v) for v in held.values())
    print(f"      the flood held {total} connections at the end")
    check(served == 40, f"a sixth address got every answer: {served}/40")
    check(peak < 256, f"resident memory under the flood: peak {peak:.0f} MB")
    for v in held.values():
        for s in v: s.close()
    time.sleep(3)
    after = rss_mb()
    check(after < idle + 32, f"3 s after the flood left it is back near idle: idle {idle:.0f} MB, now {after:.0f} MB")
elif case == "idlememory":
    for _ in range(20): content_read()
    time.sleep(1.5)
    base = rss_mb()
    socks = []
    for i in range(2000):
        s = tls(f"127.0.0.{2 + i % 5}")
        s.sendall(request("/Welbo/getcontentjson.php", "SELECT id FROM Quorbel WHERE language = 'English' LIMIT 1"))
        if status_of(s) == 200: socks.append(s)
        else: s.close()
    time.sleep(2)
    held = rss_mb()
    per = (held - base) * 1024 / max(1, len(socks))
    print(f"      {len(socks)} idle connections: {base:.1f} MB before, {held:.1f} MB held, {per:.1f} KB each")
    check(len(socks) == 2000, f"every connection was answered: {len(socks)}/2000")
    check(per <= 45, f"an idle TLS connection that has sent a request costs at most 45 KB: {per:.1f} KB")
    for s in socks: s.close()
    time.sleep(3)
    after = rss_mb()
    check(after < base + (held - base) / 4, f"3 s after they left the memory is handed back: {after:.1f} MB")
sys.exit(0 if ok else 1)
PY
  stop_server
  [[ "$case" == stderrpipe ]] && { exec 3<&-; rm -f "$work/stderr.fifo"; }
done
[[ $failed == 0 ]] && echo "soak-server: every case passed" || { echo "soak-server: a case failed"; exit 1; }
