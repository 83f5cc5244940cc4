#!/usr/bin/env bash
# Checks the include graph of src/: no header includes itself through
# others, no folder reaches back up to one that includes it, the
# conversion includes nothing from the console or the files, and the run
# reaches the console only through interfaces/.
set -euo pipefail
cd "$(dirname "$0")/../src"

edges_files=$(mktemp)
edges_folders=$(mktemp)
trap 'rm -f "$edges_files" "$edges_folders"' EXIT

while IFS= read -r file; do
  from_folder=$(dirname "$file")
  sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file" | while IFS= read -r included; do
    # A .cpp is the end of its own arrows; its header stands for it.
    echo "${file%.cpp}.h $included" >> "$edges_files"
    to_folder=$(dirname "$included")
    if [ "$from_folder" != "$to_folder" ]; then
      echo "$from_folder $to_folder" >> "$edges_folders"
    fi
  done
done < <(find . -name '*.h' -o -name '*.cpp' | sed 's#^\./##' | sort)

status=0
# tsort reports a loop on standard error and fails.
if ! tsort "$edges_files" > /dev/null; then
  echo "check_includes: the headers include each other in a circle" >&2
  status=1
fi
if ! tsort "$edges_folders" > /dev/null; then
  echo "check_includes: the folders include each other in a circle" >&2
  status=1
fi
if grep -E '^conversion (console|files)$' "$edges_folders" | sort -u | grep .; then
  echo "check_includes: conversion/ includes the console or the files" >&2
  status=1
fi
if grep -E '^run console$' "$edges_folders" | sort -u | grep .; then
  echo "check_includes: run/ includes the console" >&2
  status=1
fi
[ "$status" -eq 0 ] && echo "check_includes: no cycle; conversion/ stands alone; run/ leaves console/ alone"
exit "$status"
