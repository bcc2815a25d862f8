# Helpers shared by the packaging tests (sourced).

skip() {
    echo "skipped: $*"
    exit 77
}

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

require_tool() {
    command -v "$1" >/dev/null || skip "$1 is not installed (scripts/install-deps installs it)"
}

# A 3 × 2 bitmap of 24 bits, rows stored bottom first and padded to 12 bytes.
write_bitmap() {
    printf 'BM\x4e\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00' >"$1"
    printf '\x28\x00\x00\x00\x03\x00\x00\x00\x02\x00\x00\x00\x01\x00\x18\x00' >>"$1"
    printf '\x00\x00\x00\x00\x18\x00\x00\x00\x13\x0b\x00\x00\x13\x0b\x00\x00' >>"$1"
    printf '\x00\x00\x00\x00\x00\x00\x00\x00' >>"$1"
    # bottom row: red, green, blue (stored blue, green, red)
    printf '\x00\x00\xff\x00\xff\x00\xff\x00\x00\x00\x00\x00' >>"$1"
    # top row: white, black, grey
    printf '\xff\xff\xff\x00\x00\x00\x80\x80\x80\x00\x00\x00' >>"$1"
}

# What a decoder must see in that bitmap's PNG, in png_pixels' form.
expected_pixels() {
    printf '%s\n' "3 2" ffffffff 000000ff 808080ff ff0000ff 00ff00ff 0000ffff
}

# The files an installation holds, relative to its root, sorted. $1: the
# application id; $2: the id of the "Open With" entry; $3: ON when the window
# program is built.
expected_files() {
    local id=$1 open_with=$2 ui=$3
    {
        echo usr/bin/kelvo-convert
        echo usr/share/bash-completion/completions/kelvo-convert
        echo usr/share/doc/kelvo/changelog.gz
        echo usr/share/doc/kelvo/copyright
        echo usr/share/man/man1/kelvo-convert.1.gz
        if [ "$ui" = ON ]; then
            echo usr/bin/kelvo
            echo "usr/lib/mime/packages/$open_with"
            echo "usr/share/applications/$id.desktop"
            echo "usr/share/applications/$open_with.desktop"
            echo "usr/share/icons/hicolor/scalable/apps/$id.svg"
            for size in 16 22 24 32 48 64 128 256; do
                echo "usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
            done
            echo usr/share/man/man1/kelvo.1.gz
            echo "usr/share/metainfo/$id.metainfo.xml"
        fi
    } | LC_ALL=C sort
}

# Every file and link below $1, relative to it, sorted.
files_below() {
    (cd "$1" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
}

# Checks the installation below root $1 (application id $2, "Open With" entry
# $3, window program $4): exactly the expected files, modes, no run path, and
# desktop entries, icon and metadata that name each other.
check_tree() {
    local root=$1 id=$2 open_with=$3 ui=$4
    local unexpected
    unexpected=$(diff <(expected_files "$id" "$open_with" "$ui") <(files_below "$root")) ||
        fail "installed files differ from the expected list (< expected, > installed):
$unexpected"

    local file mode
    while read -r file; do
        mode=$(stat -c %a "$root/$file")
        case $file in
            usr/bin/*) [ "$mode" = 755 ] || fail "$file has mode $mode, not 755" ;;
            *) [ "$mode" = 644 ] || fail "$file has mode $mode, not 644" ;;
        esac
    done < <(files_below "$root")

    local executable
    for executable in "$root"/usr/bin/*; do
        if readelf -d "$executable" | grep -E '\((RPATH|RUNPATH)\)'; then
            fail "$executable keeps a run path"
        fi
    done

    if [ "$ui" = ON ]; then
        local entry
        for entry in "$root/usr/share/applications/$id.desktop" \
            "$root/usr/share/applications/$open_with.desktop"; do
            grep -qx 'Exec=kelvo %F' "$entry" || fail "$entry does not start kelvo with its files"
            grep -qx "Icon=$id" "$entry" || fail "$entry does not name the icon $id"
        done
        # Only the hidden entry lists the bitmap types (see its comment).
        ! grep -q '^MimeType=' "$root/usr/share/applications/$id.desktop" ||
            fail "the menu entry lists types"
        grep -qx 'MimeType=image/bmp;image/x-bmp;image/x-ms-bmp;' \
            "$root/usr/share/applications/$open_with.desktop" ||
            fail "the Open With entry does not list the bitmap types"
        grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" \
            "$root/usr/share/metainfo/$id.metainfo.xml" ||
            fail "the metadata does not launch $id.desktop"
        grep -q "<id>$id</id>" "$root/usr/share/metainfo/$id.metainfo.xml" ||
            fail "the metadata's id is not $id"
    fi
}

# Converts the test bitmap with kelvo-convert $1 in the scratch folder $2 and
# compares what a decoder sees with the bitmap; $3: png_pixels, or empty to
# let pngcheck judge the structure only.
check_conversion() {
    local convert=$1 scratch=$2 pixels=$3
    mkdir -p "$scratch/写真"
    write_bitmap "$scratch/写真/test.BMP"
    "$convert" "$scratch/写真/test.BMP" || fail "$convert could not convert a bitmap"
    local png=$scratch/写真/test.png
    [ -f "$png" ] || fail "$convert wrote no $png"
    pngcheck -q "$png" || fail "pngcheck rejects the PNG"
    if [ -n "$pixels" ]; then
        diff <(expected_pixels) <("$pixels" "$png") ||
            fail "the PNG's pixels differ from the bitmap's (< expected, > decoded)"
    fi
}
