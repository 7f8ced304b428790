#!/bin/sh
# How much of 60 photos (every third portrait 900x1200, the others landscape 1200x900 and
# 1200x800) a new A5 book (type 31) crops away: filled in name order by `fill`, and laid out for
# them by `fill --auto`. Prints the pictures placed and the average share of a placed picture's
# area that its frame cuts away. Needs ImageMagick's convert for the photos.
# Usage: bench/autofill/measure-crop.sh [path/to/dazivevud-tool]
set -e
tool=${1:-build/src/tool/dazivevud-tool}
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
for n in $(seq 0 59); do
    case $((n % 3)) in 0) size=900x1200 ;; 1) size=1200x900 ;; *) size=1200x800 ;; esac
    convert -size $size gradient:red-blue "$dir/photo$(printf %02d $n).jpg"
done
"$tool" new --type 31 -o "$dir/book.pmp" >/dev/null
"$tool" fill "$dir/book.pmp" "$dir"/photo*.jpg -o "$dir/plain.pmp" >/dev/null || true
"$tool" fill --auto "$dir/book.pmp" "$dir"/photo*.jpg -o "$dir/auto.pmp" >/dev/null
for kind in plain auto; do
    printf '%s: ' $kind
    "$tool" info "$dir/$kind.pmp" | python3 "$here/crop.py"
done
