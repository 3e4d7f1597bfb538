#!/usr/bin/env bash
# Fuzzes the content server's statement parser and gateway policy with
# libFuzzer (clang, AddressSanitizer and UndefinedBehaviorSanitizer), built
# into build-fuzz/.
#   scripts/fuzz.sh              run until stopped (Ctrl-C); new inputs go to build-fuzz/corpus
#   scripts/fuzz.sh --ci         a bounded run of 60 seconds, for CI
#   scripts/fuzz.sh -- ARGS...   pass ARGS to the fuzzer (e.g. -max_total_time=600)
# The shipped seeds are server/fuzz/corpus/; they are read, never written.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

ci=0
fuzz_args=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --ci) ci=1 ;;
    --) shift; fuzz_args+=("$@"); break ;;
    -h|--help) sed -n '2,9p' "$0"; exit 0 ;;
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
mkdir -p "$out/corpus" "$out/obj"
sources=(
  server/fuzz/GatewayFuzz.cpp
  base/Text.cpp
  server/sql/Lexer.cpp
  server/sql/Parser.cpp
  server/gateway/Policy.cpp
  server/gateway/Authorizer.cpp
  server/storage/Sqlite.cpp
  server/storage/Schema.cpp
  server/storage/Postgres.cpp
)
flags=(-std=c++20 -g -O1 -fno-omit-frame-pointer -I. -I"$(pg_config --includedir 2>/dev/null || echo /usr/include/postgresql)" -fsanitize=fuzzer,address,undefined
       -fno-sanitize-recover=undefined -Wall -Wextra)
echo "fuzz.sh: building $out/gateway_fuzz with $cxx"
"$cxx" "${flags[@]}" "${sources[@]}" -lsqlite3 -lpq -o "$out/gateway_fuzz"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
run=("$out/gateway_fuzz" -dict=server/fuzz/sql.dict -max_len=2048 -timeout=10 -rss_limit_mb=2048
     -artifact_prefix="$out/")
if [[ $ci == 1 ]]; then
  run+=(-max_total_time=60 -print_final_stats=1)
fi
"${run[@]}" "${fuzz_args[@]}" "$out/corpus" server/fuzz/corpus
echo "fuzz.sh: no crash and no statement accepted outside the policy"
