#!/usr/bin/env bash
# Pelmora ends cleanly on SIGTERM and on SIGINT, closing its database; a second Pelmora without a
# display, started while the first holds the database, says so on standard error and exits 1.
# The waits below only guard against a hang; nothing is measured.
set -uo pipefail
program=$1
home=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null; done
  rm -rf "$home"
}
trap cleanup EXIT
export HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_RUNTIME_DIR=$home/run
mkdir -m 0700 "$XDG_RUNTIME_DIR"
unset FIREBIRD_LOCK PELMORA_QUIT_WHEN_READY PELMORA_REPORT_READY
db=$XDG_DATA_HOME/Rondel.co.ltd/Pelmora/PELMORA.DB
fail() { echo "FAIL: $*" >&2; exit 1; }

# Starts Pelmora offscreen in the background; waits until its window is ready.
start() {
  local log=$1
  QT_QPA_PLATFORM=offscreen PELMORA_REPORT_READY=1 "$program" 2>"$log" &
  started=$!
  pids+=("$started")
  for _ in $(seq 900); do
    grep -q '^Pelmora: ready$' "$log" && return 0
    kill -0 "$started" 2>/dev/null || { cat "$log"; fail "pelmora ended before it was ready"; }
    sleep 0.1
  done
  cat "$log"; fail "the window never became ready"
}

# Waits for the program to end (hang guard only); sets ended to its exit code, or "hung".
finish() {
  local pid=$1
  for _ in $(seq 600); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null
    ended=hung
    return
  fi
  wait "$pid"
  ended=$?
}

for signal in TERM INT; do
  start "$home/first.log"
  first=$started
  if [[ $signal == TERM ]]; then
    # The second start: no display at all, the database held by the first.
    second=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout -s KILL 120 "$program" 2>&1)
    code=$?
    [[ $code == 1 ]] || { echo "$second"; fail "the second Pelmora ended with $code, not 1"; }
    grep -q '起動中の別のPelmoraが使用しています' <<<"$second" || { echo "$second"; fail "the second Pelmora did not say why"; }
  fi
  kill -"$signal" "$first"
  finish "$first"
  [[ $ended == 0 ]] || { cat "$home/first.log"; fail "after SIG$signal pelmora ended with '$ended', not 0"; }
  [[ -s $db ]] || fail "no database at $db"
  # The database is closed and intact: a new start opens it and quits.
  output=$(QT_QPA_PLATFORM=offscreen PELMORA_QUIT_WHEN_READY=1 timeout -s KILL 120 "$program" 2>&1) \
    || { echo "$output"; fail "pelmora could not open the database after SIG$signal"; }
  grep -q '^Pelmora: ready$' <<<"$output" || { echo "$output"; fail "the database did not open after SIG$signal"; }
done
echo "Pelmora ended cleanly on SIGTERM and SIGINT; a second start without a display said why and exited 1."
