#!/usr/bin/env bash
# Content server benchmark. Builds contentserver (Release), imports a
# catalogue of N English cards (the shipped ones repeated under new ids) into
# a temporary database, and measures with wrk over HTTPS, keep-alive, on
# loopback, in one run and printed side by side:
#   - nginx       Debian's nginx-light serving the content answer as a static
#                 file (started here with its own configuration): the yardstick;
#   - fixed       the server's /bench/fixed, the same answer without the gateway;
#   - content     the English content query of a typical round (ORDER BY RANDOM());
#   - custom      a writer's custom cards (the app's custom fetch, 10 cards);
#   - like        good = good+1 on one card, acknowledged once durable.
# Each row: requests/s, p50, p99, the ratio of requests/s to nginx's, and the
# CPU time the server (or nginx, all its processes) spent per request, which
# says more than requests/s when other work shares the machine.
#   scripts/bench-server.sh [--duration SECONDS] [--connections "64 ..."] [--wrk-threads N]
#                           [--threads N] [--cards N] [--server-bin PATH] [--baseline PATH]
#                           [--db-kind "sqlite postgresql"] [--instances N] [--scale-out]
# --server-bin measures that contentserver instead of building one; --baseline
# also measures a second contentserver (an older build) in the same run.
# --db-kind postgresql starts a private PostgreSQL server in the temporary
# folder (Debian's postgresql; initdb and pg_ctl, a Unix socket only, run as
# the user postgres when the script runs as root) and serves from a database
# there; --db-kind "sqlite postgresql" measures both stores in one run, one
# after the other. --instances N runs N servers on the one database, wrk's
# connections split evenly over them; a row then sums their requests/s and
# CPU time and gives the slower instance's latencies. --scale-out (with
# postgresql) adds the custom fetch on one instance held to the first half
# of the cores (taskset) and on two instances, one on each half.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$PWD"

duration=10
connections="64"
wrk_threads=8
threads=$(nproc)
cards=2000
bin=""
baseline=""
db_kinds=sqlite
instances=1
scale_out=0
while [[ $# -gt 0 ]]; do
  case "$1" in
    --duration) duration="$2"; shift ;;
    --connections) connections="$2"; shift ;;
    --wrk-threads) wrk_threads="$2"; shift ;;
    --threads) threads="$2"; shift ;;
    --cards) cards="$2"; shift ;;
    --server-bin) bin="$(realpath "$2")"; shift ;;
    --baseline) baseline="$(realpath "$2")"; shift ;;
    --db-kind) db_kinds="$2"; shift ;;
    --scale-out) scale_out=1 ;;
    --instances) instances="$2"; shift ;;
    -h|--help) sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "bench-server: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done

for db_kind in $db_kinds; do
  case "$db_kind" in
    sqlite|postgresql) ;;
    *) echo "bench-server: --db-kind takes sqlite, postgresql or both" >&2; exit 2 ;;
  esac
done
uses_pg=0
[[ " $db_kinds " == *" postgresql "* ]] && uses_pg=1
[[ "$scale_out" == 0 || "$uses_pg" == 1 ]] || { echo "bench-server: --scale-out needs --db-kind postgresql" >&2; exit 2; }
[[ "$instances" =~ ^[1-9]$ ]] || { echo "bench-server: --instances is a number from 1 to 9" >&2; exit 2; }

if [[ -z "$bin" ]]; then
  scripts/bootstrap.sh
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DFENDRY_SANITIZE=OFF >/dev/null
  cmake --build build --parallel 6 --target contentserver >/dev/null
  bin="$root/build/bin/contentserver"
fi
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
[[ -x "$nginx_bin" ]] || { echo "bench-server: nginx is missing (scripts/bootstrap.sh installs nginx-light)" >&2; exit 1; }

work=$(mktemp -d /tmp/fendry-bench-XXXXXX)
chmod 755 "$work"
server_pids=()
nginx_pid=""
pg_bin=""
as_pg=()
cleanup() {
  for pid in "${server_pids[@]}" "$nginx_pid"; do
    if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then kill -TERM "$pid"; wait "$pid" 2>/dev/null || true; fi
  done
  if [[ -n "$pg_bin" && -f "$work/pg/data/postmaster.pid" ]]; then
    "${as_pg[@]}" "$pg_bin/pg_ctl" -D "$work/pg/data" -m fast -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj "/CN=localhost" \
  -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null

# N English cards: the shipped rows over and over, each copy under a new id.
mkdir "$work/cards"
awk -F '\t' -v OFS='\t' -v n="$cards" '
  /^#/ || NF < 8 {next}
  $1 == "id" {if (!head) {print; head = 1}; next}
  {rows[++count] = $0}
  END {for (i = 1; i <= n; ++i) {split(rows[(i - 1) % count + 1], f, "\t"); f[1] = i
       if (i > count) f[8] = f[8] " (" int((i - 1) / count) ")"
       line = f[1]; for (k = 2; k <= 8; ++k) line = line OFS f[k]; print line}}' \
  content/cards/English.tsv > "$work/cards/English.tsv"

# The English content query of a round: pack 0, a mixed group, teen
# setting, content round 2, soft mode off.
template=$(sed -n 's/^ *"Settings\/query": "\(.*\)",\{0,1\}$/\1/p' assets/localization/English.json)
query=${template//\{mode\}/"AND ( mode = 0 ) "}
query=${query//\{gender\}/" AND (gender='B' OR gender='M' OR gender='W') "}
query=${query//\{age\}/" AND ( age = 'T' OR age = 'B' )"}
query=${query//\{round\}/" AND round = 2"}
query=${query//\{soft\}/}
writer=4815162342
custom_query="SELECT id,content,ison FROM QuorbelFromUser WHERE user='$writer'AND language = 'English'"
like_query="UPDATE Quorbel SET good = good+1 WHERE id=1"

# The halves of the machine's cores, for --scale-out: "0-6" and "7-13" on 15.
half=$(( $(nproc) / 2 ))
halves=("0-$(( half - 1 ))" "$half-$(( 2 * half - 1 ))")
count=$instances  # servers start_server starts
pin=0             # 1: server i held to halves[i % 2]

start_server() {  # start_server BIN DB [extra serve arguments...]; starts $count servers: server_pids, ports
  local server_bin="$1" db="$2"; shift 2
  # wrk's connections all come from 127.0.0.1: the per-address write rate,
  # which would throttle the like row, is off for the benchmark.
  if "$server_bin" serve --help | grep -q -- --write-rate; then set -- --write-rate 0 "$@"; fi
  server_pids=()
  ports=()
  local i
  for i in $(seq 1 "$count"); do
    local prefix=()
    [[ "$pin" == 1 ]] && prefix=(taskset -c "${halves[$(( (i - 1) % 2 ))]}")
    "${prefix[@]}" "$server_bin" serve --db "$db" --listen 127.0.0.1:0 --cert "$work/cert.pem" --key "$work/key.pem" \
      --threads "$threads" "$@" > "$work/server-$i.log" 2> "$work/server-$i.err" &
    server_pids+=($!)
    local p=""
    for _ in $(seq 1 200); do
      p=$(sed -n 's|^listening on https://127\.0\.0\.1:\([0-9]*\)$|\1|p' "$work/server-$i.log" | head -n1)
      [[ -n "$p" ]] && break
      sleep 0.05
    done
    [[ -n "$p" ]] || { echo "bench-server: the server did not start:" >&2; cat "$work/server-$i.err" >&2; exit 1; }
    ports+=("$p")
  done
  port=${ports[0]}
}
stop_server() {
  local pid
  for pid in "${server_pids[@]}"; do kill -TERM "$pid"; wait "$pid"; done
  server_pids=()
}
post() {  # post PATH STATEMENT -> body
  curl -sS --fail --cacert "$work/cert.pem" --data-urlencode "query=$2" "https://127.0.0.1:$port$1"
}

cpu_ticks() {  # cpu_ticks PID: user + system clock ticks of PID and its child processes
  local total=0 p f
  for p in "$1" $(pgrep -P "$1" || true); do
    read -r -a f < "/proc/$p/stat" || continue
    total=$(( total + f[13] + f[14] ))
  done
  echo "$total"
}

measure() {  # measure URL STATEMENT CONNECTIONS PID -> "requests/s p50 p99 cpu-us-per-request"
  local url="$1" connections="$3" pid="$4" out before after
  before=$(cpu_ticks "$pid")
  out=$(BENCH_QUERY="$2" wrk -t "$(( connections < wrk_threads ? connections : wrk_threads ))" -c "$connections" \
        -d "${duration}s" --latency -s bench/server-post.lua "$url")
  after=$(cpu_ticks "$pid")
  if grep -q "Non-2xx\|Socket errors" <<<"$out"; then
    echo "bench-server: $url answered errors:" >&2; echo "$out" >&2; exit 1
  fi
  awk -v ticks=$(( after - before )) -v hz="$(getconf CLK_TCK)" '
    / requests in / {requests=$1} /Requests\/sec/ {rps=$2} $1=="50%" {p50=$2} $1=="99%" {p99=$2}
    END {printf "%.0f %s %s %.1f\n", rps, p50, p99, (requests > 0 ? ticks * 1e6 / hz / requests : 0)}' <<<"$out"
}

# measure_servers PATH STATEMENT CONNECTIONS -> the same, over every instance at once
measure_servers() {
  local path="$1" statement="$2" connections="$3" n=${#ports[@]} i before=0 after=0 pid
  local each=$(( connections / n ))
  for pid in "${server_pids[@]}"; do before=$(( before + $(cpu_ticks "$pid") )); done
  local wrk_pids=()
  for i in $(seq 0 $(( n - 1 ))); do
    BENCH_QUERY="$statement" wrk -t "$(( each < wrk_threads / n ? each : (wrk_threads / n > 0 ? wrk_threads / n : 1) ))" \
      -c "$each" -d "${duration}s" --latency -s bench/server-post.lua "https://127.0.0.1:${ports[$i]}$path" \
      > "$work/wrk-$i.out" &
    wrk_pids+=($!)
  done
  for pid in "${wrk_pids[@]}"; do wait "$pid"; done
  for pid in "${server_pids[@]}"; do after=$(( after + $(cpu_ticks "$pid") )); done
  if cat "$work"/wrk-*.out | grep -q "Non-2xx\|Socket errors"; then
    echo "bench-server: $path answered errors:" >&2; cat "$work"/wrk-*.out >&2; exit 1
  fi
  cat "$work"/wrk-*.out | awk -v ticks=$(( after - before )) -v hz="$(getconf CLK_TCK)" '
    function us(t) { if (t ~ /us$/) return t + 0; if (t ~ /ms$/) return t * 1000; if (t ~ /s$/) return t * 1e6; return t }
    / requests in / {requests += $1} /Requests\/sec/ {rps += $2}
    $1=="50%" && us($2) > us(p50) {p50=$2} $1=="99%" && us($2) > us(p99) {p99=$2}
    END {printf "%.0f %s %s %.1f\n", rps, p50, p99, (requests > 0 ? ticks * 1e6 / hz / requests : 0)}'
  rm -f "$work"/wrk-*.out
}

# PostgreSQL: a private cluster in the temporary folder, for this run only.
if [[ "$uses_pg" == 1 ]]; then
  pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n1)
  [[ -n "$pg_bin" ]] || { echo "bench-server: PostgreSQL is missing (scripts/bootstrap.sh installs postgresql)" >&2; exit 1; }
  mkdir -p "$work/pg"
  if [[ $(id -u) -eq 0 ]]; then
    pg_user=$(id -u postgres >/dev/null 2>&1 && echo postgres || echo nobody)
    chown "$pg_user" "$work/pg"
    as_pg=(runuser -u "$pg_user" --)
  else
    pg_user=$(id -un)
  fi
  pg_port=5432
  "${as_pg[@]}" "$pg_bin/initdb" -D "$work/pg/data" -U "$pg_user" --auth=trust --locale=C --encoding=UTF8 \
    > "$work/pg/initdb.log" 2>&1 || { cat "$work/pg/initdb.log" >&2; exit 1; }
  "${as_pg[@]}" "$pg_bin/pg_ctl" -D "$work/pg/data" -l "$work/pg/log" -w \
    -o "-c listen_addresses='' -c unix_socket_directories=$work/pg -p $pg_port -c max_connections=300" start \
    >/dev/null || { cat "$work/pg/log" >&2; exit 1; }
fi

# A database per server binary, so that one's likes do not meet the other's:
# a file, or a new database on the private server. Prints what --db takes.
new_db() {  # new_db BIN (the store: $db_kind)
  local db
  if [[ "$db_kind" == postgresql ]]; then
    local name="bench$RANDOM$RANDOM"
    "$pg_bin/createdb" -h "$work/pg" -p "$pg_port" -U "$pg_user" "$name"
    db="postgresql:///$name?host=$work/pg&port=$pg_port&user=$pg_user"
  else
    db="$work/$(basename "$1")-$RANDOM.db"
  fi
  "$1" import --db "$db" "$work/cards/English.tsv" >/dev/null
  echo "$db"
}

# The answer nginx and /bench/fixed serve: one content answer of this server.
db_kind=${db_kinds%% *}
first_db=$(new_db "$bin")
start_server "$bin" "$first_db"
post /Welbo/getcontentjson.php "$query" > "$work/answer.json"
stop_server
size=$(stat -c %s "$work/answer.json")
rows=$(grep -o '"id"' "$work/answer.json" | wc -l)

nginx_port=$(free_port)
mkdir -p "$work/nginx/www"
cp "$work/answer.json" "$work/nginx/www/answer.json"
cat > "$work/nginx/nginx.conf" <<EOF
daemon off;
user root;
worker_processes $threads;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log warn;
events { worker_connections 4096; }
http {
  access_log $work/nginx/access.log combined buffer=64k flush=1s;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  keepalive_requests 100000000;
  keepalive_timeout 60s;
  server {
    listen 127.0.0.1:$nginx_port ssl;
    ssl_certificate $work/cert.pem;
    ssl_certificate_key $work/key.pem;
    ssl_protocols TLSv1.2 TLSv1.3;
    root $work/nginx/www;
    default_type application/json;
    # Every path answers the static file, to a POST as well (the static
    # module refuses POST with 405; this serves the file instead).
    location / { try_files /answer.json =404; error_page 405 =200 /answer.json; }
  }
}
EOF
"$nginx_bin" -p "$work/nginx" -c "$work/nginx/nginx.conf" &
nginx_pid=$!
for _ in $(seq 1 100); do
  curl -s --fail --cacert "$work/cert.pem" -d "query=x" "https://127.0.0.1:$nginx_port/x" -o "$work/nginx.check" && break
  sleep 0.05
done
cmp -s "$work/nginx.check" "$work/answer.json" || { echo "bench-server: nginx does not serve the answer" >&2; cat "$work/nginx/error.log" >&2; exit 1; }

echo "Machine: $(nproc) hardware threads, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n1), load average $(cut -d' ' -f1-3 /proc/loadavg) at the start"
echo "Server and nginx: $threads threads/workers; wrk: up to $wrk_threads threads; $duration s per measure; $cards cards; answer $size bytes, $rows cards"
echo "Stores: $db_kinds; $instances server instance(s) on the one database"
[[ "$scale_out" == 1 ]] && echo "Scale-out rows: instances held to cores ${halves[0]} and ${halves[1]} (taskset)"
[[ "$uses_pg" == 1 ]] && echo "PostgreSQL: $("$pg_bin/postgres" --version), synchronous_commit $("$pg_bin/psql" -h "$work/pg" -p "$pg_port" -U "$pg_user" -d postgres -Atc 'SHOW synchronous_commit'), fsync $("$pg_bin/psql" -h "$work/pg" -p "$pg_port" -U "$pg_user" -d postgres -Atc 'SHOW fsync')"
echo
echo "| connections | measure | req/s | p50 | p99 | ratio to nginx | CPU µs/request |"
echo "|---|---|---|---|---|---|---|"

# measure_server BIN LABEL CONNECTIONS NGINX_RPS [ROWS]: the server rows
# (default: fixed content custom like) for the store $db_kind.
measure_server() {
  local server_bin="$1" label="$2" c="$3" nginx_rps="$4" names="${5:-fixed content custom like}" db
  db=$(new_db "$server_bin")
  start_server "$server_bin" "$db" --bench-fixed-answer "$work/answer.json"
  for i in $(seq 1 10); do
    post /Haldo/insertpostgetid.php \
      "INSERT INTO QuorbelFromUser (\`user\`,\`language\`,\`content\`) VALUES ('$writer','English','my card $i')" >/dev/null
  done
  local name path statement rps p50 p99 cpu
  local store_label=""
  [[ "$db_kinds" != sqlite || "$count" -gt 1 || "$pin" == 1 ]] && store_label=" ($db_kind, $count instance(s)$([[ "$pin" == 1 ]] && echo ", half the cores each" || true))"
  for name in $names; do
    case "$name" in
      fixed) path=/bench/fixed; statement="$query" ;;
      content) path=/Welbo/getcontentjson.php; statement="$query" ;;
      custom) path=/Welbo/getcontentjson.php; statement="$custom_query" ;;
      like) path=/Haldo/querypost.php; statement="$like_query" ;;
    esac
    read -r rps p50 p99 cpu < <(measure_servers "$path" "$statement" "$c")
    echo "| $c | $name$label$store_label | $rps | $p50 | $p99 | $(awk -v a="$rps" -v b="$nginx_rps" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}') | $cpu |"
  done
  stop_server
}

for c in $connections; do
  read -r nrps np50 np99 ncpu < <(measure "https://127.0.0.1:$nginx_port/answer.json" "$query" "$c" "$nginx_pid")
  echo "| $c | nginx static | $nrps | $np50 | $np99 | 1.00 | $ncpu |"
  for db_kind in $db_kinds; do
    measure_server "$bin" "" "$c" "$nrps"
    if [[ -n "$baseline" ]]; then measure_server "$baseline" " (baseline)" "$c" "$nrps"; fi
  done
  if [[ "$scale_out" == 1 ]]; then
    db_kind=postgresql
    pin=1
    for count in 1 2; do
      measure_server "$bin" "" "$c" "$nrps" custom
      if [[ -n "$baseline" ]]; then measure_server "$baseline" " (baseline)" "$c" "$nrps" custom; fi
    done
    pin=0
    count=$instances
  fi
done
echo
echo "Load average $(cut -d' ' -f1-3 /proc/loadavg) at the end"
