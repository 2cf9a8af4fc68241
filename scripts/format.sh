#!/usr/bin/env bash
# Formats every C++ file of the project with clang-format (.clang-format).
#
#   scripts/format.sh            rewrite the files in place
#   scripts/format.sh --check    change nothing; list the files whose layout
#                                differs and exit 1 (scripts/test.sh runs this)
set -euo pipefail
cd "$(dirname "$0")/.."

CLANG_FORMAT=${CLANG_FORMAT:-clang-format}
if ! command -v "$CLANG_FORMAT" >/dev/null; then
  echo "format.sh: $CLANG_FORMAT is not installed (bash scripts/setup.sh installs it)" >&2
  exit 2
fi

mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--check" ]; then
  bad=()
  for f in "${files[@]}"; do
    if ! "$CLANG_FORMAT" --style=file "$f" | cmp -s - "$f"; then
      bad+=("$f")
    fi
  done
  if [ ${#bad[@]} -gt 0 ]; then
    echo "format.sh: these files are not formatted as .clang-format says (run scripts/format.sh):" >&2
    printf '  %s\n' "${bad[@]}" >&2
    "$CLANG_FORMAT" --style=file "${bad[0]}" | diff -u "${bad[0]}" - | head -n 40 >&2 || true
    exit 1
  fi
  echo "format.sh: ${#files[@]} files formatted as .clang-format says"
  exit 0
fi
"$CLANG_FORMAT" --style=file -i "${files[@]}"
