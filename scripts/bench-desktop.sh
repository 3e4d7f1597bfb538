#!/usr/bin/env bash
# The desktop game's memory and start, in one run:
#   - headless: the peak resident memory of a whole demonstration game
#     (/usr/bin/time -v's maximum resident set) against the local content server;
#   - in a window, under a private Xvfb with Mesa's software GL: the start's
#     steps (the game's --start-times stamps) and the peak resident memory of
#     the main menu held for a few seconds, beside a control in the same run:
#     the same program in a window of the same size on an empty scene.
#   scripts/bench-desktop.sh [--runs N] [--bin BUILD/bin/fendry]
# Needs xvfb (scripts/packages.txt); the figures go into bench/README.md.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$PWD"
runs=5
bin="$root/build/bin/fendry"
while [[ $# -gt 0 ]]; do
  case "$1" in
    --runs) runs="${2:?}"; shift 2 ;;
    --bin) bin="$(realpath "${2:?}")"; shift 2 ;;
    -h|--help) sed -n '2,11p' "$0"; exit 0 ;;
    *) echo "bench-desktop: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done
work="$(mktemp -d)"
server_pid=""
xvfb_pid=""
cleanup() {
  [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
median() { sort -g | awk '{v[NR]=$1} END {if (NR) print (NR % 2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }
maxrss_mb() { sed -n 's/^.*Maximum resident set size (kbytes): //p' "$1" | awk '{printf "%.1f", $1/1024}'; }

echo "Load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

# --- Headless: a whole game --------------------------------------------------
source scripts/local-server.sh
mkdir -p "$work/state"
start_local_server "$work/state" "$root" >/dev/null
peaks=()
for i in $(seq 1 "$runs"); do
  env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/time -v "$bin" --config "$work/state/fendry.conf" --seed 7 \
    >"$work/demo.out" 2>"$work/demo.time" || { tail -n 5 "$work/demo.time" >&2; exit 1; }
  peaks+=("$(maxrss_mb "$work/demo.time")")
  shots="$(sed -n 's/^Screenshots: //p' "$work/demo.out")"
  [[ -n "$shots" ]] && rm -rf "$shots"
done
echo "headless whole game, peak resident MB: ${peaks[*]} (median $(printf '%s\n' "${peaks[@]}" | median))"

# --- In a window ---------------------------------------------------------------
# An empty scene with the shipped fonts, sprites and texts: the control.
control="$work/control-assets"
mkdir -p "$control/layouts"
for part in fonts sprites localization; do ln -s "$root/assets/$part" "$control/$part"; done
echo '{"name": "Canvas"}' >"$control/layouts/Empty.json"
display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1400x2400x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
sleep 1
for size in 540x960 1000x2100; do
  game=() empty=() drawn=()
  for i in $(seq 1 "$runs"); do
    DISPLAY="$display" /usr/bin/time -v timeout -s TERM 3 "$bin" --data-dir "$work/data" --window "$size" \
      --start-times >/dev/null 2>"$work/game.err" || true
    game+=("$(maxrss_mb "$work/game.err")")
    mapped="$(sed -n 's/^.*start: \([0-9.]*\) s window mapped$/\1/p' "$work/game.err")"
    menu="$(sed -n 's/^.*start: \([0-9.]*\) s menu drawn in the window$/\1/p' "$work/game.err")"
    [[ -n "$mapped" && -n "$menu" ]] && drawn+=("$(awk -v a="$mapped" -v b="$menu" 'BEGIN {printf "%.3f", b - a}')")
    DISPLAY="$display" /usr/bin/time -v timeout -s TERM 3 "$bin" --data-dir "$work/data" --window "$size" \
      --assets "$control" --scene Empty >/dev/null 2>"$work/empty.err" || true
    empty+=("$(maxrss_mb "$work/empty.err")")
  done
  g="$(printf '%s\n' "${game[@]}" | median)"
  e="$(printf '%s\n' "${empty[@]}" | median)"
  echo "window $size: peak resident MB, game ${game[*]}, empty window ${empty[*]};" \
    "median game $g, empty $e, the game's own $(awk -v g="$g" -v e="$e" 'BEGIN {printf "%.1f", g - e}')"
  echo "window $size: menu drawn after the window was mapped, s: ${drawn[*]} (median $(printf '%s\n' "${drawn[@]}" | median))"
done
grep "start:" "$work/game.err" | sed 's/^/  last run: /'
echo "Load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
