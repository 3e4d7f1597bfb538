#!/usr/bin/env bash
# Checks that every C++ file git tracks is formatted as clang-format-14 writes
# it with the repository's .clang-format. Vendored and generated files
# (third_party/, vendor/, *.generated.*) are left out. Prints the files that
# differ and how to fix them; exits 1 when there are any.
#   scripts/check-format.sh          check
#   scripts/check-format.sh --fix    format them in place
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

format=$(command -v clang-format-14 || true)
if [[ -z "$format" ]]; then
  echo "check-format: clang-format-14 is missing (scripts/bootstrap.sh installs it)" >&2
  exit 2
fi

mapfile -t files < <(git ls-files -- '*.h' '*.hpp' '*.cpp' '*.cc' \
  ':!:third_party/**' ':!:vendor/**' ':!:*.generated.*')

if [[ "${1:-}" == "--fix" ]]; then
  printf '%s\0' "${files[@]}" | xargs -0 -r -n 20 -P 4 "$format" -i
  echo "check-format: formatted ${#files[@]} files"
  exit 0
fi

mapfile -t bad < <(printf '%s\0' "${files[@]}" |
  xargs -0 -r -n 1 -P 4 sh -c '"$0" --dry-run --Werror "$1" >/dev/null 2>&1 || echo "$1"' "$format" | sort)
if [[ ${#bad[@]} -gt 0 ]]; then
  echo "check-format: ${#bad[@]} of ${#files[@]} files are not formatted as clang-format-14 writes them:"
  printf '  %s\n' "${bad[@]}"
  echo "Fix them with: clang-format-14 -i FILE... (or scripts/check-format.sh --fix)"
  exit 1
fi
echo "check-format: ${#files[@]} files formatted"
