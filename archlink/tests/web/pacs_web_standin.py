#!/usr/bin/env python3
"""HTTPS stand-in for the PACS web platform: the security and STS web
services and the password-change and report pages.

Answers come from <dir>/script.json: {"<path>": [reply, ...]}, a reply being
{"status": 200, "headers": {"Name": "value"}, "body": "..."}; the replies of
a path are used in order, the last one again and again, from the first one again
whenever the script is written anew. Every request is
appended to <dir>/requests.jsonl as {"method", "path", "headers", "body"}.
The port goes to <dir>/port once the server listens.
"""
import json
import os
import ssl
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

folder, cert, key = sys.argv[1], sys.argv[2], sys.argv[3]
lock = threading.Lock()
served = {}
script_stamp = [None]


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length).decode("utf-8", "replace") if length else ""
        path = self.path.split("?", 1)[0]
        with lock:
            with open(os.path.join(folder, "requests.jsonl"), "a", encoding="utf-8") as log:
                log.write(json.dumps({"method": self.command, "path": self.path,
                                      "headers": dict(self.headers.items()), "body": body}) + "\n")
            script = os.path.join(folder, "script.json")
            # A new script starts every path at its first reply again.
            stamp = os.stat(script).st_mtime_ns, os.stat(script).st_ino
            if stamp != script_stamp[0]:
                script_stamp[0] = stamp
                served.clear()
            with open(script, encoding="utf-8") as f:
                replies = json.load(f).get(path, [{"status": 404, "body": "no such page"}])
            n = served.get(path, 0)
            served[path] = n + 1
        reply = replies[min(n, len(replies) - 1)]
        data = reply.get("body", "").encode("utf-8")
        self.send_response(reply.get("status", 200))
        for name, value in reply.get("headers", {}).items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    do_GET = answer
    do_POST = answer


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
with open(os.path.join(folder, "port.tmp"), "w") as f:
    f.write(str(server.server_address[1]))
os.rename(os.path.join(folder, "port.tmp"), os.path.join(folder, "port"))
server.serve_forever()
