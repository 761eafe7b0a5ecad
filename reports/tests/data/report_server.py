#!/usr/bin/env python3
"""A report page on loopback for the browser report dialog's tests.

Usage: report_server.py PORT-FILE LOG-FILE
Writes the port it listens on to PORT-FILE, then logs one line per request
to LOG-FILE: the path, a tab, and the decoded query as JSON. /rpt and
/next serve the report page; every other path answers 204.
"""
import http.server
import json
import os
import sys
import urllib.parse

PAGE = b"""<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>report</title>
<script>
function note(what) { var r = new XMLHttpRequest(); r.open('GET', '/log?' + what, false); r.send(); }
function SetTag(name, value) { note('tag=' + encodeURIComponent(name) + '&value=' + encodeURIComponent(value)); }
function SetReadOnly() { note('readonly=1'); }
function Save() { note('save=1'); return true; }
function IsReadyToLeave() { return true; }
</script></head><body><p>report</p></body></html>
"""


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query, keep_blank_values=True)
        with open(sys.argv[2], "a", encoding="utf-8") as log:
            log.write(url.path + "\t" + json.dumps(query, sort_keys=True) + "\n")
        if url.path in ("/rpt", "/next"):
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(PAGE)))
            self.end_headers()
            self.wfile.write(PAGE)
        else:
            self.send_response(204)
            self.end_headers()

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
with open(sys.argv[1] + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
os.rename(sys.argv[1] + ".tmp", sys.argv[1])
server.serve_forever()
