#!/usr/bin/env bash
# kelvo.exe end to end under Wine, on a virtual X display with a window manager:
# - options chosen in the dialog by keyboard, along its Tab order, are written
#   to the settings file and shown again after a restart;
# - a real XDND drop of bitmaps whose names hold Japanese characters and
#   spaces, both questions answered: every PNG has its bitmap's pixels and the
#   options chosen (Adam7, the time of writing);
# - the placement is saved on close and restored at the next start; File,
#   Quit saves nothing.
# - a maximized window is stored with its normal frame, comes back maximized
#   and is restored to that frame.
# usage: window_test.sh KELVO_EXE XDND_DROP WINE_PREFIX WINDOW_PROBE
# Exit status 0 when every check passes, 1 when one fails, 77 when a tool is missing.
set -uo pipefail
source "$(dirname "$0")/wine_window_session.sh"

convert -size 40x30 gradient:red-blue -type TrueColor "BMP3:$pictures/赤い 花.bmp"
convert -size 33x17 pattern:checkerboard -type Palette "BMP3:$pictures/市松 模様.BMP"
convert -size 21x19 xc:yellow -fill blue -draw 'circle 10,9 4,4' -type Palette \
    "BMP3:$pictures/青い 丸 (3).bmp"
echo "not a bitmap" >"$pictures/メモ.txt"
bitmaps=("$pictures/赤い 花.bmp" "$pictures/市松 模様.BMP" "$pictures/青い 丸 (3).bmp")
touch -d '2001-02-03 04:05:06' "${bitmaps[@]}"

open_options() {
    keys "$(window_named Kelvo)" alt+t
    sleep 0.5
    xdotool key o
    wait_for has_window 'Kelvoの設定'
}
options_are() {
    [ "$(ini_value option Filter)/$(ini_value option CompressLevel)/$(ini_value option AdjustTimeStamp)/$(ini_value option InterlaceType)" = "$1" ]
}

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
check "the first question (how many files) is asked and answered" answer Return
check "the second question (two at a time) is asked and answered" answer Return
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
stored_frame() { echo "$(ini_value desktop Left) $(ini_value desktop Top) $(ini_value desktop Width) $(ini_value desktop Height)"; }
closed_frame=$(stored_frame)

# Second start: where it was left, the options as stored.
check "the window opens again" start_kelvo
check "the window reopens where it was closed ($before)" wait_for eval '[ "$(geometry)" = "$before" ]'
check "the options dialog opens again" open_options
keys "$(window_named 'Kelvoの設定')" Return
check "the options dialog closes again" wait_for no_window 'Kelvoの設定'
check "the dialog showed the stored options" options_are 2/1/0/1

# Maximized by the window manager's title bar, closed: the normal frame is
# stored with it, and is where the window goes when restored after a restart.
maximized() { shown_as maximized && xprop -id "$(window_named Kelvo)" _NET_WM_STATE | grep -q MAXIMIZED_HORZ; }
double_click_title
check "a double click on the title bar maximizes the window" wait_for maximized
keys "$(window_named Kelvo)" alt+F4
check "closing maximized ends the program" wait_for ended
check "closing maximized stores Maximized=1 and the normal frame ($closed_frame)" \
    test "$(ini_value desktop Maximized) $(stored_frame)" = "1 $closed_frame"
check "the window opens maximized" start_kelvo
check "as it was closed" wait_for maximized
shot maximized
double_click_title
check "restored, it has its normal frame ($before)" wait_for eval '[ "$(geometry)" = "$before" ]'
check "and is shown normal" shown_as normal
saved=$(cat "$ini")

# File, Quit ends without saving the placement.
xdotool windowmove "$(window_named Kelvo)" 300 200
wait_for eval '[ "$(geometry)" != "$before" ]'
keys "$(window_named Kelvo)" ctrl+q
check "Ctrl+Q ends the program" wait_for ended
check "quitting leaves the placement as it was" test "$(cat "$ini")" = "$saved"

finish
