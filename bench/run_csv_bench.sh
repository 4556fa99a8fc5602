#!/bin/sh
# Loads the three 50 MB CSVs of bench_csv (orders of few distinct cells, an order export of mostly
# unique cells, and a stock list whose every cell is met once) with the reader and with libcsv
# into QString cells, each load in a process of its own, and prints the ratios; then the reader alone, the bare read and read + decode, and Python's
# csv module on the same files.
#
#   bench/run_csv_bench.sh [BUILD_DIR] [ROUNDS]   (default: build/release, 5 rounds;
#                                                  bench_csv must be built there)
#
# A load is timed as the first of its process ("first"), after a load by the reader or by
# libcsv whose table is freed before it ("after_reader", "after_libcsv"), as the second, third
# and fifth load of a process that loaded and freed the same file before with the same side
# ("load2", "load3", "load5"), and as the mean of five passes that each load and free a table
# after a first such pass ("passes", the free included): the heap a load finds, and what the allocator handed back of it
# when the earlier tables were freed, weigh on its time. Each round runs every case of both sides, the order of the sides swapped
# from round to round; a ratio is the median of the rounds' own ratios, so that the machine's
# other work, which drifts over a run, weighs on both sides alike. minflt is the minor page
# faults of one load.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build/release}
rounds=${2:-5}
bench="$build/bin/bench_csv"
[ -x "$bench" ] || { echo "no $bench: build the bench_csv target first" >&2; exit 1; }

folder=$(mktemp -d)
results=$(mktemp -d)
trap 'rm -rf "$folder" "$results"' EXIT
trap 'exit 130' INT TERM

"$bench" --make-files="$folder"
sides="BM_LoadFromFile BM_Libcsv"
warms="first after_reader after_libcsv load2 load3 load5 passes"
if ! CSV_BENCH_DIR="$folder" "$bench" --benchmark_list_tests | grep -q '^BM_Libcsv/'; then
    sides="BM_LoadFromFile"
    warms="first after_reader load2 load3 load5 passes"
fi
round=1
while [ "$round" -le "$rounds" ]; do
    order=$sides
    [ $((round % 2)) = 0 ] && order=$(echo "$sides" | tr ' ' '\n' | sort -r | tr '\n' ' ')
    for input in repeated unique distinct; do
        for warm in $warms; do
            for side in $order; do
                CSV_BENCH_DIR="$folder" "$bench" --benchmark_filter="^$side/$input/$warm/" \
                    --benchmark_format=json --benchmark_out="$results/$round-$side-$input-$warm.json" \
                    --benchmark_out_format=json >/dev/null
            done
        done
    done
    round=$((round + 1))
done
CSV_BENCH_DIR="$folder" "$bench" --benchmark_filter='^BM_(ReadData|ReadFile|ReadAndDecode)/' \
    --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_format=json --benchmark_out="$results/alone.json" --benchmark_out_format=json >/dev/null
python_repeated=$(python3 "$here/bench_csv_python.py" "$folder/repeated.csv" 3)
python_unique=$(python3 "$here/bench_csv_python.py" "$folder/unique.csv" 3)
python_distinct=$(python3 "$here/bench_csv_python.py" "$folder/distinct.csv" 3)

python3 - "$results" "$rounds" "$python_repeated" "$python_unique" "$python_distinct" "$(wc -c <"$folder/unique.csv")" <<'PY'
import glob, json, os, statistics, sys
results, rounds = sys.argv[1], int(sys.argv[2])
python_ms = {name: float(sys.argv[3 + i].split()[1]) for i, name in enumerate(("repeated", "unique", "distinct"))}
mb = int(sys.argv[6]) / 1e6
loads = {}  # (round, side, input, warm) -> (ms, minflt)
for path in glob.glob(results + "/*-*-*-*.json"):
    round_, side, input_, warm = os.path.basename(path)[:-5].split("-")
    for b in json.load(open(path))["benchmarks"]:
        loads[(int(round_), side, input_, warm)] = (b["real_time"], b.get("minflt", 0.0))
alone = {"/".join(b["run_name"].split("/")[:2]): b["real_time"] for b in json.load(open(results + "/alone.json"))["benchmarks"]
         if b.get("aggregate_name") == "median"}
have_libcsv = any(k[1] == "BM_Libcsv" for k in loads)
med = lambda xs: statistics.median(xs) if xs else float("nan")
print("%d rounds, each case in its own process (medians; minflt = minor page faults per load;"
      " passes: per pass of load + free)" % rounds)
for input_ in ("repeated", "unique", "distinct"):
    print("\n%s cells, %.0f MB:" % (input_, mb))
    for warm in ("first", "after_reader", "after_libcsv", "load2", "load3", "load5", "passes"):
        reader = [loads[k] for k in loads if k[1:] == ("BM_LoadFromFile", input_, warm)]
        if not reader:
            continue
        line = "  %-13s reader %6.0f ms (%6.0f minflt)" % (warm, med([r[0] for r in reader]), med([r[1] for r in reader]))
        if have_libcsv:
            libcsv = [loads[k] for k in loads if k[1:] == ("BM_Libcsv", input_, warm)]
            ratios = sorted(loads[(r, "BM_Libcsv", input_, warm)][0] / loads[(r, "BM_LoadFromFile", input_, warm)][0]
                            for r in range(1, rounds + 1)
                            if (r, "BM_Libcsv", input_, warm) in loads and (r, "BM_LoadFromFile", input_, warm) in loads)
            line += "   libcsv %6.0f ms (%6.0f minflt)   libcsv / reader = %.2f (%.2f to %.2f; goal: at least 1)" % (
                med([r[0] for r in libcsv]), med([r[1] for r in libcsv]), med(ratios), ratios[0], ratios[-1])
        print(line)
    read, decode, reader = (alone["BM_ReadFile/" + input_], alone["BM_ReadAndDecode/" + input_],
                            alone["BM_ReadData/" + input_])
    warm = med([loads[k][0] for k in loads if k[1:] == ("BM_LoadFromFile", input_, "after_reader")])
    print("  reader alone on decoded text %.0f ms, read %.0f ms, read + decode %.0f ms, Python csv %.0f ms" %
          (reader, read, decode, python_ms[input_]))
    print("  load after a load / (read + decode) = %.2f   (goal: at most 2)" % (warm / decode))
    print("  python / load after a load          = %.2f   (goal: above 1)" % (python_ms[input_] / warm))
if not have_libcsv:
    print("\nlibcsv: not installed (libcsv-dev), not compared")
PY
