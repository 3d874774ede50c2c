#!/usr/bin/env python3
"""A small static web server for the browser build (build/web/).

It sends the types browsers insist on (application/wasm for streaming compilation), compresses the large files
with gzip for clients that accept it (computed once per file version and kept in memory), tells browsers to
revalidate so a rebuilt game is picked up at once, and lists the addresses a phone on the same network can open.

Usage: web_server.py [--host ADDR] [--port N] [--quiet] [--stop-at-eof] FOLDER
  --host 0.0.0.0 (default) serves every interface, --host 127.0.0.1 only this machine.
  --port 0 picks a free port; the first line printed is then "serving FOLDER on http://HOST:PORT/".
  --stop-at-eof ends the server when its standard input closes (a test's server goes when the test does).
"""

import argparse
import email.utils
import functools
import gzip
import http.server
import os
import socket
import sys
import threading

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".mjs": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".json": "application/json",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".png": "image/png",
    ".svg": "image/svg+xml",
    ".ico": "image/x-icon",
    ".webmanifest": "application/manifest+json",
    ".wav": "audio/wav",
    ".ogg": "audio/ogg",
    ".pack": "application/octet-stream",
    ".txt": "text/plain; charset=utf-8",
}
# Worth compressing: text and the packed content (PNGs inside it are already compressed, WAVs and scenes are not).
COMPRESS = {".html", ".js", ".mjs", ".css", ".json", ".wasm", ".data", ".svg", ".txt", ".webmanifest", ".wav"}


class GzipCache:
    """The gzip form of each file, keyed by path, size and modification time."""

    def __init__(self):
        self._lock = threading.Lock()
        self._entries = {}

    def get(self, path, stat):
        key = (stat.st_size, stat.st_mtime_ns)
        with self._lock:
            entry = self._entries.get(path)
            if entry and entry[0] == key:
                return entry[1]
        with open(path, "rb") as f:
            body = gzip.compress(f.read(), compresslevel=6, mtime=0)
        with self._lock:
            self._entries[path] = (key, body)
        return body


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}
    gzip_cache = GzipCache()
    quiet = False

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        self.send_header("X-Content-Type-Options", "nosniff")
        super().end_headers()

    def list_directory(self, path):
        self.send_error(404, "no index in this folder")
        return None

    def send_head(self):
        path = self.translate_path(self.path)
        ext = os.path.splitext(path)[1].lower()
        accepts_gzip = "gzip" in self.headers.get("Accept-Encoding", "")
        if os.path.isdir(path) or ext not in COMPRESS or not accepts_gzip:
            return super().send_head()
        try:
            stat = os.stat(path)
        except OSError:
            self.send_error(404, "file not found")
            return None
        if self._unchanged_since(stat):
            self.send_response(304)
            self.send_header("Vary", "Accept-Encoding")
            self.end_headers()
            return None
        try:
            body = self.gzip_cache.get(path, stat)
        except OSError:
            self.send_error(404, "file not found")
            return None
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Last-Modified", self.date_time_string(int(stat.st_mtime)))
        self.end_headers()
        return _Body(body)

    def _unchanged_since(self, stat):
        """True when the browser's copy (If-Modified-Since) is as new as the file: a revalidation costs no body."""
        since = self.headers.get("If-Modified-Since")
        if not since or self.headers.get("If-None-Match"):
            return False
        try:
            when = email.utils.parsedate_to_datetime(since)
        except (TypeError, ValueError, IndexError, OverflowError):
            return False
        return when is not None and when.tzinfo is not None and int(stat.st_mtime) <= when.timestamp()

    def log_message(self, format, *args):
        if not self.quiet:
            super().log_message(format, *args)


class _Body:
    """A file-like answer for copyfile."""

    def __init__(self, data):
        self._data = data
        self._sent = False

    def read(self, size=-1):
        if self._sent:
            return b""
        self._sent = True
        return self._data

    def close(self):
        pass


def lan_addresses():
    """IPv4 addresses of this machine that another device could reach (loopback left out)."""
    found = []
    try:
        # No packet is sent: connecting a UDP socket only picks the interface of the default route.
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            s.connect(("192.0.2.1", 9))
            found.append(s.getsockname()[0])
    except OSError:
        pass
    try:
        for info in socket.getaddrinfo(socket.gethostname(), None, socket.AF_INET):
            found.append(info[4][0])
    except OSError:
        pass
    unique = []
    for a in found:
        if not a.startswith("127.") and a not in unique:
            unique.append(a)
    return unique


def main():
    parser = argparse.ArgumentParser(description="Serve the browser build.")
    parser.add_argument("--host", default="0.0.0.0")
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--quiet", action="store_true", help="no line per request")
    parser.add_argument("--stop-at-eof", action="store_true", help="stop when standard input closes")
    parser.add_argument("folder")
    args = parser.parse_args()

    folder = os.path.abspath(args.folder)
    if not os.path.isfile(os.path.join(folder, "index.html")):
        sys.exit(f"web_server: {folder} has no index.html (build it with scripts/build-web.sh)")
    Handler.quiet = args.quiet
    handler = functools.partial(Handler, directory=folder)
    try:
        server = http.server.ThreadingHTTPServer((args.host, args.port), handler)
    except OSError as e:
        sys.exit(f"web_server: cannot listen on {args.host}:{args.port}: {e.strerror}")
    port = server.server_address[1]
    shown = "127.0.0.1" if args.host in ("0.0.0.0", "") else args.host
    print(f"serving {folder} on http://{shown}:{port}/", flush=True)
    if args.host in ("0.0.0.0", ""):
        addresses = lan_addresses()
        if addresses:
            print("open on a phone on the same network:", flush=True)
            for a in addresses:
                print(f"  http://{a}:{port}/", flush=True)
        else:
            print("no network address found: only this machine can open the page", flush=True)
    if args.stop_at_eof:
        def watch():
            sys.stdin.buffer.read()
            server.shutdown()

        threading.Thread(target=watch, daemon=True).start()
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


if __name__ == "__main__":
    main()
