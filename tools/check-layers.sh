#!/usr/bin/env bash
# Keeps the layer line visible and whole:
# - every C++ file under src/ is named in its own folder's CMakeLists.txt (a file left out would silently
#   not be built);
# - a file listed under kestrowan_core includes no widget, GUI or print header and no header that the
#   GUI library owns.
# ./test runs it before the build.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root/src"
failures=()

# Prints the file names a CMakeLists.txt lists inside target_sources(TARGET ...) or add_library/add_executable.
listed_in() { # cmake-file target-regex
  awk -v target="$2" '
    /^[[:space:]]*(target_sources|add_library|add_executable)\(/ {
      inside = ($0 ~ "\\(" target "[[:space:]]")
    }
    inside { for (i = 1; i <= NF; i++) if ($i ~ /\.(cpp|h)\)?$/) { f = $i; sub(/\)$/, "", f); print f } }
    /\)[[:space:]]*$/ { inside = 0 }
  ' "$1"
}

core_headers=$(mktemp)
gui_headers=$(mktemp)
trap 'rm -f "$core_headers" "$gui_headers"' EXIT
for folder in */; do
  folder=${folder%/}
  [ -f "$folder/CMakeLists.txt" ] || continue
  all=$(listed_in "$folder/CMakeLists.txt" '[A-Za-z_-]+')
  for file in "$folder"/*.cpp "$folder"/*.h; do
    [ -e "$file" ] || continue
    grep -qxF "$(basename "$file")" <<<"$all" || failures+=("$file is not listed in $folder/CMakeLists.txt")
  done
  listed_in "$folder/CMakeLists.txt" 'kestrowan_core' | sed "s|^|$folder/|" >>"$core_headers"
  listed_in "$folder/CMakeLists.txt" 'kestrowan_gui' | sed "s|^|$folder/|" >>"$gui_headers"
done

while IFS= read -r file; do
  while IFS= read -r included; do
    if grep -qxF "$included" "$gui_headers"; then
      failures+=("$file (core) includes $included, which belongs to the GUI library")
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
  if grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(QtWidgets|QtGui|QtPrintSupport)/' "$file" >/dev/null; then
    failures+=("$file (core) includes a widget, GUI or print header")
  fi
done <"$core_headers"

if [ ${#failures[@]} -gt 0 ]; then
  echo "Layer check failed:" >&2
  printf '  %s\n' "${failures[@]}" >&2
  exit 1
fi
