#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that both programs reach the desktop: the
# programs, their valid desktop entries (naming their icons), the icons in the hicolor theme, the help
# pages with the product and version pages.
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
  need "share/$p/help/product.html"
  need "share/$p/help/version.html"
  # No error, warning or hint (one main category, and so on).
  report=$(desktop-file-validate "$prefix/share/applications/rondel-$p.desktop" 2>&1) || true
  [[ -z "$report" ]] || { echo "$report"; fail=1; }
  grep -qx "Icon=$p" "$prefix/share/applications/rondel-$p.desktop" || { echo "rondel-$p.desktop names no icon $p"; fail=1; }
  grep -qx "Type=Application" "$prefix/share/applications/rondel-$p.desktop" || { echo "rondel-$p.desktop is no application"; fail=1; }
done
need bin/vestrel
exit $fail
