#!/usr/bin/env bash
# Renders the icon's PNG sizes from packaging/icons/zem.svg, for the hicolor
# theme; the PNGs are committed, so a build needs no SVG renderer.
set -euo pipefail
cd "$(dirname "$0")/.."
. .ci/packages.sh
install_missing_packages librsvg2-bin
for size in 16 22 24 32 48 64 128 256; do
  out=packaging/icons/hicolor/${size}x${size}/apps
  mkdir -p "$out"
  rsvg-convert -w "$size" -h "$size" packaging/icons/zem.svg -o "$out/zem.png"
done
