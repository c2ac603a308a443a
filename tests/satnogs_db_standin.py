#!/usr/bin/env python3
"""A stand-in for SatNOGS DB on 127.0.0.1, for the tests: the telemetry list
of its REST API (Django REST framework: token authentication, cursor
pagination newest first, throttling) and SIDS submissions to the same path.

Usage: satnogs_db_standin.py PORT CONFIG.json LOG.jsonl READY_FILE

CONFIG holds:
  token           the API token the list needs (missing or another: 401)
  telemetry       the frames, as the API gives them
  page_size       results a page (25)
  bare_array      answer a bare list with a Link header, as older servers do
  answers         statuses to answer GETs with before the list, in turn:
                  429 (with retry_after), 500, 400, 401, "garbage"
  retry_after     the Retry-After of a 429 ("1")
  page_delay      seconds to wait before each page (0)
  fail_after      pages served before every further GET is answered 500
  sids_answers    statuses to answer SIDS submissions with, in turn, then 201
Every request is appended to LOG as a JSON line.
"""
import base64
import datetime
import json
import os
import socket
import sys
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def next_index(times, holds):
    """The first index of `times` (newest first) where `holds` is true, by
    bisection: it holds from some index on."""
    low, high = 0, len(times)
    while low < high:
        middle = (low + high) // 2
        if holds(times[middle]):
            high = middle
        else:
            low = middle + 1
    return low


def parse_time(text):
    text = text.replace("Z", "+00:00")
    return datetime.datetime.fromisoformat(text)


class State:
    def __init__(self, config):
        self.config = config
        # Newest first, as the list is ordered; the times read once.
        frames = [(parse_time(f["timestamp"]), i, f) for i, f in enumerate(config["telemetry"])]
        frames.sort(key=lambda entry: (entry[0], entry[1]), reverse=True)
        self.lists = {None: ([t for t, _, _ in frames], [f for _, _, f in frames])}
        for t, _, f in frames:
            times, kept = self.lists.setdefault(str(f["norad_cat_id"]), ([], []))
            times.append(t)
            kept.append(f)
        self.answers = list(config.get("answers", []))
        self.sids_answers = list(config.get("sids_answers", []))
        self.pages = 0


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def record(self, extra):
        entry = {
            "method": self.command,
            "path": self.path,
            "authorization": self.headers.get("Authorization"),
            "accept": self.headers.get("Accept"),
            "content_type": self.headers.get("Content-Type"),
            "connection": self.server.connections,
        }
        entry.update(extra)
        with open(self.server.log, "a") as log:
            log.write(json.dumps(entry) + "\n")

    def send(self, status, body, headers=None):
        data = body.encode() if isinstance(body, str) else body
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        for name, value in (headers or {}).items():
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(data)

    def setup(self):
        super().setup()
        # Headers and body go in two writes: without this, Nagle's rule and
        # the client's delayed ACK hold each answer 40 ms, as no real server does.
        self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.server.connections += 1

    def do_GET(self):
        state = self.server.state
        config = state.config
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True))
        self.record({"query": query})
        if url.path != "/api/telemetry/":
            return self.send(404, '{"detail": "Not found."}')
        if state.answers:
            answer = state.answers.pop(0)
            if answer == 429:
                return self.send(429, '{"detail": "Request was throttled. Expected available in 1 second."}',
                                 {"Retry-After": config.get("retry_after", "1")})
            if answer == "garbage":
                return self.send(200, "<html>maintenance</html>")
            details = {400: "Invalid date range.", 401: "Invalid token.",
                       403: "You do not have permission to perform this action.",
                       500: "Server Error"}
            return self.send(answer, json.dumps({"detail": details.get(answer, "error")}))
        if "fail_after" in config and state.pages >= config["fail_after"]:
            return self.send(500, '{"detail": "Server Error"}')
        auth = self.headers.get("Authorization")
        if auth is None:
            return self.send(401, '{"detail": "Authentication credentials were not provided."}')
        if auth != "Token " + config["token"]:
            return self.send(401, '{"detail": "Invalid token."}')
        # The satellite's frames, the range by bisection over their times.
        times, frames = state.lists.get(query.get("satellite"), ([], []))
        try:
            first, last = 0, len(times)
            if "end" in query:
                end = parse_time(query["end"])
                first = next_index(times, lambda t: t <= end)
            if "start" in query:
                start = parse_time(query["start"])
                last = next_index(times, lambda t: t < start)
        except ValueError:
            return self.send(400, '{"detail": "Enter a valid date/time."}')
        count = max(0, last - first)
        offset = 0
        if "cursor" in query:
            offset = json.loads(base64.urlsafe_b64decode(query["cursor"]))["o"]
        size = config.get("page_size", 25)
        page = frames[first + offset:first + min(count, offset + size)]
        time.sleep(config.get("page_delay", 0))
        state.pages += 1
        next_url = None
        if offset + size < count:
            rest = dict(query)
            rest["cursor"] = base64.urlsafe_b64encode(
                json.dumps({"o": offset + size, "s": os.urandom(4).hex()}).encode()).decode()
            host = "http://127.0.0.1:%d" % self.server.server_port
            next_url = host + url.path + "?" + urllib.parse.urlencode(sorted(rest.items()))
        if config.get("bare_array"):
            headers = {"Link": '<%s>; rel="next"' % next_url} if next_url else {}
            return self.send(200, json.dumps(page), headers)
        return self.send(200, json.dumps({"next": next_url, "previous": None, "results": page}))

    def do_POST(self):
        state = self.server.state
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length).decode()
        fields = dict(urllib.parse.parse_qsl(body, keep_blank_values=True))
        status = state.sids_answers.pop(0) if state.sids_answers else 201
        self.record({"form": fields, "body": body, "status": status})
        if status == 201:
            return self.send(201, json.dumps(fields))
        headers = {"Retry-After": "1"} if status == 429 else {}
        return self.send(status, json.dumps({"detail": "answer %d" % status}), headers)


def main():
    port, config_path, log_path, ready = sys.argv[1:5]
    with open(config_path) as f:
        config = json.load(f)
    server = ThreadingHTTPServer(("127.0.0.1", int(port)), Handler)
    server.state = State(config)
    server.log = log_path
    server.connections = 0
    open(ready, "w").close()
    server.serve_forever()


if __name__ == "__main__":
    main()
