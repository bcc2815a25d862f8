#!/bin/bash
# kelvo-convert.exe under Wine against the Linux build's kelvo-convert over the
# shared corpora (the BMP Suite's good, questionable, bad and other-format files and the
# hostile extra ones), in one run each per set of options: the same exit
# status and lines, the same files converted; every PNG decodes with libpng
# to the same pixels, and the PNGs are the same bytes where both deflate with
# the same library (zlib, or libdeflate at the standard and best levels).
# corpus_test.sh KELVO_CONVERT_EXE LINUX_BUILD_DIR CORPORA_DIR
set -eu
exe=$1 linux=$2 corpora=$3
. "$(dirname "$0")/wine_test_lib.sh"
require_programs
[ -d "$corpora/bmpsuite" ] || skip "no test corpora at $corpora"
make_scratch

# One flat folder: g/pal8.bmp becomes g_pal8.bmp.
mkdir "$scratch/in"
count=0
for file in "$corpora"/bmpsuite/{g,q,b,x}/*.bmp "$corpora"/extra/*.bmp; do
    [ -f "$file" ] || continue
    relative=${file#"$corpora"/}
    relative=${relative#bmpsuite/}
    cp "$file" "$scratch/in/${relative//\//_}"
    count=$((count + 1))
done
[ "$count" -ge 90 ] || fail "only $count bitmaps in $corpora"
names=$(cd "$scratch/in" && ls)

# name | options | how the PNGs must match
while IFS='|' read -r name options how; do
    for side in linux windows; do
        mkdir -p "$scratch/$name-$side"
        cp -r "$scratch/in/." "$scratch/$name-$side/"
    done
    # Relative names and the output folder inside: both print the same lines.
    # shellcheck disable=SC2086
    run_linux "$scratch/$name-linux" $options -o png $names
    # shellcheck disable=SC2086
    run_windows "$scratch/$name-windows" $options -o png $names
    if [ "$how" = pixels ]; then
        # Engines differ, so the byte counts of the summary do.
        sed -i '/^成功 /d' "$scratch/$name-linux.out" "$scratch/$name-windows.out"
    fi
    compare_runs "$scratch/$name-linux" "$scratch/$name-windows" "$name"
    compare_pngs "$scratch/$name-linux/png" "$scratch/$name-windows/png" "$name" "$how"
    converted=$(png_count "$scratch/$name-windows/png")
    [ "$converted" -ge 50 ] || fail "$name: only $converted PNG files"
    echo "$name: $converted of $count bitmaps converted, status $(cat "$scratch/$name-windows.status")"
done <<'TABLE'
default_verified|--verify|bytes
standard_adam7|--level=standard --interlace=adam7|bytes
speed|--level=speed|pixels
zlib|--engine=zlib|bytes
zlib_adam7_paeth_speed|--engine=zlib --interlace=adam7 --filter=paeth --level=speed|bytes
zlib_sub_standard|--engine=zlib --filter=sub --level=standard|bytes
TABLE

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "kelvo-convert.exe and kelvo-convert agree on $count bitmaps"
