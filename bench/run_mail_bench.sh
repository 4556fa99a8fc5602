#!/bin/sh
# Parses the same folder of 5,000 saved order mails with bench_mail and with Python's email
# package, and prints the ratios.
#
#   bench/run_mail_bench.sh [BUILD_DIR]     (default: build/release; bench_mail must be built there)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build/release}
bench="$build/bin/bench_mail"
[ -x "$bench" ] || { echo "no $bench: build the bench_mail target first" >&2; exit 1; }

folder=$(mktemp -d)
results="$folder.json"
trap 'rm -rf "$folder" "$results"' EXIT INT TERM

"$bench" --make-folder="$folder"
# Medians of five runs each: the machine's other work makes single runs jitter.
MAIL_BENCH_DIR="$folder" "$bench" --benchmark_filter='BM_(ReadFiles|ParseFolder|HeaderMaps)/' \
    --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_format=json --benchmark_out="$results" --benchmark_out_format=json >/dev/null
python_line=$(python3 "$here/bench_mail_python.py" "$folder" 3)

python3 - "$results" "$python_line" <<'PY'
import json, sys
runs = {b["run_name"].split("/")[0]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]
        if b.get("aggregate_name") == "median"}
python_ms = float(sys.argv[2].split()[1])
read, parse, headers = runs["BM_ReadFiles"], runs["BM_ParseFolder"], runs["BM_HeaderMaps"]
print("5000 mails (medians): read %.1f ms, parse %.1f ms (header maps %.1f ms), Python email %.1f ms" %
      (read, parse, headers, python_ms))
print("parse / read  = %.2f   (goal: at most 1.5)" % (parse / read))
print("python / parse = %.1f  (goal: at least 5)" % (python_ms / parse))
PY
