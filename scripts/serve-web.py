#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# The static server of scripts/serve-web.sh: the page's files with the types browsers
# insist on (WebAssembly for streaming compilation, JavaScript for the service worker,
# the manifest's own type), the precompressed copy the build made (FILE.br, FILE.gz) when
# the browser accepts it, and "Cache-Control: no-cache" so that the browser asks again at
# every visit (answered "304 Not Modified" when nothing changed) and finds a new service
# worker, which then keeps the files for visits without a network. Whether a file changed
# is told by its entity tag (size and modification time to the nanosecond), never by the
# whole-second Last-Modified: a file replaced within the second it was fetched is new.
#   serve-web.py PORT DIR      (PORT 0: a free port; the first line printed names it)
import email.utils
import http.server
import os
import sys

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".webmanifest": "application/manifest+json",
    ".svg": "image/svg+xml",
    ".png": "image/png",
    ".jpg": "image/jpeg",
    ".json": "application/json",
}
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))


class PageHandler(http.server.BaseHTTPRequestHandler):
    root = "."

    def log_request(self, code="-", size="-"):
        # Only what went wrong: a page's load is some twenty requests.
        if isinstance(code, int) and code >= 400:
            super().log_request(code, size)

    def do_HEAD(self):
        self.answer(body=False)

    def do_GET(self):
        self.answer(body=True)

    def answer(self, body):
        path = self.path.split("?", 1)[0].split("#", 1)[0]
        if path.endswith("/"):
            path += "index.html"
        name = os.path.normpath(path.lstrip("/"))
        file = os.path.join(self.root, name)
        if name.startswith("..") or name.endswith((".br", ".gz")) or not os.path.isfile(file):
            self.send_error(404)
            return
        accepted = self.headers.get("Accept-Encoding", "")
        encoding = None
        for coding, suffix in ENCODINGS:
            if coding in accepted and os.path.isfile(file + suffix):
                encoding, file = coding, file + suffix
                break
        stat = os.stat(file)
        modified = email.utils.formatdate(stat.st_mtime, usegmt=True)
        tag = f'"{stat.st_ino:x}-{stat.st_size:x}-{stat.st_mtime_ns:x}"'
        asked = self.headers.get("If-None-Match", "")
        unchanged = tag in (known.strip() for known in asked.split(","))
        self.send_response(304 if unchanged else 200)
        self.send_header("Content-Type", TYPES.get(os.path.splitext(name)[1],
                                                   "application/octet-stream"))
        if encoding:
            self.send_header("Content-Encoding", encoding)
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Cache-Control", "no-cache")
        self.send_header("ETag", tag)
        self.send_header("Last-Modified", modified)
        self.send_header("X-Content-Type-Options", "nosniff")
        if unchanged:
            self.end_headers()
            return
        self.send_header("Content-Length", str(stat.st_size))
        self.end_headers()
        if body:
            with open(file, "rb") as source:
                try:
                    self.wfile.write(source.read())
                except (BrokenPipeError, ConnectionResetError):
                    pass  # the browser went away (a tab closed while it loaded)


def main():
    port, root = int(sys.argv[1]), sys.argv[2]
    PageHandler.root = root
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), PageHandler)
    # The port taken (a free one for PORT 0): the page test reads it from here.
    print(f"port {server.server_address[1]}", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
