#!/usr/bin/env bash
# kelvo.exe end to end under Wine, on a virtual X display with a window manager:
# - options chosen in the dialog by keyboard, along its Tab order, are written
#   to the settings file and shown again after a restart;
# - a real XDND drop of bitmaps whose names hold Japanese characters and
#   spaces, both questions answered: every PNG has its bitmap's pixels and the
#   options chosen (Adam7, the time of writing);
# - the placement is saved on close and restored at the next start; File,
#   Quit saves nothing.
# usage: window_test.sh KELVO_EXE XDND_DROP WINE_PREFIX
# Screenshots go to $KELVO_SCREENSHOTS when it names a folder.
# Exit status 0 when every check passes, 1 when one fails, 77 when a tool is missing.
set -uo pipefail
exe=$1 xdnd_drop=$2 prefix=$3

for tool in Xvfb openbox xdotool wine wineserver import compare convert od stat; do
    command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done

work=$(mktemp -d)
pids=()
cleanup() {
    WINEPREFIX=$prefix wineserver -k 2>/dev/null
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
check() {  # check WHAT COMMAND...
    local what=$1
    shift
    if "$@"; then echo "ok   $what"; else echo "FAIL $what"; failures=$((failures + 1)); fi
}
# Polls a command until it succeeds; the machine may be busy, so patience is long.
wait_for() {
    local deadline=$((SECONDS + 180))
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.3
    done
}
shot() {
    [ -d "${KELVO_SCREENSHOTS:-}" ] && import -window root "$KELVO_SCREENSHOTS/$1.png"
    return 0
}

# The display: the first free number from 90.
display=90
while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=":$display"
wait_for xdotool getdisplaygeometry >/dev/null 2>&1 || { echo "FAIL no display"; exit 1; }
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)

# A prefix of the test's own, made once. Wine's own interface font has no
# Japanese; like a Japanese system, it links IPA P Gothic for those
# characters, and offers it under the forms' font name.
export WINEPREFIX=$prefix WINEDEBUG=-all
# No .NET or HTML engine: their installers would ask on the display and wait.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
if [ ! -e "$prefix/.kelvo-ready" ]; then
    rm -rf "$prefix"
    wineboot -i >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'ＭＳ Ｐゴシック' /t REG_SZ \
        /d IPAPGothic /f >/dev/null 2>&1
    font=$(printf '%s' IPAPGothic | iconv -t UTF-16LE | od -An -tx1 | tr -d ' \n')
    font=$font$(printf '%0*d' $((128 - ${#font})) 0)
    for key in MenuFont MessageFont StatusFont; do
        # LOGFONTW: height -12, normal weight, default character set, the face.
        wine reg add 'HKCU\Control Panel\Desktop\WindowMetrics' /v $key /t REG_BINARY \
            /d "f4ffffff000000000000000000000000900100000000000100000000$font" /f >/dev/null 2>&1
    done
    wineserver -w
    touch "$prefix/.kelvo-ready"
fi

mkdir -p "$work/app" "$work/pictures"
cp "$exe" "$work/app/kelvo.exe"
ini=$work/app/kelvo.ini
pictures=$work/pictures
convert -size 40x30 gradient:red-blue -type TrueColor "BMP3:$pictures/赤い 花.bmp"
convert -size 33x17 pattern:checkerboard -type Palette "BMP3:$pictures/市松 模様.BMP"
convert -size 21x19 xc:yellow -fill blue -draw 'circle 10,9 4,4' -type Palette \
    "BMP3:$pictures/青い 丸 (3).bmp"
echo "not a bitmap" >"$pictures/メモ.txt"
bitmaps=("$pictures/赤い 花.bmp" "$pictures/市松 模様.BMP" "$pictures/青い 丸 (3).bmp")
touch -d '2001-02-03 04:05:06' "${bitmaps[@]}"

window_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }
has_window() { [ -n "$(window_named "$1")" ]; }
no_window() { [ -z "$(window_named "$1")" ]; }
kelvo=
start_kelvo() {
    wine "$work/app/kelvo.exe" >"$work/kelvo.log" 2>&1 &
    kelvo=$!
    pids+=("$kelvo")
    wait_for has_window Kelvo
}
ended() { ! kill -0 "$kelvo" 2>/dev/null; }
keys() {  # keys WINDOW KEY...
    local window=$1
    shift
    xdotool windowactivate --sync "$window" >/dev/null 2>&1
    xdotool key --delay 200 "$@"
}
open_options() {
    keys "$(window_named Kelvo)" alt+t
    sleep 0.5
    xdotool key o
    wait_for has_window 'Kelvoの設定'
}
ini_value() {  # ini_value SECTION KEY
    awk -F= -v section="[$1]" -v key="$2" '
        /^\[/ { inside = ($0 == section) } inside && $1 == key { print $2 }' "$ini" | tr -d '\r'
}
options_are() {
    [ "$(ini_value option Filter)/$(ini_value option CompressLevel)/$(ini_value option AdjustTimeStamp)/$(ini_value option InterlaceType)" = "$1" ]
}
geometry() { xdotool getwindowgeometry "$(window_named Kelvo)" | tail -2 | tr -s ' \n' ' '; }

# First start, no settings file.
check "the window opens" start_kelvo
shot main-window

# Along the Tab order: filter (Just → Sub), compression (ratio first → standard),
# the check box (off), OK, Cancel, interlace (none → Adam7); Return is OK.
check "the options dialog opens" open_options
shot options-dialog
keys "$(window_named 'Kelvoの設定')" Down Down Tab Up Tab space Tab Tab Tab Down Return
check "the options dialog closes with OK" wait_for no_window 'Kelvoの設定'
check "OK writes the options shown" options_are 2/1/0/1

# The drop, in the middle of the window.
eval "$(xdotool getwindowgeometry --shell "$(window_named Kelvo)")"
check "the window takes the drop" \
    "$xdnd_drop" "$WINDOW" $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) "${bitmaps[@]}" "$pictures/メモ.txt"
answer_yes() {
    wait_for has_window 確認 || return 1
    local box
    box=$(window_named 確認)
    keys "$box" Return
    wait_for eval '[ "$(window_named 確認)" != "$box" ]'
}
check "the first question (how many files) is asked and answered" answer_yes
check "the second question (two at a time) is asked and answered" answer_yes
all_pngs() { for b in "${bitmaps[@]}"; do [ -e "${b%.*}.png" ] || return 1; done; }
check "every bitmap becomes a PNG" wait_for all_pngs
same_pixels() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }
interlaced() { [ "$(od -An -tu1 -j28 -N1 "$1" | tr -d ' ')" = 1 ]; }
written_now() { (($(stat -c %Y "$1") > $(stat -c %Y "$2") + 86400)); }
for b in "${bitmaps[@]}"; do
    name=$(basename "$b")
    check "$name: same pixels" same_pixels "$b" "${b%.*}.png"
    check "$name: Adam7, as chosen" interlaced "${b%.*}.png"
    check "$name: the time of writing, as chosen" written_now "${b%.*}.png" "$b"
done
check "the text file is left alone" test ! -e "$pictures/メモ.png"
sleep 1
shot finished-batch

# Placement: moved and sized, closed by its close box's key.
xdotool windowmove "$(window_named Kelvo)" 150 120
xdotool windowsize "$(window_named Kelvo)" 640 420
# The window manager places the frame, so only the size is known beforehand.
wait_for eval '[[ "$(geometry)" == *640x420* ]]'
sleep 1
before=$(geometry)
keys "$(window_named Kelvo)" alt+F4
check "closing ends the program" wait_for ended
check "closing saves the placement" \
    test -n "$(ini_value desktop Left)" -a -n "$(ini_value desktop Top)" \
    -a -n "$(ini_value desktop Width)" -a -n "$(ini_value desktop Height)" \
    -a "$(ini_value desktop Maximized)" = 0
saved=$(cat "$ini")

# Second start: where it was left, the options as stored.
check "the window opens again" start_kelvo
check "the window reopens where it was closed ($before)" wait_for eval '[ "$(geometry)" = "$before" ]'
check "the options dialog opens again" open_options
keys "$(window_named 'Kelvoの設定')" Return
check "the options dialog closes again" wait_for no_window 'Kelvoの設定'
check "the dialog showed the stored options" options_are 2/1/0/1

# File, Quit ends without saving the placement.
xdotool windowmove "$(window_named Kelvo)" 300 200
wait_for eval '[ "$(geometry)" != "$before" ]'
keys "$(window_named Kelvo)" ctrl+q
check "Ctrl+Q ends the program" wait_for ended
check "quitting leaves the placement as it was" test "$(cat "$ini")" = "$saved"

echo "$failures failed"
((failures == 0))
