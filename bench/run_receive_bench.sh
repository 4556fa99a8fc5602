#!/bin/sh
# Receives 1,000 order mails of about 10 KB from a private local dovecot over POP3 and POP3S with
# bench_receive's receive run and with getmail6 (Maildir, delete on), and prints mails per second.
# Needs root (dovecot's master process) and the getmail6 package.
#
#   bench/run_receive_bench.sh [BUILD_DIR]     (default: build/release; bench_receive built there)
set -eu

build=${1:-build/release}
bench="$build/bin/bench_receive"
[ -x "$bench" ] || { echo "no $bench: build the bench_receive target first" >&2; exit 1; }
command -v getmail >/dev/null || { echo "getmail is not installed (package getmail6)" >&2; exit 1; }

results=$(mktemp)
trap 'rm -f "$results"' EXIT INT TERM

"$bench" --benchmark_format=json --benchmark_out="$results" --benchmark_out_format=json >/dev/null

python3 - "$results" <<'PY'
import json, sys
rate = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("error_occurred"):
        print("%s: %s" % (b["name"], b.get("error_message")))
        continue
    name = b["name"].split("/iterations")[0]
    rate[name] = b["mails_per_s"]
    extra = ""
    if "getmail_runs" in b:
        extra = "  getmail runs %d, duplicate mails %d" % (b["getmail_runs"], b["duplicates"])
    print("%-26s %8.1f mails/s  (%.0f ms per 1000 mails)%s" % (name, b["mails_per_s"], b["real_time"], extra))
for tls in ("0", "1"):
    ours, theirs = rate.get("BM_ReceiveRun/pop3s:" + tls), rate.get("BM_Getmail/pop3s:" + tls)
    if ours and theirs:
        print("%s: receive run / getmail6 = %.2f  (goal: at least 1)" % ("POP3S" if tls == "1" else "POP3", ours / theirs))
PY
