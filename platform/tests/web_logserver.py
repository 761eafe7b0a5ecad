#!/usr/bin/env python3
"""An HTTP server on loopback that logs every request it gets.

Usage: web_logserver.py PORT-FILE LOG-FILE. It binds a free port, writes the
port to PORT-FILE and appends one line per request to LOG-FILE."""
import http.server
import sys


class LoggingHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, fmt, *args):
        with open(sys.argv[2], "a") as log:
            log.write(fmt % args + "\n")


server = http.server.HTTPServer(("127.0.0.1", 0), LoggingHandler)
open(sys.argv[2], "a").close()
with open(sys.argv[1] + ".tmp", "w") as out:
    out.write(str(server.server_port))
import os
os.rename(sys.argv[1] + ".tmp", sys.argv[1])
server.serve_forever()
