#!/usr/bin/env python3
"""A small HTTP server on 127.0.0.1 that plays the maker's notifications server for the tests.

Started by the tests as "notifications_server.py <certificate file>"; it prints, as its only line of
output, three ports: its http server, its https server, which presents the given self-signed
certificate (no client trusts it), and a port whose connection queue is kept full, so that a new
connection is never accepted (its SYN is dropped, as by a host that does not answer). The reply of the
two servers is chosen by the request path (GET or POST alike):

  /reply/<status>/<body>/...     status <status>, the body given as URL-safe base64 without padding
                                 ("-" for an empty body)
  /redirect/<n>/<rest...>        302 to /redirect/<n-1>/<rest...>, and at 0 to /<rest...>
  /echo/...                      200 with a notice whose type is "<method> <path>"
  /silent/...                    reads the request and never answers
  /trickle/<delay ms>/<bytes>/   200 with a long body sent <bytes> at a time every <delay ms>

It ends when its parent process is gone, so a crashed test leaves nothing behind.
"""

import base64
import http.server
import os
import select
import socket
import ssl
import sys
import threading
import time


def decode_body(text):
    if text == "-":
        return b""
    return base64.urlsafe_b64decode(text + "=" * (-len(text) % 4))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):
        pass

    def do_GET(self):
        self.answer()

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length > 0:
            self.rfile.read(length)
        self.answer()

    def send(self, status, body, extra_headers=()):
        self.send_response(status)
        self.send_header("Content-Type", "text/xml; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        for name, value in extra_headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()

    def answer(self):
        parts = self.path.lstrip("/").split("/")
        mode = parts[0]

        if mode == "reply":
            self.send(int(parts[1]), decode_body(parts[2]))
        elif mode == "redirect":
            remaining = int(parts[1])
            rest = "/".join(parts[2:])
            target = "/redirect/%d/%s" % (remaining - 1, rest) if remaining > 1 else "/" + rest
            self.send(302, b"", [("Location", target)])
        elif mode == "echo":
            body = '<ORLINDE_NOTIFICATIONS LatestVersion="9.0" NoticeType="%s %s"/>' % (self.command, self.path)
            self.send(200, body.encode())
        elif mode == "silent":
            self.wait_for_client_to_leave()
            self.close_connection = True
        elif mode == "trickle":
            self.trickle(int(parts[1]) / 1000.0, int(parts[2]))
        else:
            self.send(404, b"")

    def wait_for_client_to_leave(self):
        while True:
            readable, _, _ = select.select([self.connection], [], [], 0.1)
            if readable:
                try:
                    if not self.connection.recv(1024):
                        return
                except OSError:
                    return

    def trickle(self, delay, chunk):
        self.send_response(200)
        self.send_header("Content-Type", "text/xml; charset=utf-8")
        self.send_header("Content-Length", "100000000")
        self.end_headers()
        try:
            self.wfile.write(b'<ORLINDE_NOTIFICATIONS LatestVersion="9.0" NoticeType="update">')
            while True:
                self.wfile.write(b" " * chunk)
                self.wfile.flush()
                time.sleep(delay)
        except OSError:
            pass
        self.close_connection = True


def exit_when_orphaned(parent):
    while os.getppid() == parent:
        time.sleep(0.2)
    os._exit(0)


def serve(server):
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


full_queue = []


def full_port():
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(0)
    port = listener.getsockname()[1]
    full_queue.append(listener)
    for _ in range(3):
        filler = socket.socket()
        filler.setblocking(False)
        try:
            filler.connect(("127.0.0.1", port))
        except BlockingIOError:
            pass
        full_queue.append(filler)
    return port


def main():
    plain = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    secure = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[1])
    secure.socket = context.wrap_socket(secure.socket, server_side=True)

    print(serve(plain), serve(secure), full_port(), flush=True)
    exit_when_orphaned(os.getppid())


if __name__ == "__main__":
    main()
