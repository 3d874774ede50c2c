#!/usr/bin/env bash
# Builds the debug preset, checks the content and runs every test. Installs the Debian packages it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset debug
cmake --build --preset debug

echo "test.sh: checking the content"
build/debug/src/nailsalon --check

# ctest ends with its summary ("100% tests passed, 0 tests failed out of N").
ctest --preset debug
