#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer) and runs every fuzz
# target for SECONDS (default 10) each, from a seed corpus made from the shipped content. Usage:
#   scripts/fuzz.sh [SECONDS] [TARGET...]        # scripts/fuzz.sh 600 fuzz_png
# Corpora grow under build/fuzz/corpus/TARGET; a crash, leak or sanitizer report is written to
# build/fuzz/findings/TARGET/ and fails the script. One summary line per target: runs, seconds, corpus size.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-10}"
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(fuzz_action_message fuzz_scene_file fuzz_animation_clip fuzz_script_input fuzz_preferences fuzz_png)
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${NAILSALON_JOBS:-6}"

out=build/fuzz
seeds="$out/seeds"
for target in "${targets[@]}"; do rm -rf "${seeds:?}/$target"; done
mkdir -p "$seeds"/{fuzz_action_message,fuzz_scene_file,fuzz_animation_clip,fuzz_script_input,fuzz_preferences,fuzz_png}

# Seeds from the shipped content: scenes, animations, the messages their events carry, the demo's input,
# preference files as the game writes them, and small pictures of each PNG colour type.
cp content/scenes/*.json tests/data/scenes/*.json "$seeds/fuzz_scene_file/"
cp content/animations/*.json "$seeds/fuzz_animation_clip/"
cp docs/*.txt "$seeds/fuzz_script_input/"
python3 - "$seeds" <<'PY'
import glob, json, os, struct, sys, zlib
seeds = sys.argv[1]
messages = set()
def walk(node):
    if isinstance(node, dict):
        if node.get("function") == "setActionInfo" and isinstance(node.get("string"), str):
            messages.add(node["string"])
        for v in node.values():
            walk(v)
    elif isinstance(node, list):
        for v in node:
            walk(v)
for path in glob.glob("content/animations/*.json"):
    walk(json.load(open(path)))
for i, m in enumerate(sorted(messages)):
    open(os.path.join(seeds, "fuzz_action_message", "m%03d" % i), "w").write(m)
prefs = ['{"BGMMuted": 1, "EffectMuted": 0, "LanguageIdx": 2}\n', '{}\n', '{"A": "x", "B": 1.5}\n', '[1]\n']
for i, p in enumerate(prefs):
    open(os.path.join(seeds, "fuzz_preferences", "p%d.json" % i), "w").write(p)
def png(width, height, colour, depth, channels):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + bytes((x * 37 + y * 11) % 256 for x in range(width * channels * depth // 8))
                    for y in range(height))
    head = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 0)
    extra = chunk(b"PLTE", bytes(range(48))) if colour == 3 else b""
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + extra + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
for name, args in {"rgba": (8, 8, 6, 8, 4), "rgb": (5, 3, 2, 8, 3), "grey": (7, 2, 0, 8, 1),
                   "grey16": (3, 3, 0, 16, 1), "palette": (4, 4, 3, 8, 1), "greyalpha": (2, 5, 4, 8, 2)}.items():
    open(os.path.join(seeds, "fuzz_png", name + ".png"), "wb").write(png(*args))
PY

status=0
for target in "${targets[@]}"; do
  corpus="$out/corpus/$target"
  findings="$out/findings/$target"
  mkdir -p "$corpus" "$findings"
  log="$out/$target.log"
  if "$out/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "$seeds/$target" >"$log" 2>&1; then
    result=clean
  else
    result="FINDING (see $log and $findings)"
    status=1
  fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  size=$(ls "$corpus" | wc -l)
  echo "fuzz: $target: $runs runs in ${seconds} s, corpus $size inputs: $result"
done
exit $status
