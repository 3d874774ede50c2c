#!/usr/bin/env python3
"""Splits the built content for the browser: what every visit needs, and each language's texts on their own.

The game's texts are pictures, one folder per language (art/Text/<code>/). A phone needs one language, so the
first package (BASE, packed into nailsalon.data) keeps the fallback language's texts and every language's own
name (the language list shows those); each other language's texts go to TEXTS/<code>.pack, which the page
fetches for the language the game shows. The locale list (locale/locales.json) says which codes and which is
the fallback.

A pack is a little-endian 32-bit length, that many bytes of JSON ({"files": [{"path": "art/Text/ko/x.png",
"size": N}, ...]}), then the files' bytes one after another in the listed order.

The art is made smaller on the way: pngquant (Debian's) quantizes each picture to a palette, and the result
is kept only when tools/artshrink's picture_difference finds it within what the eye cannot tell of its source;
otherwise the source goes in as it is. The desktop build keeps the sources.

Usage: web_package.py --difference PICTURE_DIFFERENCE ASSETS BASE TEXTS
       web_package.py --manifest WEB    # after the build: WEB/nailsalon-build.js (see below)
       web_package.py --check PICTURE_DIFFERENCE ASSETS BASE TEXTS   # every shipped picture against its source

The manifest, nailsalon-build.js, tells the page and its service worker (sw.js) about the build:
self.nailsalonBuild = {"version": digest of every file, "fallback": "en", "texts": [codes with a pack],
"files": [every file of WEB but the manifest and the service worker]}.
"""

import concurrent.futures
import json
import os
import subprocess
import shutil
import struct
import sys

# Pictures every language keeps in the first package: the language list names each language in its own words.
KEEP_IN_BASE = ("settings.languageName",)


def fail(message):
    sys.exit(f"web_package: {message}")


def picture_codes(assets):
    """(codes of the text folders, the fallback's code) from the locale list."""
    path = os.path.join(assets, "locale", "locales.json")
    try:
        with open(path, encoding="utf-8") as f:
            table = json.load(f)
        fallback = table["fallback"]
        codes = [entry["code"] for entry in table["locales"]]
    except (OSError, ValueError, KeyError, TypeError) as e:
        fail(f"{path}: cannot read the locale list ({e})")
    if fallback not in codes:
        fail(f"{path}: the fallback '{fallback}' is not in the list")
    return codes, fallback


def write_pack(assets, folder, out):
    files = []
    for root, _, names in os.walk(folder):
        for name in names:
            full = os.path.join(root, name)
            files.append((os.path.relpath(full, assets), full))
    files.sort()
    index = json.dumps({"files": [{"path": rel, "size": os.path.getsize(full)} for rel, full in files]},
                       separators=(",", ":")).encode("utf-8")
    partial = out + ".part"
    with open(partial, "wb") as f:
        f.write(struct.pack("<I", len(index)))
        f.write(index)
        for _, full in files:
            with open(full, "rb") as src:
                shutil.copyfileobj(src, f)
    os.replace(partial, out)
    return len(files)


def write_manifest(web):
    import hashlib

    try:
        with open(os.path.join(web, "texts", "index.json"), encoding="utf-8") as f:
            texts = json.load(f)
    except (OSError, ValueError) as e:
        fail(f"{web}/texts/index.json: cannot read it ({e}); run web_package.py ASSETS BASE TEXTS first")
    skip = {"nailsalon-build.js", "sw.js"}
    files = []
    digest = hashlib.sha256()
    for root, _, names in os.walk(web):
        for name in names:
            rel = os.path.relpath(os.path.join(root, name), web).replace(os.sep, "/")
            if rel not in skip:
                files.append(rel)
    files.sort()
    for rel in files:
        digest.update(rel.encode("utf-8") + b"\0")
        with open(os.path.join(web, rel), "rb") as f:
            digest.update(hashlib.sha256(f.read()).digest())
    manifest = {"version": digest.hexdigest()[:16], "fallback": texts["fallback"], "texts": texts["codes"],
                "files": files}
    with open(os.path.join(web, "nailsalon-build.js"), "w", encoding="utf-8") as f:
        f.write("// Written by scripts/web_package.py: what this build holds, for the page and sw.js.\n")
        f.write("self.nailsalonBuild = " + json.dumps(manifest, separators=(",", ":")) + ";\n")
    print(f"web_package: build {manifest['version']}, {len(files)} files")


def shrink_art(assets, work, difference):
    """Quantizes every PNG under work/art (a copy of assets/art) in place where the result passes."""
    pictures = []
    for root, _, names in os.walk(os.path.join(work, "art")):
        pictures += [os.path.join(root, n) for n in names if n.endswith(".png")]
    pictures.sort()

    def quantize(path):
        smaller = path + ".small"
        # Exit status 98/99: not smaller, or not within the quality floor; the source stays then.
        run = subprocess.run(["pngquant", "--quality=80-100", "--speed", "3", "--strip", "--skip-if-larger",
                              "--force", "--output", smaller, path], capture_output=True, text=True)
        if run.returncode not in (0, 98, 99):
            fail(f"pngquant failed on {path}: {run.stderr.strip()}")
        return smaller if run.returncode == 0 else None

    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as pool:
        smaller = list(pool.map(quantize, pictures))
    pairs = [(os.path.join(assets, os.path.relpath(p, work)), s, p) for p, s in zip(pictures, smaller) if s]
    check = subprocess.run([difference, "--batch"], input="".join(f"{a}\t{s}\n" for a, s, _ in pairs),
                           capture_output=True, text=True)
    answers = check.stdout.splitlines()
    if check.returncode not in (0, 1) or len(answers) != len(pairs):
        fail(f"{difference} failed ({check.returncode}): {check.stderr.strip()}")
    before = after = kept = 0
    for (source, small, path), line in zip(pairs, answers):
        before += os.path.getsize(path)
        if line.startswith("ok "):
            os.replace(small, path)
            kept += 1
        elif line.startswith("error "):
            fail(f"comparing the smaller {path} with its source: {line}")
        else:
            os.remove(small)
        after += os.path.getsize(path)
    print(f"web_package: art: {kept} of {len(pictures)} pictures quantized, {before} -> {after} bytes")


def check_shipped(difference, assets, base, texts):
    """Compares every picture of BASE and of the packs in TEXTS with its source in ASSETS; fails on any over."""
    import tempfile

    with tempfile.TemporaryDirectory() as unpacked:
        shipped = []
        for root, _, names in os.walk(os.path.join(base, "art")):
            shipped += [(os.path.relpath(os.path.join(root, n), base), os.path.join(root, n))
                        for n in names if n.endswith(".png")]
        for name in sorted(os.listdir(texts)):
            if not name.endswith(".pack"):
                continue
            with open(os.path.join(texts, name), "rb") as f:
                data = f.read()
            length = struct.unpack("<I", data[:4])[0]
            offset = 4 + length
            for i, entry in enumerate(json.loads(data[4:offset])["files"]):
                out = os.path.join(unpacked, f"{name}.{i}.png")
                with open(out, "wb") as f:
                    f.write(data[offset:offset + entry["size"]])
                offset += entry["size"]
                shipped.append((entry["path"], out))
        run = subprocess.run([difference, "--batch"], capture_output=True, text=True,
                             input="".join(f"{os.path.join(assets, rel)}\t{path}\n" for rel, path in shipped))
    bad = [line for line in run.stdout.splitlines() if not line.startswith("ok ")]
    worst = max((float(line.split()[1]) for line in run.stdout.splitlines() if line.startswith("ok ")), default=0)
    if run.returncode != 0 or bad or len(run.stdout.splitlines()) != len(shipped):
        fail(f"{len(bad)} of {len(shipped)} shipped pictures are too far from their sources:\n" + "\n".join(bad[:20])
             + (f"\n{run.stderr.strip()}" if run.stderr.strip() else ""))
    print(f"web_package: all {len(shipped)} shipped pictures within bounds of their sources "
          f"(the largest mean difference {worst:.3f} of 255)")


def main():
    if len(sys.argv) == 6 and sys.argv[1] == "--check":
        check_shipped(*(os.path.abspath(a) for a in sys.argv[2:]))
        return
    if len(sys.argv) == 3 and sys.argv[1] == "--manifest":
        write_manifest(os.path.abspath(sys.argv[2]))
        return
    if len(sys.argv) != 6 or sys.argv[1] != "--difference":
        fail("usage: web_package.py --difference PICTURE_DIFFERENCE ASSETS BASE TEXTS")
    difference = os.path.abspath(sys.argv[2])
    assets, base, texts = (os.path.abspath(a) for a in sys.argv[3:])
    if not os.path.isdir(os.path.join(assets, "scenes")):
        fail(f"{assets} is not the built content (no scenes/ folder)")
    codes, fallback = picture_codes(assets)
    text_root = os.path.join(assets, "art", "Text")

    for folder in (base, texts):
        shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(texts)
    split = {code for code in codes if code != fallback and os.path.isdir(os.path.join(text_root, code))}

    shutil.copytree(assets, base)
    shrink_art(assets, base, difference)
    base_texts = os.path.join(base, "art", "Text")
    for code in sorted(split):
        folder = os.path.join(base_texts, code)
        pack = os.path.join(texts, f"{code}.pack")
        count = write_pack(base, folder, pack)
        # In a split language's folder only its own name stays.
        for name in os.listdir(folder):
            if not name.startswith(KEEP_IN_BASE):
                os.remove(os.path.join(folder, name))
        print(f"web_package: texts of {code}: {count} pictures in {pack}")
    with open(os.path.join(texts, "index.json"), "w", encoding="utf-8") as f:
        json.dump({"fallback": fallback, "codes": sorted(split)}, f)
    # The run's content check leaves these languages' texts to the build, which drew them all.
    with open(os.path.join(base, "locale", "texts-fetched.json"), "w", encoding="utf-8") as f:
        json.dump({"codes": sorted(split)}, f)


if __name__ == "__main__":
    main()
