#!/usr/bin/env bash
# Fuzzes the content server with libFuzzer (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer), built by CMake into build-fuzz/: two targets,
#   gateway  the statement parser and the gateway policy (server/fuzz/GatewayFuzz.cpp)
#   http     reading requests: headers, chunked bodies and trailers, pipelining
#            and the form decoder (server/fuzz/HttpFuzz.cpp)
#   scripts/fuzz.sh                  each target in turn until stopped (Ctrl-C)
#   scripts/fuzz.sh --ci             30 seconds, the targets at once, for CI
#   scripts/fuzz.sh --target http    one target only
#   scripts/fuzz.sh --build-only     build the targets, run nothing
#   scripts/fuzz.sh -- ARGS...       pass ARGS to the fuzzer (e.g. -max_total_time=600 -jobs=4 -workers=4)
# New inputs go to build-fuzz/corpus/TARGET; the shipped seeds
# (server/fuzz/corpus/, server/fuzz/http-corpus/) are read, never written.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

ci=0
build_only=0
fuzz_args=()
targets=(gateway http)
while [[ $# -gt 0 ]]; do
  case "$1" in
    --ci) ci=1 ;;
    --build-only) build_only=1 ;;
    --target) targets=("$2"); shift ;;
    --) shift; fuzz_args+=("$@"); break ;;
    -h|--help) sed -n '2,13p' "$0"; exit 0 ;;
    *) echo "fuzz.sh: unknown option $1 (see scripts/fuzz.sh --help)" >&2; exit 2 ;;
  esac
  shift
done

cxx=$(command -v clang++-14 || command -v clang++ || true)
if [[ -z "$cxx" ]]; then
  echo "fuzz.sh: clang++ is missing (scripts/bootstrap.sh installs clang and libclang-rt-14-dev)" >&2
  exit 1
fi

out=build-fuzz
mkdir -p "$out/corpus/gateway" "$out/corpus/http"
# The targets link the server library as CMake builds it, every part with the
# sanitizers; only they and what they link are built.
sanitize="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
echo "fuzz.sh: building $out/ with $cxx"
cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_C_COMPILER="${cxx/++/}" -DCMAKE_CXX_FLAGS="$sanitize" -DCMAKE_C_FLAGS="$sanitize" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" -DFENDRY_FUZZ=ON -DFENDRY_TESTS=OFF \
  -DFENDRY_BENCH=OFF >/dev/null
cmake --build "$out" --parallel "${FUZZ_BUILD_JOBS:-6}" --target gateway_fuzz http_fuzz
[[ $build_only == 0 ]] || exit 0

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# Each target for the whole time asked (-max_total_time among ARGS) or,
# without it, until stopped: one after the other, or in CI all at once (each
# fuzzer is one process on one processor), their output shown in turn.
fuzz() {
  local target="$1" dict seeds max_len run
  case "$target" in
    gateway) dict=server/fuzz/sql.dict seeds=server/fuzz/corpus max_len=2048 ;;
    http) dict=server/fuzz/http.dict seeds=server/fuzz/http-corpus max_len=16384 ;;
  esac
  run=("$out/bin/${target}_fuzz" -dict="$dict" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048
       -artifact_prefix="$out/$target-")
  if [[ $ci == 1 ]]; then
    run+=(-max_total_time=30 -print_final_stats=1)
  fi
  echo "fuzz.sh: $target"
  "${run[@]}" "${fuzz_args[@]}" "$out/corpus/$target" "$seeds"
}
failed=()
if [[ $ci == 1 ]]; then
  declare -A pids
  for target in "${targets[@]}"; do
    fuzz "$target" >"$out/$target.log" 2>&1 &
    pids[$target]=$!
  done
  for target in "${targets[@]}"; do
    wait "${pids[$target]}" || failed+=("$target")
    cat "$out/$target.log"
  done
else
  for target in "${targets[@]}"; do
    fuzz "$target" || { failed+=("$target"); break; }
  done
fi
for target in "${failed[@]}"; do
  echo "fuzz.sh: $target found a fault (see $out/$target-*)" >&2
done
[[ ${#failed[@]} == 0 ]] || exit 1
echo "fuzz.sh: no crash, no statement accepted outside the policy, no request read beyond its limits"
