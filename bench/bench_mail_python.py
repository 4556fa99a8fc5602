#!/usr/bin/env python3
"""Times Python's standard email package on a folder of saved mails, for comparison with
bench_mail's BM_ParseFolder: every *.eml file is read and parsed, its headers decoded, its parts
walked, its text parts decoded to str and its attachment names read.

    bench_mail_python.py FOLDER [ROUNDS]

Prints one line: "python_email_ms <best milliseconds per pass over the folder> files <count>".
"""

import email
import email.policy
import os
import sys
import time


def parse_folder(paths):
    lines = 0
    for path in paths:
        with open(path, "rb") as f:
            message = email.message_from_binary_file(f, policy=email.policy.default)
        for name, value in message.items():   # decoded header values
            str(value)
        for part in message.walk():
            if part.is_multipart():
                continue
            filename = part.get_filename()
            if filename is None and part.get_content_maintype() == "text":
                try:
                    lines += len(part.get_content().splitlines())
                except (LookupError, UnicodeError):
                    pass
    return lines


def main():
    folder = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    paths = sorted(os.path.join(folder, n) for n in os.listdir(folder) if n.lower().endswith(".eml"))
    best = None
    for _ in range(rounds):
        start = time.perf_counter()
        parse_folder(paths)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    print("python_email_ms %.1f files %d" % (best * 1000.0, len(paths)))


if __name__ == "__main__":
    main()
