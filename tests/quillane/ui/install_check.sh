#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that both programs reach the desktop: the
# programs, their desktop entries (naming their icons), the icons in the hicolor theme, the help pages.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
fail=0
need() { [[ -s "$prefix/$1" ]] || { echo "missing: $1"; fail=1; }; }
for p in quillane pelmora; do
  need "bin/$p"
  need "share/applications/rondel-$p.desktop"
  need "share/icons/hicolor/scalable/apps/$p.svg"
  need "share/$p/help/0.html"
  grep -qx "Icon=$p" "$prefix/share/applications/rondel-$p.desktop" || { echo "rondel-$p.desktop names no icon $p"; fail=1; }
  grep -qx "Type=Application" "$prefix/share/applications/rondel-$p.desktop" || { echo "rondel-$p.desktop is no application"; fail=1; }
done
need bin/vestrel
exit $fail
