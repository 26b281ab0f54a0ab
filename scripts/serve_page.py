#!/usr/bin/env python3
"""Serves the browser page (build/web) on 127.0.0.1 as a web server should: a
file's gzip copy (NAME.gz, made by the build) to a browser that accepts gzip,
with Content-Encoding and Vary, and the types the page needs.
usage: serve_page.py DIR PORT"""
import functools
import http.server
import os
import sys


class PageHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript", ".ogg": "audio/ogg",
                      ".webmanifest": "application/manifest+json", ".html": "text/html; charset=utf-8"}

    def log_message(self, *args):
        pass

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            if not self.path.split("?")[0].endswith("/"):
                return super().send_head()  # the redirect to the folder's address
            path = os.path.join(path, "index.html")
        packed = path + ".gz"
        accepts = "gzip" in self.headers.get("Accept-Encoding", "")
        if not os.path.isfile(path):
            return super().send_head()  # 404
        ctype = self.guess_type(path)
        chosen = packed if accepts and os.path.isfile(packed) else path
        try:
            f = open(chosen, "rb")
        except OSError:
            self.send_error(404, "File not found")
            return None
        self.send_response(200)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(os.fstat(f.fileno()).st_size))
        if chosen == packed:
            self.send_header("Content-Encoding", "gzip")
        if os.path.isfile(packed):
            # Caches must keep the two forms apart.
            self.send_header("Vary", "Accept-Encoding")
        self.end_headers()
        return f


def serve(root, port):
    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", port), functools.partial(PageHandler, directory=root))
    try:
        httpd.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    serve(sys.argv[1], int(sys.argv[2]))
