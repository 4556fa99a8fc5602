#!/usr/bin/env bash
# Starts Pelmora offscreen in a fresh home folder, waits for its window and lets it quit.
set -euo pipefail
program=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_RUNTIME_DIR=$home/run
mkdir -m 0700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen PELMORA_QUIT_WHEN_READY=1
unset FIREBIRD_LOCK
output=$(timeout 90 "$program" 2>&1) || { echo "$output"; echo "pelmora ended with an error" >&2; exit 1; }
grep -q '^Pelmora: ready$' <<<"$output" || { echo "$output"; echo "the window never became ready" >&2; exit 1; }
db=$XDG_DATA_HOME/Rondel.co.ltd/Pelmora/PELMORA.DB
[[ -s $db ]] || { echo "no database at $db" >&2; exit 1; }
echo "Pelmora started, created $db and quit."
