#!/usr/bin/env bash
# Content server benchmark: builds Release, imports the catalogue into a
# temporary database, starts the server on a loopback port and measures with
# wrk, at 1, 16 and 64 connections:
#   - the content fetch (the English content query of a typical round), and
#   - "/bench/fixed", a fixed answer of the same size from the same server
#     (--bench-fixed-answer): the ceiling of the HTTP layer alone.
# Prints a Markdown table (requests/s, p50, p99, and content/fixed ratio).
#   scripts/bench-server.sh [--duration SECONDS] [--threads N]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$PWD"

duration=10
threads=""
while [[ $# -gt 0 ]]; do
  case "$1" in
    --duration) duration="$2"; shift ;;
    --threads) threads="$2"; shift ;;
    -h|--help) sed -n '2,10p' "$0"; exit 0 ;;
    *) echo "bench-server: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done

scripts/bootstrap.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DFENDRY_SANITIZE=OFF >/dev/null
cmake --build build --parallel "$(nproc)" --target contentserver >/dev/null
bin="$root/build/bin/contentserver"

work=$(mktemp -d /tmp/fendry-bench-XXXXXX)
server_pid=""
cleanup() {
  if [[ -n "$server_pid" ]] && kill -0 "$server_pid" 2>/dev/null; then
    kill -TERM "$server_pid"; wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj "/CN=localhost" \
  -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
"$bin" import --db "$work/content.db" "$root"/content/cards/* >/dev/null

# The English content query of a round: pack 0, a mixed group, teen
# setting, content round 2, soft mode off.
template=$(sed -n 's/^ *"Settings\/query": "\(.*\)",\{0,1\}$/\1/p' assets/localization/English.json)
query=${template//\{mode\}/"AND ( mode = 0 ) "}
query=${query//\{gender\}/" AND (gender='B' OR gender='M' OR gender='W') "}
query=${query//\{age\}/" AND ( age = 'T' OR age = 'B' )"}
query=${query//\{round\}/" AND round = 2"}
query=${query//\{soft\}/}
export BENCH_QUERY="$query"

start_server() {  # start_server [extra serve arguments...]; sets server_pid and port
  : > "$work/server.log"
  "$bin" serve --db "$work/content.db" --listen 127.0.0.1:0 --cert "$work/cert.pem" --key "$work/key.pem" \
    ${threads:+--threads "$threads"} "$@" > "$work/server.log" 2> "$work/server.err" &
  server_pid=$!
  port=""
  for _ in $(seq 1 200); do
    port=$(sed -n 's|^listening on https://127\.0\.0\.1:\([0-9]*\)$|\1|p' "$work/server.log" | head -n1)
    [[ -n "$port" ]] && return 0
    sleep 0.05
  done
  echo "bench-server: the server did not start:" >&2; cat "$work/server.err" >&2; exit 1
}
stop_server() { kill -TERM "$server_pid"; wait "$server_pid"; server_pid=""; }

# One content answer, saved as the fixed answer: the same size, the same type.
start_server
curl -sS --fail --cacert "$work/cert.pem" --data-urlencode "query=$query" \
  "https://127.0.0.1:$port/Welbo/getcontentjson.php" -o "$work/fixed.json"
stop_server
size=$(stat -c %s "$work/fixed.json")
rows=$(grep -o '"id"' "$work/fixed.json" | wc -l)
start_server --bench-fixed-answer "$work/fixed.json"

measure() {  # measure PATH CONNECTIONS -> "requests/s p50 p99"
  local path="$1" connections="$2" wrk_threads out
  wrk_threads=$(( connections < 4 ? connections : 4 ))
  out=$(wrk -t "$wrk_threads" -c "$connections" -d "${duration}s" --latency -s bench/server-post.lua \
        "https://127.0.0.1:$port$path")
  if grep -q "Non-2xx" <<<"$out"; then
    echo "bench-server: $path answered errors:" >&2; echo "$out" >&2; exit 1
  fi
  awk '/Requests\/sec/ {rps=$2} $1=="50%" {p50=$2} $1=="99%" {p99=$2} END {printf "%.0f %s %s\n", rps, p50, p99}' <<<"$out"
}

echo "Machine: $(nproc) hardware threads, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n1)"
echo "Server: --threads ${threads:-$(nproc)}; wrk up to 4 threads; ${duration} s per run; answer $size bytes, $rows cards"
echo
echo "| connections | content req/s | content p50 | content p99 | fixed req/s | fixed p50 | fixed p99 | content/fixed |"
echo "|---|---|---|---|---|---|---|---|"
for c in 1 16 64; do
  read -r crps cp50 cp99 < <(measure /Welbo/getcontentjson.php "$c")
  read -r frps fp50 fp99 < <(measure /bench/fixed "$c")
  ratio=$(awk -v a="$crps" -v b="$frps" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}')
  echo "| $c | $crps | $cp50 | $cp99 | $frps | $fp50 | $fp99 | $ratio |"
done
stop_server
