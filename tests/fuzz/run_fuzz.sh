#!/bin/bash
# Runs every fuzz target listed in the given file (made by CMake: name,
# binary, then its seed folders, separated by "|") for FUZZ_SECONDS seconds
# each. Each target works on its own corpus folder beside the list, filled
# from its seeds first, so no run writes into the source tree. Crashes land
# in crashes/<name>/ beside the list; the run fails when any target found one.
set -uo pipefail

list=$1
seconds=${FUZZ_SECONDS:-60}
work=$(dirname "$list")
found=""

while IFS='|' read -r name binary seeds; do
  [ -n "$name" ] || continue
  corpus="$work/corpus/$name"
  crashes="$work/crashes/$name"
  log="$work/fuzz-$name.log"
  mkdir -p "$corpus" "$crashes"
  IFS='|' read -r -a folders <<< "$seeds"
  for folder in "${folders[@]}"; do
    if [ -d "$folder" ]; then
      find "$folder" -maxdepth 1 -type f -exec cp -f {} "$corpus/" \;
    fi
  done
  echo "fuzz $name: ${seconds}s on $(find "$corpus" -type f | wc -l) inputs"
  if "$binary" -max_total_time="$seconds" -timeout=25 -print_final_stats=1 \
       -artifact_prefix="$crashes/" "$corpus" > "$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz $name: no finding in ${runs:-?} runs"
  else
    echo "fuzz $name: FOUND A FAULT (log $log)"
    grep -E "property broken|ERROR:|SUMMARY:|Test unit written" "$log" | head -20
    found="$found $name"
  fi
done < "$list"

if [ -n "$found" ]; then
  echo "Fuzz findings in:$found. Copy each input from $work/crashes/<name>/" \
       "to tests/fuzz/crashes/<name>/ so that the ordinary tests replay it."
  exit 1
fi
