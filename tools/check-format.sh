#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what the committed .clang-format makes of it, so the tree
# stays formatted. ./test runs it before the build.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
unformatted=()
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  list() { git ls-files -z '*.cpp' '*.h'; }
else
  list() { find src tests bench tools -name '*.cpp' -print0 -o -name '*.h' -print0; }
fi
while IFS= read -r -d '' file; do
  clang-format --dry-run -Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done < <(list)
if [ ${#unformatted[@]} -gt 0 ]; then
  echo "Not formatted with the committed .clang-format (run: clang-format -i FILE):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
