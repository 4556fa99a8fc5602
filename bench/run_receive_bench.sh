#!/bin/sh
# Receives 1,000 order mails of about 10 KB from a private local dovecot over POP3 and POP3S with
# bench_receive's receive run and with getmail6 (Maildir, delete on), and prints mails per second.
# Needs root (dovecot's master process) and the getmail6 package.
#
#   bench/run_receive_bench.sh [BUILD_DIR]     (default: build/release; bench_receive built there)
#
# With a second build (another checkout's bench_receive, e.g. of the main branch), it compares
# the receive run of the two instead: each side in its own process, ROUNDS rounds (default 5) in
# alternating order (A B, B A, ...), and prints each side's median time per 1,000 mails and the
# ratio. getmail is not run then.
#
#   bench/run_receive_bench.sh BUILD_DIR BASELINE_BUILD_DIR [ROUNDS]
set -eu

build=${1:-build/release}
bench="$build/bin/bench_receive"
[ -x "$bench" ] || { echo "no $bench: build the bench_receive target first" >&2; exit 1; }

results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT INT TERM

if [ $# -ge 2 ]; then
    baseline="$2/bin/bench_receive"
    [ -x "$baseline" ] || { echo "no $baseline: build the bench_receive target there first" >&2; exit 1; }
    rounds=${3:-5}
    round=1
    while [ "$round" -le "$rounds" ]; do
        if [ $((round % 2)) -eq 1 ]; then order="this baseline"; else order="baseline this"; fi
        for side in $order; do
            program=$bench
            [ "$side" = baseline ] && program=$baseline
            "$program" --benchmark_filter=BM_ReceiveRun --benchmark_format=json \
                --benchmark_out="$results/$side-$round.json" --benchmark_out_format=json >/dev/null
        done
        round=$((round + 1))
    done
    python3 - "$results" <<'PY'
import glob, json, os, statistics, sys
times = {}
for path in sorted(glob.glob(os.path.join(sys.argv[1], "*.json"))):
    side = os.path.basename(path).split("-")[0]
    for b in json.load(open(path))["benchmarks"]:
        if b.get("error_occurred"):
            print("%s %s: %s" % (side, b["name"], b.get("error_message")))
            continue
        name = b["name"].split("/iterations")[0]
        times.setdefault((name, side), []).append(b["real_time"])
for name in sorted({n for n, _ in times}):
    this, base = times.get((name, "this")), times.get((name, "baseline"))
    if not this or not base:
        continue
    t, b = statistics.median(this), statistics.median(base)
    print("%-24s this %6.0f ms  baseline %6.0f ms per 1000 mails  this/baseline %.2f  (this %s; baseline %s)"
          % (name, t, b, t / b, " ".join("%.0f" % x for x in this), " ".join("%.0f" % x for x in base)))
PY
    exit 0
fi

command -v getmail >/dev/null || { echo "getmail is not installed (package getmail6)" >&2; exit 1; }

"$bench" --benchmark_format=json --benchmark_out="$results/all.json" --benchmark_out_format=json >/dev/null

python3 - "$results/all.json" <<'PY'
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
