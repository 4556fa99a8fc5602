#!/bin/sh
# Loads the three 50 MB CSVs of bench_csv (orders of few distinct cells, an order export of mostly
# unique cells, and a stock list whose every cell is met once) with the reader and with libcsv
# into QString cells, each load in a process of its own, and prints the ratios under two heap
# policies; then the reader alone, the bare read and read + decode, and Python's csv module on the
# same files.
#
#   bench/run_csv_bench.sh [BUILD_DIR] [ROUNDS]   (default: build/release, 5 rounds;
#                                                  bench_csv must be built there)
#
# A load is timed as the first of its process ("first"), after a load by the reader or by
# libcsv whose table is freed before it ("after_reader", "after_libcsv"), as the second, third
# and fifth load of a process that loaded and freed the same file before with the same side
# ("load2", "load3", "load5"), and as the mean of five passes that each load and free a table
# after a first such pass ("passes", the free included): the heap a load finds, and what the
# allocator handed back of it when the earlier tables were freed, weigh on its time.
#
# Every case runs under two heap policies, the same for both sides:
#   same     glibc never trims its heap and maps apart only blocks from 32 MiB on
#            (GLIBC_TUNABLES=$same_heap below), so that neither side gets or loses freed memory
#            by where its blocks happen to lie;
#   default  glibc's own settings (GLIBC_TUNABLES unset).
# Each round runs every case of both sides, the order of the sides swapped from round to round; a
# ratio is the median of the rounds' own ratios, so that the machine's other work, which drifts
# over a run, weighs on both sides alike. minflt is the minor page faults of one load.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build/release}
rounds=${2:-5}
bench="$build/bin/bench_csv"
[ -x "$bench" ] || { echo "no $bench: build the bench_csv target first" >&2; exit 1; }
same_heap="glibc.malloc.trim_threshold=1099511627776:glibc.malloc.mmap_threshold=33554432"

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

# One case in a process of its own: policy side input warm round.
run_case() {
    policy_env="-u GLIBC_TUNABLES"
    [ "$1" = same ] && policy_env="GLIBC_TUNABLES=$same_heap"
    # shellcheck disable=SC2086 # policy_env is one or two words
    env $policy_env CSV_BENCH_DIR="$folder" "$bench" --benchmark_filter="^$2/$3/$4/" --benchmark_format=json \
        --benchmark_out="$results/$1-$5-$2-$3-$4.json" --benchmark_out_format=json >/dev/null
}

round=1
while [ "$round" -le "$rounds" ]; do
    order=$sides
    [ $((round % 2)) = 0 ] && order=$(echo "$sides" | tr ' ' '\n' | sort -r | tr '\n' ' ')
    for policy in same default; do
        for input in repeated unique distinct; do
            for warm in $warms; do
                for side in $order; do
                    run_case "$policy" "$side" "$input" "$warm" "$round"
                done
            done
        done
    done
    round=$((round + 1))
done
env -u GLIBC_TUNABLES CSV_BENCH_DIR="$folder" "$bench" --benchmark_filter='^BM_(ReadData|ReadFile|ReadAndDecode)/' \
    --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_format=json --benchmark_out="$results/alone.json" --benchmark_out_format=json >/dev/null
python_repeated=$(python3 "$here/bench_csv_python.py" "$folder/repeated.csv" 3)
python_unique=$(python3 "$here/bench_csv_python.py" "$folder/unique.csv" 3)
python_distinct=$(python3 "$here/bench_csv_python.py" "$folder/distinct.csv" 3)

python3 - "$results" "$rounds" "$python_repeated" "$python_unique" "$python_distinct" "$(wc -c <"$folder/unique.csv")" "$same_heap" <<'PY'
import glob, json, os, statistics, sys
results, rounds = sys.argv[1], int(sys.argv[2])
python_ms = {name: float(sys.argv[3 + i].split()[1]) for i, name in enumerate(("repeated", "unique", "distinct"))}
mb = int(sys.argv[6]) / 1e6
same_heap = sys.argv[7]
loads = {}  # (policy, round, side, input, warm) -> (ms, minflt)
for path in glob.glob(results + "/*-*-*-*-*.json"):
    policy, round_, side, input_, warm = os.path.basename(path)[:-5].split("-")
    for b in json.load(open(path))["benchmarks"]:
        loads[(policy, int(round_), side, input_, warm)] = (b["real_time"], b.get("minflt", 0.0))
alone = {"/".join(b["run_name"].split("/")[:2]): b["real_time"] for b in json.load(open(results + "/alone.json"))["benchmarks"]
         if b.get("aggregate_name") == "median"}
have_libcsv = any(k[2] == "BM_Libcsv" for k in loads)
med = lambda xs: statistics.median(xs) if xs else float("nan")
# The loads the reader is to take at most libcsv's time on, with no more page faults, when both
# run under the same heap policy; a few faults either way (the stack, a page of the counters) are
# noise.
goal_warms = ("first", "load3", "load5")
fault_noise = 16
print("%d rounds, each case in its own process (medians; minflt = minor page faults per load;"
      " passes: per pass of load + free)" % rounds)
for policy, title in (("same", "same heap policy for both (GLIBC_TUNABLES=%s)" % same_heap),
                      ("default", "default heap policy (GLIBC_TUNABLES unset)")):
    print("\n== %s" % title)
    for input_ in ("repeated", "unique", "distinct"):
        print("%s cells, %.0f MB:" % (input_, mb))
        for warm in ("first", "after_reader", "after_libcsv", "load2", "load3", "load5", "passes"):
            reader = [loads[k] for k in loads if k[0] == policy and k[2:] == ("BM_LoadFromFile", input_, warm)]
            if not reader:
                continue
            reader_ms, reader_flt = med([r[0] for r in reader]), med([r[1] for r in reader])
            line = "  %-13s reader %6.0f ms (%6.0f minflt)" % (warm, reader_ms, reader_flt)
            if have_libcsv:
                libcsv = [loads[k] for k in loads if k[0] == policy and k[2:] == ("BM_Libcsv", input_, warm)]
                libcsv_flt = med([r[1] for r in libcsv])
                ratios = sorted(loads[(policy, r, "BM_Libcsv", input_, warm)][0] /
                                loads[(policy, r, "BM_LoadFromFile", input_, warm)][0]
                                for r in range(1, rounds + 1)
                                if (policy, r, "BM_Libcsv", input_, warm) in loads
                                and (policy, r, "BM_LoadFromFile", input_, warm) in loads)
                line += "   libcsv %6.0f ms (%6.0f minflt)   libcsv / reader = %.2f (%.2f to %.2f)" % (
                    med([r[0] for r in libcsv]), libcsv_flt, med(ratios), ratios[0], ratios[-1])
                if policy == "same" and warm in goal_warms:
                    met = med(ratios) >= 1 and reader_flt <= libcsv_flt + fault_noise
                    line += "   goal (ratio at least 1, minflt at most libcsv's): %s" % ("met" if met else "NOT MET")
            print(line)
for input_ in ("repeated", "unique", "distinct"):
    read, decode, reader = (alone["BM_ReadFile/" + input_], alone["BM_ReadAndDecode/" + input_],
                            alone["BM_ReadData/" + input_])
    warm = med([loads[k][0] for k in loads if k[0] == "default" and k[2:] == ("BM_LoadFromFile", input_, "after_reader")])
    print("\n%s, default heap policy: reader alone on decoded text %.0f ms, read %.0f ms, read + decode %.0f ms,"
          " Python csv %.0f ms" % (input_, reader, read, decode, python_ms[input_]))
    print("  load after a load / (read + decode) = %.2f   (goal: at most 2)" % (warm / decode))
    print("  python / load after a load          = %.2f   (goal: above 1)" % (python_ms[input_] / warm))
if not have_libcsv:
    print("\nlibcsv: not installed (libcsv-dev), not compared")
PY
