#!/usr/bin/env bash
# kelvo.exe under Wine, started again while it runs, as Explorer's "Open with"
# (a program for each file) and "Send to" start it:
# - three programs started together, a bitmap each, make one window and one
#   batch of all three, asked about as a drop of three is; the other two end
#   at once;
# - a program started later with a bitmap hands it to the running window and
#   ends; one started without files only ends;
# - a bitmap handed over while the options dialog is open waits for it to close.
# usage: hand_over_window_test.sh KELVO_EXE XDND_DROP WINE_PREFIX WINDOW_PROBE
# Exit status 0 when every check passes, 1 when one fails, 77 when a tool is missing.
set -uo pipefail
source "$(dirname "$0")/wine_window_session.sh"

colours=(red blue green yellow white)
names=(赤い 花 青い 空 緑の 葉 黄色い 月 白い 雲)
bitmaps=()
for ((i = 0; i < 5; ++i)); do
    bitmap="$pictures/${names[2 * i]} ${names[2 * i + 1]}.bmp"
    convert -size 16x8 "xc:${colours[i]}" -type TrueColor "BMP3:$bitmap"
    bitmaps+=("$bitmap")
done
png() { echo "${bitmaps[$1]%.bmp}.png"; }

launched=()
launch() {  # launch [FILE...]: another kelvo.exe, not waited for
    (cd "$pictures" && exec wine "$work/app/kelvo.exe" "$@") >/dev/null 2>&1 &
    launched+=($!)
    pids+=($!)
}
ended_ok() {  # ended_ok PID: it has ended, with status 0
    ! kill -0 "$1" 2>/dev/null && wait "$1"
}
windows() { xdotool search --onlyvisible --name '^Kelvo$' 2>/dev/null | wc -l; }
batch_lines() { probe log | grep -c "^変換開始#[0-9]*/$1 "; }

# "Open with" on three bitmaps: three programs at once.
for ((i = 0; i < 3; ++i)); do launch "$(basename "${bitmaps[i]}")"; done
check "a window opens" wait_for has_window Kelvo
check "one question for the three files, answered yes" answer Return
check "the second question (two at a time) answered no" answer n
all_three() { [ -e "$(png 0)" ] && [ -e "$(png 1)" ] && [ -e "$(png 2)" ]; }
check "all three bitmaps become PNGs" wait_for all_three
check "in one batch of three" wait_for eval '[ "$(batch_lines 3)" = 3 ]'
two_ended() {
    local count=0 pid
    for pid in "${launched[@]}"; do ended_ok "$pid" && count=$((count + 1)); done
    ((count == 2))
}
check "the two programs started beside the first have ended, status 0" wait_for two_ended
check "one window only" test "$(windows)" = 1
for pid in "${launched[@]}"; do kill -0 "$pid" 2>/dev/null && kelvo=$pid; done
shot handed-over-batch

# Later, with one bitmap: no question for one file.
launch "$(basename "${bitmaps[3]}")"
check "a program started later with a bitmap ends, status 0" wait_for ended_ok "${launched[-1]}"
check "its bitmap is converted by the running window" wait_for test -e "$(png 3)"
check "in a batch of its own" wait_for eval '[ "$(batch_lines 1)" = 1 ]'
launch
check "a program started without files ends, status 0" wait_for ended_ok "${launched[-1]}"
check "one window still" test "$(windows)" = 1

# The options dialog open: the handed-over bitmap waits for it.
keys "$(window_named Kelvo)" alt+t
sleep 0.5
xdotool key o
check "the options dialog opens" wait_for has_window 'Kelvoの設定'
launch "${bitmaps[4]}"
check "a program started meanwhile hands its bitmap over and ends" wait_for ended_ok "${launched[-1]}"
sleep 2
check "no conversion while the dialog is open" test ! -e "$(png 4)"
keys "$(window_named 'Kelvoの設定')" Escape
check "the options dialog closes" wait_for no_window 'Kelvoの設定'
check "then the bitmap is converted" wait_for test -e "$(png 4)"

keys "$(window_named Kelvo)" alt+F4
check "the window closes and its program ends" ended_cleanly
finish
