#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer, with zlib and libpng
# instrumented too: scripts/fuzz-deps.sh) and runs every fuzz target for SECONDS (default 10) each, from a seed
# corpus made from the shipped content plus inputs at and past the readers' limits (nesting from 60 to 5 000
# levels, entries of tens of kilobytes, pictures of every colour type and depth, interlaced, at the size limits),
# with a dictionary for each (fuzz/dictionaries/, plus the keys and words of the shipped content). Usage:
#   scripts/fuzz.sh [SECONDS] [TARGET...]        # scripts/fuzz.sh 600 fuzz_png
# Corpora grow under build/fuzz/corpus/TARGET; a crash, leak or sanitizer report is written to
# build/fuzz/findings/TARGET/ and fails the script. One summary line per target: runs, seconds, corpus size,
# coverage (libFuzzer's count of covered edges).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-10}"
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(fuzz_action_message fuzz_scene_file fuzz_animation_clip fuzz_script_input fuzz_preferences fuzz_png)
fi

# zlib and libpng instrumented like the game, so that fuzz_png sees inside the decoder.
scripts/fuzz-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${NAILSALON_JOBS:-6}"

out=build/fuzz
seeds="$out/seeds"
dicts="$out/dictionaries"
for target in "${targets[@]}"; do rm -rf "${seeds:?}/$target"; done
mkdir -p "$seeds"/{fuzz_action_message,fuzz_scene_file,fuzz_animation_clip,fuzz_script_input,fuzz_preferences,fuzz_png}
mkdir -p "$dicts"

# Seeds from the shipped content: scenes, animations, the messages their events carry, the demo's input,
# preference files as the game writes them, and small pictures of each PNG colour type; then inputs at and past
# the limits. The dictionaries: fuzz/dictionaries/ and what the content names.
cp content/scenes/*.json tests/data/scenes/*.json "$seeds/fuzz_scene_file/"
cp content/animations/*.json "$seeds/fuzz_animation_clip/"
cp docs/*.txt "$seeds/fuzz_script_input/"
python3 scripts/lib/fuzz_seeds.py "$seeds" "$dicts"

status=0
for target in "${targets[@]}"; do
  corpus="$out/corpus/$target"
  findings="$out/findings/$target"
  mkdir -p "$corpus" "$findings"
  log="$out/$target.log"
  # Long enough for the large seeds: the readers' own limits are reached inside the input, not cut off. The
  # picture reader decodes up to 4096 x 4096 pixels, and the sanitizers' allocator keeps what such pictures
  # used: its process settles at about 2.5 GB, so it gets more room, while no single allocation may pass
  # 512 MiB (a 16-bit RGBA picture at the limit takes 128 MiB).
  rss=2048
  case $target in
  fuzz_action_message) max_len=16384 ;;
  fuzz_png) max_len=262144 rss=4096 ;;
  *) max_len=262144 ;;
  esac
  if "$out/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb="$rss" -malloc_limit_mb=512 \
    -max_len="$max_len" -dict="$dicts/$target.dict" -print_final_stats=1 -artifact_prefix="$findings/" \
    "$corpus" "$seeds/$target" >"$log" 2>&1; then
    result=clean
  else
    result="FINDING (see $log and $findings)"
    status=1
  fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  size=$(ls "$corpus" | wc -l)
  coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || echo "?")
  echo "fuzz: $target: $runs runs in ${seconds} s, corpus $size inputs, coverage $coverage: $result"
done
exit $status
