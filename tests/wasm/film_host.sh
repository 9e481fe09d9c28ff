#!/usr/bin/env bash
# The runtime's side of the page's films (film_host.mjs) on the keyed-film book, its film made here.
#   film_host.sh RUNTIME.js BOOK WORK
set -euo pipefail
runtime=$1 book=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work" && cp -r "$book" "$work/book" && mkdir -p "$work/book/video"
ffmpeg -loglevel error -f lavfi -i "color=red:s=160x120:d=1:r=10" -c:v libx264 -pix_fmt yuv420p \
  "$work/book/video/keyed.mp4"
node --no-experimental-fetch "$here/film_host.mjs" "$runtime" "$work/book"
