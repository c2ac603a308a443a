#!/usr/bin/env python3
"""A stand-in for CelesTrak's element sets on 127.0.0.1, for the tests:
GET /NORAD/elements/gp.php?CATNR=N&FORMAT=TLE answers the set of N as TLE
text (name line and two lines), "No GP data found" for a number it does not
know, as CelesTrak does.

Usage: celestrak_standin.py PORT CONFIG.json LOG.jsonl READY_FILE
CONFIG: {"sets": {"25544": "TEXT", ...}, "status": 200}
"""
import json
import sys
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query))
        with open(self.server.log, "a") as log:
            log.write(json.dumps({"path": self.path, "accept": self.headers.get("Accept")}) + "\n")
        config = self.server.config
        status = config.get("status", 200)
        if url.path != "/NORAD/elements/gp.php":
            status, body = 404, "Not Found"
        else:
            body = config["sets"].get(query.get("CATNR", ""), "No GP data found")
        data = body.encode()
        self.send_response(status)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)


def main():
    port, config_path, log_path, ready = sys.argv[1:5]
    with open(config_path) as f:
        config = json.load(f)
    server = ThreadingHTTPServer(("127.0.0.1", int(port)), Handler)
    server.config = config
    server.log = log_path
    open(ready, "w").close()
    server.serve_forever()


if __name__ == "__main__":
    main()
