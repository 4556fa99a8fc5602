#!/bin/sh
# Parses the same folder of 5,000 saved order mails with bench_mail (TEMLParser, and GMime where
# it is installed) and with Python's email package, and prints the ratios.
#
#   bench/run_mail_bench.sh [BUILD_DIR] [ROUNDS]   (default: build/release, 7 rounds;
#                                                   bench_mail must be built there)
#
# Parsing is compared with the bare read both without headers and with the headers the order
# parsers read (subject and recipient); GMime, where installed, reads the same. Each round reads
# and parses the folder back to back in one process; the ratio printed is the
# median of the rounds' own ratios, so that the machine's other work, which drifts over a run,
# weighs on both sides of each ratio alike.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build/release}
rounds=${2:-7}
bench="$build/bin/bench_mail"
[ -x "$bench" ] || { echo "no $bench: build the bench_mail target first" >&2; exit 1; }

folder=$(mktemp -d)
results=$(mktemp -d)
trap 'rm -rf "$folder" "$results"' EXIT INT TERM

"$bench" --make-folder="$folder"
round=1
while [ "$round" -le "$rounds" ]; do
    MAIL_BENCH_DIR="$folder" "$bench" --benchmark_filter='BM_(ReadFiles|ParseFolder|ParseFolderWithBodyLines|ParseFolderWithSubjects|HeaderMaps|GMimeParseFolder|GMimeParseFolderWithSubjects)/' \
        --benchmark_format=json --benchmark_out="$results/$round.json" --benchmark_out_format=json >/dev/null
    round=$((round + 1))
done
python_line=$(python3 "$here/bench_mail_python.py" "$folder" 3)

python3 - "$results" "$python_line" <<'PY'
import glob, json, statistics, sys
rounds = []
for path in sorted(glob.glob(sys.argv[1] + "/*.json")):
    runs = {}
    for b in json.load(open(path))["benchmarks"]:
        name = b["run_name"].split("/")[0]
        runs[name] = b["real_time"]
        for cpu in ("user_ms", "sys_ms"):
            if cpu in b:
                runs[name + "." + cpu] = b[cpu]
    rounds.append(runs)
median = lambda key: statistics.median(r[key] for r in rounds)
ratios = sorted(r["BM_ParseFolder"] / r["BM_ReadFiles"] for r in rounds)
python_ms = float(sys.argv[2].split()[1])
parse = median("BM_ParseFolder")
print("5000 mails, %d rounds (medians): read %.1f ms, parse %.1f ms (header maps %.1f ms), Python email %.1f ms" %
      (len(rounds), median("BM_ReadFiles"), parse, median("BM_HeaderMaps"), python_ms))
print("CPU per pass (medians): read %.1f ms user + %.1f ms system, parse %.1f ms user + %.1f ms system" %
      (median("BM_ReadFiles.user_ms"), median("BM_ReadFiles.sys_ms"),
       median("BM_ParseFolder.user_ms"), median("BM_ParseFolder.sys_ms")))
def spread(numerator, denominator):
    ratios = sorted(r[numerator] / r[denominator] for r in rounds)
    return "%.2f   (median of the rounds' ratios, %.2f to %.2f)" % (statistics.median(ratios), ratios[0], ratios[-1])
print("parse / read                = " + spread("BM_ParseFolder", "BM_ReadFiles"))
print("parse with headers / read   = " + spread("BM_ParseFolderWithSubjects", "BM_ReadFiles") +
      "   goal: at most 1.5; headers: the subject and recipient the order parsers read (parse %.1f ms)" %
      median("BM_ParseFolderWithSubjects"))
print("parse with GetBodyLines / read = " + spread("BM_ParseFolderWithBodyLines", "BM_ReadFiles") +
      "   (parse %.1f ms)" % median("BM_ParseFolderWithBodyLines"))
print("python / parse = %.1f  (goal: at least 5)" % (python_ms / parse))
if all("BM_GMimeParseFolder" in r for r in rounds):
    print("GMime, one converter per Japanese charset held open for the run:")
    print("gmime / parse                            = " + spread("BM_GMimeParseFolder", "BM_ParseFolder") +
          "   (GMime %.1f ms, %.1f ms user + %.1f ms system)" % (median("BM_GMimeParseFolder"),
          median("BM_GMimeParseFolder.user_ms"), median("BM_GMimeParseFolder.sys_ms")))
    print("gmime with headers / parse with headers  = " +
          spread("BM_GMimeParseFolderWithSubjects", "BM_ParseFolderWithSubjects") +
          "   (GMime %.1f ms)" % median("BM_GMimeParseFolderWithSubjects"))
else:
    print("gmime          : not installed (libgmime-3.0-dev), not compared")
PY
