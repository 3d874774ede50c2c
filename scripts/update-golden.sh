#!/bin/sh
# Regenerates the demo's expected trace, tests/salon/golden/salon_care_steps.trace.jsonl, from the debug build.
# Run it only after changing the salon's content or behaviour on purpose, and review the diff before committing:
# the demo test compares the trace with this file line by line.
set -eu
cd "$(dirname "$0")/.."
cmake --build --preset debug --target nailsalon nailsalon_data
input=build/debug/assets/demo/salon_care_steps.input
# The run lasts to the input's last event and two seconds more, as in the demo test.
last=$(grep -v '^[[:space:]]*#' "$input" | awk 'NF { f = $1 } END { print f }')
build/debug/src/nailsalon --headless --prefs - --scene MainGameScene --input "$input" --frames $((last + 120)) \
  --trace tests/salon/golden/salon_care_steps.trace.jsonl
echo "wrote tests/salon/golden/salon_care_steps.trace.jsonl ($(wc -l < tests/salon/golden/salon_care_steps.trace.jsonl) events)"
