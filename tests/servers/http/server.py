#!/usr/bin/env python3
"""Scripted HTTP fixture server for tests; listens on 127.0.0.1 only.

Usage: server.py --root DIR --script FILE --log FILE --port-file FILE

The script is JSON: {"routes": {"<raw path>": [answer, answer, ...]}}. A key ending in "*"
matches every path starting with the text before it. The answers of a route are used in turn;
the last one is repeated. An answer may hold:
  "status":       the status code (200)
  "file":         a file under --root whose UTF-8 text is the body
  "body":         the body text itself ("" for an empty body)
  "encoding":     Python codec the text is sent in ("utf-8")
  "content_type": the Content-Type header ("text/html"; "" sends none)
  "headers":      further headers, {"Location": "/x"}
  "set_cookie":   a Set-Cookie header value
  "delay_ms":     wait before answering
  "reason":       the reason phrase of the status line (the standard one by default)
  "stream_bytes": a body of this many bytes ("x"), sent in 64 KiB pieces; without a
                  Content-Length (the connection closes at its end) unless "stream_length" is true
  "dribble_ms":   the body is sent one byte at a time with this pause before each
Paths without a route answer 404. Every request is logged to --log as one JSON line:
{"method", "path", "headers": {name: value}, "cookie"} before it is answered.
"""

import argparse
import ctypes
import json
import os
import signal
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class State:
    def __init__(self, root, script, log):
        self.root = root
        self.routes = script.get("routes", {})
        self.log = log
        self.counts = {}
        self.lock = threading.Lock()

    def answer_for(self, path):
        key = None
        if path in self.routes:
            key = path
        else:
            for candidate in self.routes:
                if candidate.endswith("*") and path.startswith(candidate[:-1]):
                    key = candidate
                    break
        if key is None:
            return None
        with self.lock:
            index = self.counts.get(key, 0)
            self.counts[key] = index + 1
        answers = self.routes[key]
        if isinstance(answers, dict):
            return answers
        return answers[min(index, len(answers) - 1)]

    def write_log(self, entry):
        with self.lock:
            with open(self.log, "a", encoding="utf-8") as f:
                f.write(json.dumps(entry, ensure_ascii=False) + "\n")


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):
        pass

    def do_GET(self):
        state = self.server.state
        state.write_log({
            "method": self.command,
            "path": self.path,
            "headers": {k: v for k, v in self.headers.items()},
            "cookie": self.headers.get("Cookie", ""),
        })
        answer = state.answer_for(self.path.split("?", 1)[0])
        if answer is None:
            answer = {"status": 404, "body": "not found"}
        delay = answer.get("delay_ms", 0)
        if delay:
            time.sleep(delay / 1000.0)
        if "stream_bytes" in answer:
            self.send_stream(answer)
            return
        if "file" in answer:
            with open(os.path.join(state.root, answer["file"]), encoding="utf-8") as f:
                text = f.read()
        else:
            text = answer.get("body", "")
        body = text.encode(answer.get("encoding", "utf-8"))
        self.send_response(answer.get("status", 200), answer.get("reason"))
        content_type = answer.get("content_type", "text/html")
        if content_type:
            self.send_header("Content-Type", content_type)
        if "set_cookie" in answer:
            self.send_header("Set-Cookie", answer["set_cookie"])
        for name, value in answer.get("headers", {}).items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        pause = answer.get("dribble_ms", 0)
        if not pause:
            self.wfile.write(body)
            return
        try:
            for i in range(len(body)):
                time.sleep(pause / 1000.0)
                self.wfile.write(body[i:i + 1])
                self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True

    def send_stream(self, answer):
        total = answer["stream_bytes"]
        self.send_response(answer.get("status", 200))
        self.send_header("Content-Type", answer.get("content_type", "text/html"))
        if answer.get("stream_length", False):
            self.send_header("Content-Length", str(total))
        else:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        piece = b"x" * 65536
        sent = 0
        try:
            while sent < total:
                chunk = piece[:total - sent]
                self.wfile.write(chunk)
                sent += len(chunk)
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True


def die_with_parent():
    """The server ends with the test that started it, also when the test crashes."""
    try:
        libc = ctypes.CDLL("libc.so.6", use_errno=True)
        libc.prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    except OSError:
        pass


def main():
    die_with_parent()
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--script", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--port-file", required=True)
    args = parser.parse_args()
    with open(args.script, encoding="utf-8") as f:
        script = json.load(f)
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.state = State(args.root, script, args.log)
    temp = args.port_file + ".tmp"
    with open(temp, "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(temp, args.port_file)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
