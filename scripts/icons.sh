#!/usr/bin/env bash
# Renders the program's icon, data/icons/parvonel.svg, into the PNG sizes
# kept beside it (committed, so a build needs no SVG renderer). Run it after
# changing the SVG; it needs rsvg-convert (Debian: librsvg2-bin).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../data/icons"
for size in 16 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" parvonel.svg -o "parvonel-$size.png"
done
