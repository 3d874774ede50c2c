#!/usr/bin/env bash
# Serves the browser build (build/web/, made by scripts/build-web.sh) to this machine and the local network, and
# prints the addresses to open on a phone on the same network. Ctrl-C stops it.
#
# Usage: scripts/serve-web.sh [PORT] [--host ADDR] [--quiet]
#        scripts/serve-web.sh                      # every interface, port 8080
#        scripts/serve-web.sh 8000 --host 127.0.0.1  # this machine only
set -euo pipefail
cd "$(dirname "$0")/.."
port=8080
if [ $# -gt 0 ] && [[ $1 =~ ^[0-9]+$ ]]; then
  port=$1
  shift
fi
[ -f build/web/index.html ] || {
  echo "serve-web: build/web/index.html is missing: run scripts/build-web.sh first" >&2
  exit 1
}
exec python3 scripts/web_server.py --port "$port" "$@" build/web
