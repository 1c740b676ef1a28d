#!/usr/bin/env bash
# Run-length coded BMP files as another program writes them (the suite writes
# none), for the bmp target's seed corpus. Run once; the files are committed.
set -euo pipefail
out="$(dirname "$0")/corpus/bmp"
mkdir -p "$out"
convert -size 13x7 gradient:red-blue -colors 16 -type palette -compress RLE BMP3:"$out/imagemagick-rle8.bmp"
convert -size 40x3 xc:white -fill black -draw "point 5,1" -draw "line 20,0 39,2" -colors 2 -type palette \
  -compress RLE BMP3:"$out/imagemagick-rle8-sparse.bmp"
