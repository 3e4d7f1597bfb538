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
    amplification|lockout|likeflood) cases+=("$1") ;;
    *) echo "soak-server: unknown argument $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done
[[ ${#cases[@]} -gt 0 ]] || cases=(amplification lockout likeflood)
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
    --cert "$work/cert.pem" --key "$work/key.pem" --threads 4 "$@" > "$work/server.log" 2> "$work/server.err" &
  server_pid=$!
  port="" http_port=""
  for _ in $(seq 1 200); do
    port=$(sed -n 's|^listening on https://127\.0\.0\.1:\([0-9]*\)$|\1|p' "$work/server.log" | head -n1)
    http_port=$(sed -n 's|^listening on http://\[::1\]:\([0-9]*\)$|\1|p' "$work/server.log" | head -n1)
    [[ -n "$port" && -n "$http_port" ]] && return 0
    sleep 0.05
  done
  echo "soak-server: the server did not start:" >&2; cat "$work/server.err" >&2; exit 1
}
stop_server() {
  kill -TERM "$server_pid"
  for _ in $(seq 1 100); do kill -0 "$server_pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$server_pid" 2>/dev/null; then echo "FAIL: SIGTERM did not end the server in 10 s"; failed=1; kill -KILL "$server_pid"; fi
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
}

failed=0
for case in "${cases[@]}"; do
  echo "== $case"
  start_server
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
def tls():
    ctx = ssl.create_default_context(cafile=cert)
    raw = socket.create_connection(("127.0.0.1", port), timeout=10)
    return ctx.wrap_socket(raw, server_hostname="127.0.0.1")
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
def post(path, query, plain=False):
    s = socket.create_connection(("::1", http_port), timeout=10) if plain else tls()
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
sys.exit(0 if ok else 1)
PY
  stop_server
done
[[ $failed == 0 ]] && echo "soak-server: every case passed" || { echo "soak-server: a case failed"; exit 1; }
