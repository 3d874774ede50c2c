#!/usr/bin/env python3
"""Checks the game's text table against its list of languages.

    check_strings.py --locales locales.json --strings strings.json [--stamp FILE]

Every locale of locales.json must have exactly the ids of the fallback locale, each a non-empty text with the
same {placeholders}; strings.json may hold no locale that locales.json does not list. Each problem is printed as
one line naming the file, the locale and the id; the status is 1 when there is any. With --stamp the file is
touched after a clean check, so the build runs the check only when one of the files changes.
"""

import argparse
import json
import re
import sys

PLACEHOLDER = re.compile(r"\{([A-Za-z_][A-Za-z0-9_]*)\}")


def load(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError) as e:
        raise SystemExit(f"check_strings: {path}: {e}")


def check(locales_path, strings_path):
    locales_doc, strings_doc = load(locales_path), load(strings_path)
    problems = []
    try:
        codes = [entry["code"] for entry in locales_doc["locales"]]
        fallback = locales_doc["fallback"]
    except (KeyError, TypeError):
        return [f"{locales_path}: expected \"fallback\" and a list \"locales\" of objects with a \"code\""]
    if not isinstance(strings_doc, dict) or not isinstance(strings_doc.get("strings"), dict):
        return [f"{strings_path}: expected an object with an object \"strings\" (locale code to texts)"]
    for key in strings_doc:
        if key not in ("comment", "strings"):
            problems.append(f"{strings_path}: unknown field \"{key}\"")
    table = strings_doc["strings"]
    if fallback not in table or not isinstance(table[fallback], dict):
        return problems + [f"{strings_path}: strings.{fallback}: the fallback locale has no texts"]
    reference = table[fallback]
    for code in table:
        if code not in codes:
            problems.append(f"{strings_path}: strings.{code}: not a locale of {locales_path}")
    for code in codes:
        texts = table.get(code)
        if not isinstance(texts, dict):
            problems.append(f"{strings_path}: strings.{code}: missing (every locale needs its texts)")
            continue
        for text_id, text in texts.items():
            where = f"{strings_path}: strings.{code}.{text_id}"
            if text_id not in reference:
                problems.append(f"{where}: not an id of the fallback locale \"{fallback}\"")
            elif not isinstance(text, str) or not text.strip():
                problems.append(f"{where}: expected a non-empty text")
            elif sorted(PLACEHOLDER.findall(text)) != sorted(PLACEHOLDER.findall(reference[text_id])):
                problems.append(f"{where}: placeholders {sorted(PLACEHOLDER.findall(text))} differ from "
                                f"\"{fallback}\" {sorted(PLACEHOLDER.findall(reference[text_id]))}")
        for text_id in reference:
            if text_id not in texts:
                problems.append(f"{strings_path}: strings.{code}.{text_id}: missing")
    return problems


def main():
    parser = argparse.ArgumentParser(description="Check strings.json against locales.json.")
    parser.add_argument("--locales", required=True)
    parser.add_argument("--strings", required=True)
    parser.add_argument("--stamp")
    args = parser.parse_args()
    problems = check(args.locales, args.strings)
    for line in problems:
        print(line, file=sys.stderr)
    if problems:
        sys.exit(1)
    if args.stamp:
        with open(args.stamp, "w", encoding="utf-8") as f:
            f.write("ok\n")


if __name__ == "__main__":
    main()
