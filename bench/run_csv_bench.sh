#!/bin/sh
# Loads the same 50 MB order CSV with bench_csv (the reader, and libcsv where it is installed) and
# with Python's csv module in one run, and prints the ratios.
#
#   bench/run_csv_bench.sh [--busy] [BUILD_DIR]   (default: build/release; bench_csv must be built there)
#
# --busy runs one allocating Python loop per core beside the benchmarks, as on a busy machine.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
busy=0
if [ "${1:-}" = "--busy" ]; then
    busy=1
    shift
fi
build=${1:-build/release}
bench="$build/bin/bench_csv"
[ -x "$bench" ] || { echo "no $bench: build the bench_csv target first" >&2; exit 1; }

file=$(mktemp)
results="$file.json"
loops=""
cleanup() {
    for pid in $loops; do kill "$pid" 2>/dev/null || true; done
    rm -f "$file" "$results"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

"$bench" --make-file="$file"
if [ "$busy" = 1 ]; then
    for _ in $(seq "$(nproc)"); do
        python3 -c 'while True: [bytearray(n) for n in range(1, 64000, 97)]' &
        loops="$loops $!"
    done
    echo "busy: $(nproc) allocating loops beside the benchmarks"
fi
# Medians of five runs each: the machine's other work makes single runs jitter.
CSV_BENCH_FILE="$file" "$bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_format=json --benchmark_out="$results" --benchmark_out_format=json >/dev/null
python_line=$(python3 "$here/bench_csv_python.py" "$file" 3)

python3 - "$results" "$python_line" "$(wc -c <"$file")" <<'PY'
import json, sys
runs = {b["run_name"].split("/")[0]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]
        if b.get("aggregate_name") == "median"}
python_ms = float(sys.argv[2].split()[1])
mb = int(sys.argv[3]) / 1e6
load, reader, read, decode = runs["BM_LoadFromFile"], runs["BM_ReadData"], runs["BM_ReadFile"], runs["BM_ReadAndDecode"]
libcsv = runs.get("BM_Libcsv")
print("%.0f MB (medians): load %.0f ms (%.1f MB/s), reader alone %.0f ms, read %.0f ms, read + decode %.0f ms, "
      "Python csv %.0f ms (%.1f MB/s)" % (mb, load, mb / load * 1000, reader, read, decode, python_ms, mb / python_ms * 1000)
      + (", libcsv into QString cells %.0f ms (%.1f MB/s)" % (libcsv, mb / libcsv * 1000) if libcsv else ""))
print("load / (read + decode) = %.2f   (goal: at most 2)" % (load / decode))
print("python / load          = %.2f   (goal: above 1)" % (python_ms / load))
if libcsv:
    print("libcsv / load          = %.2f   (goal: above 1)" % (libcsv / load))
else:
    print("libcsv                 : not installed (libcsv-dev), not compared")
PY
