#!/usr/bin/env bash
# Benchmarks: builds Release with the benchmarks on and runs the frame
# benchmark (one headless frame of 20 rotated cards and 30 labels; median of
# 10 repetitions, with its share of the 16.7 ms budget of a 60 fps frame), then
# the game table benchmark (the game scene with 20 deck cards and a card in flight).
#   scripts/bench.sh                    the frame benchmark
#   scripts/bench.sh --server [ARGS]    then also scripts/bench-server.sh ARGS
#                                       (for example --duration 5)
#   scripts/bench.sh --web [ARGS]       the web build in headless Chromium instead:
#                                       build/bin/web_bench ARGS (needs build-web/dist)
#   scripts/bench.sh --desktop [ARGS]   the desktop game's memory and start instead:
#                                       scripts/bench-desktop.sh ARGS (a whole game
#                                       headless; the menu in a window under Xvfb)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

server=0
server_args=()
web=0
web_args=()
desktop=0
desktop_args=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --server) server=1; shift; server_args=("$@"); break ;;
    --web) web=1; shift; web_args=("$@"); break ;;
    --desktop) desktop=1; shift; desktop_args=("$@"); break ;;
    -h|--help) sed -n '2,13p' "$0"; exit 0 ;;
    *) echo "bench: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done

scripts/bootstrap.sh
if [[ "$web" == 1 ]]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DFENDRY_SANITIZE=OFF -DFENDRY_BENCH=ON >/dev/null
  cmake --build build --parallel "$(nproc)" --target web_bench contentserver >/dev/null
  exec build/bin/web_bench "${web_args[@]}"
fi
if [[ "$desktop" == 1 ]]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DFENDRY_SANITIZE=OFF -DFENDRY_BENCH=ON >/dev/null
  cmake --build build --parallel "$(nproc)" --target fendry contentserver >/dev/null
  exec scripts/bench-desktop.sh "${desktop_args[@]}"
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DFENDRY_SANITIZE=OFF -DFENDRY_BENCH=ON >/dev/null
cmake --build build --parallel "$(nproc)" --target frame_bench game_table_bench >/dev/null

echo "Machine: $(nproc) hardware threads, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n1)"
build/bin/frame_bench
echo
build/bin/frame_bench --idle
echo
build/bin/game_table_bench
if [[ "$server" == 1 ]]; then
  echo
  scripts/bench-server.sh "${server_args[@]}"
fi
