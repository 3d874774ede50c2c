#!/usr/bin/env python3
"""Turns the backtraces bench/alloc_counter.cpp writes (NAILSALON_ALLOC_BACKTRACE=1) into source lines.

    NAILSALON_ALLOC_BACKTRACE=1 build/release/bench/salon_bench 2> calls.log
    scripts/alloc-sites.py calls.log            # each distinct call site, most frequent first

Each heap call is shown by the first frames in this repository's sources (src/, bench/), after the library
it was made in when that is not ours (libopenal, libSDL2, ...).
"""
import os
import collections
import re
import subprocess
import sys

FRAME = re.compile(r"^(?P<module>[^(\[]+)\((?P<sym>[^)+]*)(?:\+(?P<off>0x[0-9a-f]+))?\)\s*\[(?P<addr>0x[0-9a-f]+)\]")


def read_calls(path):
    calls, current = [], None
    with open(path, errors="replace") as log:
        for line in log:
            if line.startswith("alloc-call "):
                current = []
                calls.append(current)
            elif current is not None:
                match = FRAME.match(line.strip())
                if match:
                    current.append(match.groupdict())
    return calls


_cache = {}


ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def symbolise(frame):
    """The frame's (function, file:line) pairs, innermost inlined first; [] when nothing is known."""
    key = (frame["module"], frame["sym"], frame["off"])
    if key in _cache:
        return _cache[key]
    pairs = []
    if not frame["sym"] and frame["off"]:
        try:
            out = subprocess.run(["addr2line", "-f", "-C", "-i", "-e", frame["module"], frame["off"]],
                                 capture_output=True, text=True, timeout=20).stdout.split("\n")
            pairs = [(out[i], out[i + 1]) for i in range(0, len(out) - 1, 2) if out[i] != "??"]
        except (OSError, subprocess.TimeoutExpired):
            pass
    if not pairs:
        pairs = [(f'{frame["module"].rsplit("/", 1)[-1]}:{frame["sym"] or "?"}', "")]
    _cache[key] = pairs
    return pairs


def ours(location):
    return location.startswith(ROOT) and "/build/" not in location and "alloc_counter" not in location


def describe(frames):
    names, library = [], None
    for frame in frames[1:]:
        module = frame["module"].rsplit("/", 1)[-1]
        for function, location in symbolise(frame):
            if ours(location):
                short = function.split("(")[0]
                names.append(f"{short} ({location[len(ROOT) + 1:].split(' ')[0]})")
            elif not names and library is None and module.startswith("lib") and not module.startswith(
                    ("libstdc++", "libc.")):
                library = module
        if len(names) >= 3:
            break
    return (f"[{library}] " if library else "") + " <- ".join(names)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    calls = read_calls(sys.argv[1])
    sites = collections.Counter()
    for frames in calls:
        sites[describe(frames)] += 1
    print(f"{len(calls)} heap calls, {len(sites)} distinct sites")
    for site, n in sites.most_common():
        print(f"{n:6d}  {site}")


if __name__ == "__main__":
    main()
