#!/usr/bin/env python3
"""A scripted POP3 server for fault tests.

Usage: fakepop3.py SCRIPT.json TRANSCRIPT
Listens on 127.0.0.1 on a free port, prints the port on the first line of its output, serves
one connection after the other and exits after "lifetime" seconds. The mailbox persists across
connections; deletions take effect only at QUIT, as in POP3, and renumber the messages.

Script keys:
  user, password        the one login accepted
  messages              [{"uidl": "...", "data": "raw message, CR LF line ends"}]
  lifetime              seconds before the server exits (default 30)
  always                a fault set for every connection (a connection's own keys win)
  connections           a list of fault sets, one per connection in order (later ones: none):
    no_greeting         say nothing at all
    greeting            the greeting line instead of "+OK fake POP3 ready" (may hold any byte)
    stat_error          -ERR on STAT
    uidl_error          -ERR on UIDL
    extra_uidl_lines    lines added to the UIDL listing
    retr_error          message numbers whose RETR answers -ERR
    retr_error_except   UIDLs of the only messages RETR gives; every other RETR answers -ERR
    retr_error_text     the line of that answer (default "-ERR no such message"; may hold any byte)
    drop_in_retr        message number: send half of it, then close the connection
    drop_on_retr_of     UIDLs whose RETR closes the connection instead of answering
    drop_after_retr     close the connection right after each whole answer to RETR
    dribble_in_retr     message number: send its answer one byte every dribble_delay seconds
    dribble_delay       seconds between the bytes (default 0.05)
    dribble_on          a command name or a whole command line: its answer one byte every
                        dribble_delay seconds
    endless_retr        message number: answer "+OK" and then lines without end
    drop_on             a command name or a whole command line: close the connection instead of
                        answering it (nothing marked is removed)
    silent_on           a command name or a whole command line: from it on, answer nothing
    dele_refuse         {"number": times}: refuse DELE of that number so many times
    quit_error          answer -ERR to QUIT and commit nothing
    fresh_mails         add this many messages to the mailbox as the connection opens, under UIDLs
                        never listed before ("fresh<connection>-<n>"): a mailbox that never runs dry
    fresh_data          their raw message (default: a short mail with the subject "fresh")
The transcript gets one line per event: "<connection> <command line>", "<connection> CONNECT",
"<connection> CLOSED", "<connection> DELETED <uidl> ..." when a QUIT removes messages.
"""
import json
import signal
import socket
import sys
import time


def main():
    script = json.load(open(sys.argv[1], encoding="utf-8"))
    transcript = open(sys.argv[2], "a", encoding="utf-8", buffering=1)
    lifetime = int(script.get("lifetime", 30))
    signal.signal(signal.SIGALRM, lambda *_: sys.exit(0))
    signal.alarm(lifetime)

    messages = [dict(m) for m in script.get("messages", [])]
    connections = script.get("connections", [])
    user = script.get("user", "shop")
    password = script.get("password", "secret")

    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(8)
    print(server.getsockname()[1], flush=True)

    index = 0
    while True:
        conn, _ = server.accept()
        faults = dict(script.get("always", {}))
        faults.update(connections[index] if index < len(connections) else {})
        transcript.write(f"{index} CONNECT\n")
        for n in range(1, int(faults.get("fresh_mails", 0)) + 1):
            data = faults.get("fresh_data", "Subject: fresh\r\n\r\nfresh\r\n")
            messages.append({"uidl": f"fresh{index}-{n}", "data": data})
        try:
            serve(conn, index, faults, messages, user, password, transcript)
        except (ConnectionError, OSError):
            pass
        finally:
            transcript.write(f"{index} CLOSED\n")
            try:
                conn.close()
            except OSError:
                pass
        index += 1


def serve(conn, index, faults, messages, user, password, transcript):
    if faults.get("no_greeting"):
        while conn.recv(4096):
            pass
        return
    plain = lambda text: conn.sendall(text.encode("latin-1") if isinstance(text, str) else text)
    send = plain
    send(faults.get("greeting", "+OK fake POP3 ready") + "\r\n")
    buffer = b""
    given_user = None
    logged_in = False
    marked = set()
    refusals = {int(k): int(v) for k, v in faults.get("dele_refuse", {}).items()}
    retr_errors = set(faults.get("retr_error", []))
    served = set(faults["retr_error_except"]) if "retr_error_except" in faults else None
    undeliverable = set(faults.get("drop_on_retr_of", []))
    delay = float(faults.get("dribble_delay", 0.05))
    silent = False
    while True:
        while b"\r\n" not in buffer:
            data = conn.recv(65536)
            if not data:
                return
            buffer += data
        raw, buffer = buffer.split(b"\r\n", 1)
        line = raw.decode("latin-1")
        transcript.write(f"{index} {line}\n")
        words = line.split(" ")
        command = words[0].upper()
        if silent or faults.get("silent_on") in (command, line):
            silent = True
            continue
        if faults.get("drop_on") in (command, line):
            conn.shutdown(socket.SHUT_RDWR)
            return
        arg = words[1] if len(words) > 1 else ""
        send = dribbling(conn, delay) if faults.get("dribble_on") in (command, line) else plain
        if command == "CAPA":
            send("+OK\r\nUSER\r\nUIDL\r\n.\r\n")
        elif command == "USER":
            given_user = arg
            send("+OK\r\n")
        elif command == "PASS":
            if given_user == user and line[5:] == password:
                logged_in = True
                send("+OK logged in\r\n")
            else:
                send("-ERR [AUTH] Authentication failed.\r\n")
        elif command == "QUIT":
            if faults.get("quit_error"):
                send("-ERR cannot commit\r\n")
                return
            gone = [messages[n - 1]["uidl"] for n in sorted(marked)]
            for n in sorted(marked, reverse=True):
                del messages[n - 1]
            if gone:
                transcript.write(f"{index} DELETED {' '.join(gone)}\n")
            send("+OK bye\r\n")
            return
        elif not logged_in:
            send("-ERR not logged in\r\n")
        elif command == "STAT":
            if faults.get("stat_error"):
                send("-ERR no stat\r\n")
            else:
                size = sum(len(m["data"]) for m in messages)
                send(f"+OK {len(messages)} {size}\r\n")
        elif command == "UIDL":
            if faults.get("uidl_error"):
                send("-ERR no UIDL here\r\n")
                continue
            out = ["+OK\r\n"]
            out += [f"{n} {m['uidl']}\r\n" for n, m in enumerate(messages, 1)]
            out += [extra + "\r\n" for extra in faults.get("extra_uidl_lines", [])]
            send("".join(out) + ".\r\n")
        elif command == "RETR":
            n = int(arg) if arg.isdigit() else 0
            if (n < 1 or n > len(messages) or n in retr_errors
                    or (served is not None and messages[n - 1]["uidl"] not in served)):
                send(faults.get("retr_error_text", "-ERR no such message") + "\r\n")
                continue
            if messages[n - 1]["uidl"] in undeliverable:
                conn.shutdown(socket.SHUT_RDWR)
                return
            if faults.get("endless_retr") == n:
                send("+OK\r\n")
                chunk = (b"x" * 998 + b"\r\n") * 64
                while True:
                    send(chunk)
            data = messages[n - 1]["data"].encode("latin-1")
            lines = data.split(b"\r\n")
            if lines and lines[-1] == b"":
                lines.pop()
            body = b"".join((b"." + l if l.startswith(b".") else l) + b"\r\n" for l in lines)
            payload = b"+OK %d octets\r\n" % len(data) + body + b".\r\n"
            if faults.get("drop_in_retr") == n:
                send(payload[: len(payload) // 2])
                conn.shutdown(socket.SHUT_RDWR)
                return
            if faults.get("dribble_in_retr") == n:
                dribbling(conn, delay)(payload)
                continue
            send(payload)
            if faults.get("drop_after_retr"):
                conn.shutdown(socket.SHUT_RDWR)
                return
        elif command == "DELE":
            n = int(arg) if arg.isdigit() else 0
            if refusals.get(n, 0) > 0:
                refusals[n] -= 1
                send("-ERR try again\r\n")
            elif 1 <= n <= len(messages) and n not in marked:
                marked.add(n)
                send("+OK marked\r\n")
            else:
                send("-ERR no such message\r\n")
        elif command == "NOOP":
            send("+OK\r\n")
        else:
            send("-ERR unknown command\r\n")


def dribbling(conn, delay):
    """A sender that gives its text one byte every delay seconds."""
    def send(text):
        data = text.encode("latin-1") if isinstance(text, str) else text
        for i in range(len(data)):
            conn.sendall(data[i : i + 1])
            time.sleep(delay)
    return send


if __name__ == "__main__":
    main()
