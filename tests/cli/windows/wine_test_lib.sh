# shellcheck shell=bash
# Shared by the scripts that run kelvo-convert.exe under Wine beside the Linux
# build's kelvo-convert: what they need, a scratch folder, and comparing what
# the two programs did. Sourced; the caller sets `exe`, `linux` and `set -eu`.

skip() {
    echo "SKIP: $*"
    exit 77
}

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
failures=0

require_programs() {
    command -v wine >/dev/null || skip "wine is not installed"
    [ -f "$exe" ] || skip "no $exe"
    [ -x "$linux/cli/kelvo-convert" ] && [ -x "$linux/tests/dist/png_pixels" ] ||
        skip "no Linux build at $linux to compare with (make build)"
}

make_scratch() {
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
}

# run_linux DIR ARGS...: kelvo-convert in DIR, reading DIR.in if there is one;
# its streams and status beside DIR.
run_linux() {
    local dir=$1
    shift
    local status=0
    [ -e "$dir.in" ] || : >"$dir.in"
    (cd "$dir" && "$linux/cli/kelvo-convert" "$@" <"$dir.in" >"$dir.out" 2>"$dir.err") || status=$?
    echo "$status" >"$dir.status"
}

# run_windows DIR ARGS...: kelvo-convert.exe in DIR through Wine, the same way.
run_windows() {
    local dir=$1
    shift
    local status=0
    [ -e "$dir.in" ] || : >"$dir.in"
    (cd "$dir" && wine "$exe" "$@" <"$dir.in" >"$dir.out" 2>"$dir.err") || status=$?
    echo "$status" >"$dir.status"
}

# The lines of a run that do not depend on the machine: the closing line
# carries the time taken, and paths the Windows program walked to carry "\".
comparable() {
    grep -v '^変換終了しました 所要時間:' "$1" | tr '\\' '/' || true
}

# compare_runs LINUX_DIR WINDOWS_DIR NAME: the same exit status and lines.
compare_runs() {
    local a=$1 b=$2 name=$3
    [ "$(cat "$a.status")" = "$(cat "$b.status")" ] ||
        fail "$name: exit status $(cat "$b.status") on Windows, $(cat "$a.status") on Linux"
    if ! diff <(comparable "$a.out") <(comparable "$b.out") >"$scratch/diff"; then
        fail "$name: standard output differs (< Linux, > Windows)"
        cat "$scratch/diff" >&2
    fi
    # Failure lines come as conversions end, in either order with two at a time.
    if ! diff <(comparable "$a.err" | sort) <(comparable "$b.err" | sort) >"$scratch/diff"; then
        fail "$name: standard error differs (< Linux, > Windows)"
        cat "$scratch/diff" >&2
    fi
}

# The PNG files below a folder, relative to it, in one order.
png_files() {
    (cd "$1" && find . -type f -name '*.png' | LC_ALL=C sort)
}

# Whether two PNG files are the same bytes but for the time of writing, which
# the tIME chunk carries to the second: differing bytes may only be its data
# and CRC.
same_png_bytes() {
    local size_a size_b time_at from to position
    size_a=$(stat -c %s "$1") size_b=$(stat -c %s "$2")
    [ "$size_a" = "$size_b" ] || return 1
    time_at=$(grep -obUa -m1 tIME "$1" | head -n1 | cut -d: -f1)
    # cmp -l counts from 1; the chunk's 7 data bytes and 4 CRC bytes follow its type.
    from=$((${time_at:--100} + 5)) to=$((${time_at:--100} + 15))
    while read -r position _; do
        [ "$position" -ge "$from" ] && [ "$position" -le "$to" ] || return 1
    done < <(cmp -l "$1" "$2" 2>/dev/null)
}

# compare_pngs LINUX_DIR WINDOWS_DIR NAME bytes|pixels: the same PNG files,
# byte for byte (but for the time of writing) or as libpng decodes them.
compare_pngs() {
    local a=$1 b=$2 name=$3 how=$4 file
    if ! diff <(png_files "$a") <(png_files "$b") >"$scratch/diff"; then
        fail "$name: not the same PNG files (< Linux, > Windows)"
        cat "$scratch/diff" >&2
    fi
    while IFS= read -r file; do
        [ -f "$b/$file" ] || continue
        if [ "$how" = bytes ]; then
            same_png_bytes "$a/$file" "$b/$file" || fail "$name: $file is not the same bytes"
        elif ! cmp -s <("$linux/tests/dist/png_pixels" "$a/$file" 2>&1) \
            <("$linux/tests/dist/png_pixels" "$b/$file" 2>&1); then
            fail "$name: $file does not decode to the same pixels"
        fi
    done < <(png_files "$a")
}

# The count of PNG files below a folder.
png_count() {
    png_files "$1" | wc -l
}
