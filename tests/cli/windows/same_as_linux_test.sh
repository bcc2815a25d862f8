#!/bin/bash
# kelvo-convert.exe under Wine does what the Linux build's kelvo-convert does
# with the same command line in the same files: exit status, output lines and
# PNG files, case by case from the table below. Names carry Japanese, spaces
# and characters outside every ANSI code page; missing and damaged bitmaps,
# usage errors, name lists (also CR LF ones with a byte order mark, as Windows
# editors write them), dry runs, second runs with -u, and a folder whose path
# is longer than Windows' classic limit.
# same_as_linux_test.sh KELVO_CONVERT_EXE LINUX_BUILD_DIR CORPORA_DIR
set -eu
exe=$1 linux=$2 corpora=$3
. "$(dirname "$0")/wine_test_lib.sh"
require_programs
[ -d "$corpora/bmpsuite" ] || skip "no test corpora at $corpora"
make_scratch

bitmap() { cp "$corpora/bmpsuite/g/$1" "$2"; }

# Every case makes its files in the current folder (`side` says for which
# program) and prints the arguments, one a line; `expect` says the exit status
# both must give, and `differs` a pattern of lines that are each system's own.
# What converts is written by zlib alone, the same bytes.
case_japanese_names() {
    bitmap pal8.bmp "写真 1.bmp"
    bitmap rgb24.bmp "한글 😀 Ελλάδα.BMP"
    mkdir "出力 先"
    printf '%s\n' --engine=zlib "写真 1.bmp" "한글 😀 Ελλάδα.BMP" -o "出力 先"
    expect=0
}
case_beside_the_bitmaps() {
    bitmap rgb16.bmp "名前 に 空白.bmp"
    printf '%s\n' --engine=zlib --interlace=adam7 "名前 に 空白.bmp"
    expect=0
}
case_missing_file() {
    bitmap pal4.bmp "ある.bmp"
    printf '%s\n' --engine=zlib "ない ファイル.bmp" "ある.bmp"
    expect=1
}
case_damaged_file() {
    head -c 100 "$corpora/bmpsuite/g/rgb24.bmp" >"壊れた 画像.bmp"
    printf 'BM not a bitmap' >"short.bmp"
    printf '%s\n' --engine=zlib "壊れた 画像.bmp" short.bmp
    expect=1
}
case_no_bitmap() {
    echo text >"メモ.txt"
    printf '%s\n' "メモ.txt"
    expect=2
}
case_unknown_option() {
    printf '%s\n' --bogus a.bmp
    expect=2
}
case_bad_value() {
    printf '%s\n' --level=fastest a.bmp
    expect=2
}
case_folder_without_r() {
    mkdir "フォルダ"
    printf '%s\n' "フォルダ"
    expect=2
}
case_help() {
    printf '%s\n' --help
    expect=0
    differs='^128 + '  # the stops each system has
}
case_version() {
    printf '%s\n' --version
    expect=0
}
case_recursive_tree() {
    mkdir -p "木/枝 A" "木/枝 B/葉"
    bitmap pal8.bmp "木/枝 A/一.bmp"
    bitmap rgb32.bmp "木/枝 B/葉/二.BMP"
    bitmap pal1.bmp "木/三.bmp"
    printf '%s\n' --engine=zlib -r -o "出力" "木"
    expect=0
}
# Shares are chosen by a hash of each path below the named folder, which must
# be the same on both systems for a tree split between them.
case_shard() {
    local folder file
    for folder in "木/枝 A" "木/枝 B/葉" 木; do
        mkdir -p "$folder"
        for file in pal1 pal4 pal8 rgb16 rgb24 rgb32; do bitmap "$file.bmp" "$folder/$file.bmp"; done
    done
    printf '%s\n' --engine=zlib -r --shard=2/3 -o "出力" "木"
    expect=0
}
case_files_from() {
    bitmap pal8.bmp "一 つ.bmp"
    bitmap rgb24.bmp "二 つ.bmp"
    printf '%s\n' "一 つ.bmp" "二 つ.bmp" >"名前.txt"
    printf '%s\n' --engine=zlib --files-from="名前.txt"
    expect=0
}
case_null_separated_stdin() {
    bitmap pal8.bmp "一 つ.bmp"
    bitmap rgb24.bmp "😀.bmp"
    printf '%s\0' "一 つ.bmp" "😀.bmp" >"$case_input"
    printf '%s\n' --engine=zlib -0 --files-from=-
    expect=0
}
case_files_from_windows_text() {
    bitmap pal8.bmp "一 つ.bmp"
    bitmap rgb24.bmp "二 つ.bmp"
    if [ "$side" = windows ]; then
        { printf '\xEF\xBB\xBF' && printf '%s\r\n' "一 つ.bmp" "二 つ.bmp"; } >"名前.txt"
    else
        printf '%s\n' "一 つ.bmp" "二 つ.bmp" >"名前.txt"
    fi
    printf '%s\n' --engine=zlib --files-from="名前.txt"
    expect=0
}
# Up to date: a PNG newer than its bitmap, and one that took over the bitmap's
# stamp (two-second, local time); converted: an older PNG, and a missing one.
case_update() {
    local stem
    for stem in 新 写 旧 無; do bitmap pal8.bmp "$stem.bmp"; done
    cp "$corpora/bmpsuite/ref/g-pal8.png" "新.png"
    cp "$corpora/bmpsuite/ref/g-pal8.png" "写.png"
    cp "$corpora/bmpsuite/ref/g-pal8.png" "旧.png"
    touch -d "2020-05-05 10:00:01.5" "新.bmp" "写.bmp" "旧.bmp" "無.bmp"
    touch -d "2021-01-01 00:00:00" "新.png"
    touch -d "2020-05-05 10:00:00" "写.png"
    touch -d "2019-01-01 00:00:00" "旧.png"
    printf '%s\n' --engine=zlib -u "新.bmp" "写.bmp" "旧.bmp" "無.bmp"
    expect=0
}
# A Unix shell expands the pattern; cmd.exe leaves it to the program.
case_wildcards() {
    bitmap pal8.bmp "写真 1.bmp"
    bitmap rgb24.bmp "写真 2.bmp"
    bitmap pal4.bmp "a b.bmp"
    if [ "$side" = windows ]; then
        printf '%s\n' --engine=zlib "写真 ?.bmp" "*b.bmp"
    else
        (LC_ALL=C && printf '%s\n' --engine=zlib 写真\ ?.bmp *b.bmp)
    fi
    expect=0
}
case_dry_run() {
    bitmap pal8.bmp "一.bmp"
    printf '%s\n' -n "一.bmp"
    expect=0
}
# A folder whose path is past Windows' classic 260 characters.
case_long_folder() {
    local long=長いフォルダの名前_0123456789_abcdefghijklmnopqrstuvwxyz_0123456789
    local path="$long/$long/$long/$long/$long"
    mkdir -p "$path/下"
    bitmap pal8.bmp "$path/一.bmp"
    bitmap rgb24.bmp "$path/下/二.BMP"
    printf '%s\n' --engine=zlib -r -o "出力" "$path"
    expect=0
}
# Each named input gives a line: a missing folder fails, an empty one and a
# listed name that is no bitmap's do not, the bitmap converts.
case_named_inputs() {
    bitmap pal8.bmp "ある.bmp"
    echo text >"メモ.txt"
    mkdir "空 フォルダ"
    printf '%s\n' "メモ.txt" "空 フォルダ" "ある.bmp" >"名前.txt"
    printf '%s\n' --engine=zlib -r "ない フォルダ" --files-from="名前.txt"
    expect=1
}
case_unreadable_name_list() {
    printf '%s\n' --files-from="ない.txt"
    expect=2
}

cases=$(declare -F | sed -n 's/^declare -f case_//p')
for name in $cases; do
    differs=
    for side in linux windows; do
        dir="$scratch/$name-$side"
        mkdir "$dir"
        case_input="$dir.in"
        : >"$case_input"
        cd "$dir"
        "case_$name" >"$dir.args"
        chmod -R u+w .  # the corpora's files come read-only
        cd "$scratch"
        mapfile -t args <"$dir.args"
        "run_$side" "$dir" "${args[@]}"
        [ -z "$differs" ] || sed -i "/$differs/d" "$dir.out"
    done
    compare_runs "$scratch/$name-linux" "$scratch/$name-windows" "$name"
    compare_pngs "$scratch/$name-linux" "$scratch/$name-windows" "$name" bytes
    status=$(cat "$scratch/$name-windows.status")
    [ "$status" = "$expect" ] || fail "$name: exit status $status, expected $expect"
    echo "$name: status $status, $(png_count "$scratch/$name-windows") PNG files"
done

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
