#!/usr/bin/env bash
# Renders the PNG sizes of the hicolor icon theme from vorneth.svg. The PNGs
# are committed, so building needs neither this script nor rsvg-convert
# (Debian librsvg2-bin); run it again after changing the drawing.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" vorneth.svg --output "png/vorneth-$size.png"
done
