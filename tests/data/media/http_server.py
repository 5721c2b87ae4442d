#!/usr/bin/env python3
"""A local HTTP server for the media tests, on 127.0.0.1 and a free port.

    http_server.py serve DIR   files of DIR, with byte ranges (so players can seek)
    http_server.py close       accepts each connection and closes it at once
    http_server.py 404         answers every request "404 Not Found"
    http_server.py silent      accepts connections and never answers

The first line on standard output is "PORT n"; the server runs until it is killed.
"""
import http.server
import os
import socket
import sys
import threading
import time


class RangeHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def send_head(self):
        path = self.translate_path(self.path)
        if not os.path.isfile(path):
            self.send_error(404)
            return None
        size = os.path.getsize(path)
        start, end = 0, size - 1
        ranged = self.headers.get("Range", "")
        if ranged.startswith("bytes="):
            first, _, last = ranged[6:].partition("-")
            start = int(first or 0)
            end = int(last) if last else size - 1
            if start >= size:
                self.send_error(416)
                return None
            self.send_response(206)
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, end, size))
        else:
            self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Length", str(end - start + 1))
        self.send_header("Accept-Ranges", "bytes")
        self.end_headers()
        f = open(path, "rb")
        f.seek(start)
        self.remaining = end - start + 1
        return f

    def copyfile(self, source, outputfile):
        while self.remaining > 0:
            chunk = source.read(min(65536, self.remaining))
            if not chunk:
                break
            self.remaining -= len(chunk)
            outputfile.write(chunk)


class NotFound(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        self.send_error(404)

    do_HEAD = do_GET


def raw_server(on_connection):
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    print("PORT", listener.getsockname()[1], flush=True)
    held = []
    while True:
        connection, _ = listener.accept()
        on_connection(connection, held)


def main():
    mode = sys.argv[1]
    if mode == "serve":
        os.chdir(sys.argv[2])
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), RangeHandler)
    elif mode == "404":
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), NotFound)
    elif mode == "close":
        raw_server(lambda c, held: c.close())
        return
    elif mode == "silent":
        raw_server(lambda c, held: held.append(c))
        return
    else:
        sys.exit("unknown mode " + mode)
    print("PORT", server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
