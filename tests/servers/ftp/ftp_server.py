#!/usr/bin/python3
"""FTP test server on 127.0.0.1: one user, a root folder, a passive port range and a command log.

Prints "PORT <n>" on its first line once it listens, then serves until it is killed.
The command log gets every command line the client sent, one per line, PASS masked.
--drop-after N closes the control and data connections of a STOR once it has received N bytes.
--list-bytes N answers LIST with N bytes of listing lines, sent as fast as the client takes them.
--list-dribble-ms MS answers LIST with one line every MS milliseconds (--list-lines of them).
--list-dribble-bytes with --list-dribble-ms: one byte every MS milliseconds instead of a line.
--refuse-rnto answers RNTO with a 550 reply that holds control characters (ESC, BEL, NUL).
--silent-on CMD logs that command and then never answers it (a server that hangs).
"""

import argparse
import ctypes
import os
import signal
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer


def die_with_parent():
    try:
        libc = ctypes.CDLL("libc.so.6", use_errno=True)
        libc.prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    except OSError:
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--passive-from", type=int, default=0)
    parser.add_argument("--passive-count", type=int, default=32)
    parser.add_argument("--drop-after", type=int, default=-1)
    parser.add_argument("--list-bytes", type=int, default=-1)
    parser.add_argument("--list-dribble-ms", type=int, default=-1)
    parser.add_argument("--list-lines", type=int, default=30)
    parser.add_argument("--list-dribble-bytes", action="store_true")
    parser.add_argument("--refuse-rnto", action="store_true")
    parser.add_argument("--silent-on", default="")
    args = parser.parse_args()

    die_with_parent()
    log = open(args.log, "a", encoding="utf-8", buffering=1)

    class LoggingDtp(DTPHandler):
        def handle_read(self):
            DTPHandler.handle_read(self)
            if args.drop_after >= 0 and self.tot_bytes_received >= args.drop_after:
                log.write("DROP\n")
                cmd = self.cmd_channel
                self.close()
                cmd.close()

        handle_read_event = handle_read

    line = b"-rw-r--r--   1 owner group        1234 Mar 01 09:05 " + b"x" * 40 + b"\r\n"

    class JunkListing(object):
        """A producer of listing lines: many at once, or one per pause."""

        def __init__(self):
            self.sent = 0
            self.lines = 0

        def more(self):
            if args.list_dribble_ms >= 0:
                if self.lines >= args.list_lines:
                    return b""
                time.sleep(args.list_dribble_ms / 1000.0)
                if args.list_dribble_bytes:
                    self.sent += 1
                    if self.sent % len(line) == 0:
                        self.lines += 1
                    return line[(self.sent - 1) % len(line):][:1]
                self.lines += 1
                return line
            if self.sent >= args.list_bytes:
                return b""
            chunk = line * 1024
            chunk = chunk[:args.list_bytes - self.sent]
            self.sent += len(chunk)
            return chunk

    class LoggingHandler(FTPHandler):
        dtp_handler = LoggingDtp

        def ftp_LIST(self, path):
            if args.list_bytes < 0 and args.list_dribble_ms < 0:
                return FTPHandler.ftp_LIST(self, path)
            self.push_dtp_data(JunkListing(), isproducer=True, cmd="LIST")
            return path

        def ftp_RNTO(self, path):
            if not args.refuse_rnto:
                return FTPHandler.ftp_RNTO(self, path)
            self._rnfr = None
            self.respond("550 Denied \x1b[2J\x07 by\x00 policy.")

        def pre_process_command(self, line, cmd, arg):
            if cmd == "PASS":
                log.write("PASS ******\n")
            else:
                log.write(line + "\n")
            if args.silent_on and cmd == args.silent_on.upper():
                return
            return FTPHandler.pre_process_command(self, line, cmd, arg)

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")
    LoggingHandler.authorizer = authorizer
    LoggingHandler.use_gmt_times = False
    LoggingHandler.auth_failed_timeout = 0.05
    if args.passive_from > 0:
        LoggingHandler.passive_ports = range(args.passive_from, args.passive_from + args.passive_count)

    server = FTPServer(("127.0.0.1", 0), LoggingHandler)
    port = server.socket.getsockname()[1]
    sys.stdout.write("PORT %d\n" % port)
    sys.stdout.flush()
    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    server.serve_forever(handle_exit=False)


if __name__ == "__main__":
    main()
