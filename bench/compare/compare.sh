#!/usr/bin/env bash
# Whole-process BMP to PNG conversion: kelvo-convert against ImageMagick,
# netpbm, optipng and minimal libpng and libspng converters at zlib levels 1, 6 and 9, on
# pictures from Debian's packages; prints a table of ratios against
# kelvo-convert (bench/compare/compare.py does the timing). Run by hand, not in CI;
# installs what it needs.
# usage: bench/compare/compare.sh [BUILD_DIR] [REPETITIONS]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-compare}
reps=${2:-3}

# Only the tables go to standard output.
exec 3>&1 1>&2

scripts/install-deps
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
needed=()
for package in imagemagick netpbm optipng python3 time fonts-dejavu-core; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
        needed+=("$package")
done
if [ ${#needed[@]} -gt 0 ]; then
    "${sudo[@]}" apt-get update -q
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${needed[@]}"
fi

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKELVO_BENCH=ON -DKELVO_TESTS=OFF -DKELVO_APP_UI=OFF
cmake --build "$build" -j "$(nproc)" --target kelvo-convert minimal_libpng_convert \
    minimal_libspng_convert

pictures="$build/pictures"
bench/fetch-pictures "$pictures"
# Call ImageMagick by its own name: a stand-in called convert may come first on PATH.
magick=$(command -v convert-im6.q16 || echo /usr/bin/convert)

# The kinds of file beyond fetch-pictures': a 1-bit A4 page at 300 dpi, a 4-bit diagram, 16-bit
# and 32-bit (with alpha) photographs, a small one, and a batch of 40 mid-sized.
corpus="$build/compare-corpus"
mkdir -p "$corpus/batch"
for f in photo-path photo-1080 screen palette; do
    [ -f "$corpus/$f.bmp" ] || cp "$pictures/$f.bmp" "$corpus/$f.bmp"
done
if [ ! -f "$corpus/page-1bit.bmp" ]; then
    lines=()
    y=300
    while IFS= read -r line; do
        lines+=(-annotate "+240+$y" "$line")
        y=$((y + 52))
        [ $y -gt 3300 ] && break
    done < <(tr -d '%@\\' < /usr/share/common-licenses/GPL-3 | fold -s -w 80)
    "$magick" -size 2480x3508 xc:white -density 300 -units PixelsPerInch -fill black \
        -font DejaVu-Sans -pointsize 11 "${lines[@]}" -monochrome -type Bilevel \
        BMP3:"$corpus/page-1bit.bmp"
fi
# A 16-colour diagram at A4 and 200 dpi, written as a 4-bit bitmap.
[ -f "$corpus/diagram-4bit.bmp" ] ||
    "$magick" -size 2339x1654 xc:white -fill none -stroke navy -strokewidth 3 \
        -draw "rectangle 100,100 800,500" -draw "rectangle 1200,300 2100,900" \
        -draw "line 800,300 1200,600" -fill '#cc3333' -stroke black -draw "circle 600,1200 800,1300" \
        -fill '#33aa55' -draw "polygon 1300,1100 1900,1100 1600,1550" -stroke none -fill black \
        -font DejaVu-Sans -pointsize 40 -annotate +150+200 "Input stage" \
        -annotate +1250+400 "Deflate engines" -annotate +300+1500 "Rows, filters and blocks" \
        -colors 16 -type Palette BMP3:"$corpus/diagram-4bit.bmp"
[ -f "$corpus/photo-565.bmp" ] ||
    "$magick" "$pictures/photo-1080.bmp" -define bmp:subtype=RGB565 BMP:"$corpus/photo-565.bmp"
[ -f "$corpus/photo-alpha32.bmp" ] ||
    "$magick" "$pictures/photo-1080.bmp" \( -size 1080x1920 gradient:white-black -rotate 90 \) \
        -alpha off -compose CopyOpacity -composite -define bmp:format=bmp4 \
        BMP:"$corpus/photo-alpha32.bmp"
[ -f "$corpus/small.bmp" ] ||
    "$magick" "$pictures/photo-leaf.bmp" -resize 320x200 -type TrueColor BMP3:"$corpus/small.bmp"
for i in $(seq 0 39); do
    name=$(printf '%s/batch/mid-%02d.bmp' "$corpus" "$i")
    [ -f "$name" ] && continue
    source=$pictures/photo-path.bmp
    [ $((i % 2)) -eq 1 ] && source=$pictures/photo-leaf.bmp
    "$magick" "$source" -crop "800x600+$((i * 41 % 1700))+$((i * 29 % 1000))" +repage \
        -type TrueColor BMP3:"$name"
done

python3 bench/compare/compare.py --kelvo "$build/cli/kelvo-convert" \
    --libpng "$build/bench/compare/minimal_libpng_convert" \
    --libspng "$build/bench/compare/minimal_libspng_convert" --magick "$magick" \
    --corpus "$corpus" --repetitions "$reps" >&3
