#!/usr/bin/env bash
# kelvo.exe under Wine during a large conversion, on a virtual X display with a
# window manager:
# - the status area under the log shows the files done of all, a bar that
#   moves within the file, and 中止; it is gone when the batch ends;
# - Esc (the bitmap named on the command line) and the 中止 button (the bitmap
#   dropped) stop the conversion: the old PNG is left byte for byte, no
#   temporary file remains, the log closes the batch and counts the file not
#   converted, and the window stays until it is closed;
# - a close during the batch saves the placement at once, keeps the window in
#   sight titled as finishing, takes no drop, and the program ends by itself,
#   with the PNG whole, once the batch has ended.
# usage: batch_window_test.sh KELVO_EXE XDND_DROP WINE_PREFIX WINDOW_PROBE
# Exit status 0 when every check passes, 1 when one fails, 77 when a tool is missing.
set -uo pipefail
source "$(dirname "$0")/wine_window_session.sh"

# Noise at the slowest compression takes long enough to be caught mid-file
# on a fast machine; a stop ends it early, so only the close waits it out.
big='大きな 写真.bmp'
png=$pictures/${big%.bmp}.png
convert -size 6000x6000 xc:gray50 -attenuate 0.3 +noise Gaussian -type TrueColor "BMP3:$pictures/$big"
small='小さな 絵.bmp'
convert -size 20x10 xc:green -type TrueColor "BMP3:$pictures/$small"
# No placement stored: each close shows whether it stored one.
options_only() { printf '[option]\r\nFilter=0\r\nCompressLevel=2\r\n' >"$ini"; }
options_only
old=$work/old.png
printf 'an older PNG that a stopped conversion keeps' >"$old"

temporaries() { compgen -G "$pictures/.kelvo-*.tmp" >/dev/null; }
status() {  # the counts, the bar and the button: "VISIBLE<TAB>RECT<TAB>TEXT" each
    local controls
    controls=$(probe controls) || return 1
    for class in Static msctls_progress32 Button; do
        awk -F'\t' -v class=$class '$1 == class { print $2 "\t" $3 "\t" $4; exit }' <<<"$controls"
    done
}
# The first file is on its way: none of one done, the bar past its start, 中止 offered.
mid_file() {
    local counts bar button
    { IFS= read -r counts && IFS= read -r bar && IFS= read -r button; } < <(status)
    [[ "$counts" == $'1\t'*$'\t0/1 件' && "$bar" == $'1\t'* && "${bar##*$'\t'}" -gt 0 &&
        "$button" == $'1\t'*$'\t中止' ]] && temporaries
}
status_hidden() { [ "$(status | cut -f1 | tr -d '\n')" = 000 ]; }
# The batch's last two lines: its closing line and its summary.
stopped_log() {
    local log
    log=$(probe log) || return 1
    [[ "$(tail -2 <<<"$log" | head -1)" == "変換終了しました 所要時間:"*"秒" &&
        "$(tail -1 <<<"$log")" == "成功 0件、失敗 0件、未変換 1件" ]]
}
click_stop() {
    local left top right bottom
    read -r left top right bottom < <(status | tail -1 | cut -f2)
    xdotool mousemove $(((left + right) / 2)) $(((top + bottom) / 2)) click 1
}
same_bytes() { cmp -s "$1" "$2"; }

stop_checks() {  # stop_checks HOW: after the stop was asked for
    check "$1: the batch ends and its status area goes" wait_for status_hidden
    check "$1: no temporary file remains" eval '! temporaries'
    check "$1: the old PNG is left as it was" same_bytes "$old" "$png"
    check "$1: the log closes the batch and counts 1 not converted" stopped_log
    check "$1: the window stays" has_window Kelvo
}

# Named on the command line, stopped by Esc.
cp "$old" "$png"
check "a large bitmap on the command line opens the window" start_kelvo "$big"
check "mid-file, the status area shows 0/1 件, a moving bar and 中止" wait_for mid_file
shot status-mid-file
keys "$(window_named Kelvo)" Escape
stop_checks "Esc"
shot after-stop
keys "$(window_named Kelvo)" alt+F4
check "after the stop, the window closes as usual" ended_cleanly

# Dropped, stopped by the button.
check "the window opens for a drop" start_kelvo
eval "$(xdotool getwindowgeometry --shell "$(window_named Kelvo)")"
check "the window takes the drop of the large bitmap" \
    "$xdnd_drop" "$WINDOW" $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) "$pictures/$big"
check "dropped, it converts, with the status area" wait_for mid_file
click_stop
stop_checks "中止"

# Dropped again, then closed while it converts.
check "a second drop converts again" \
    "$xdnd_drop" "$WINDOW" $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) "$pictures/$big"
check "the status area shows again" wait_for mid_file
options_only
keys "$(window_named Kelvo)" alt+F4
finishing='Kelvo - 変換の終了を待っています'
check "a close during the batch titles the window as finishing" wait_for has_window "$finishing"
shot finishing
check "the window stays in sight while the batch runs" eval 'temporaries && has_window "$finishing"'
check "the placement is saved at the close, not the end" \
    eval 'temporaries && [ -n "$(ini_value desktop Left)" ] && [ "$(ini_value desktop Maximized)" = 0 ]'
# Whether the window refuses the drop or ignores it, nothing may come of it.
"$xdnd_drop" "$WINDOW" $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) "$pictures/$small" >/dev/null 2>&1
check "the program ends by itself once the batch has ended, with status 0" ended_cleanly
check "a drop on the finishing window converts nothing" test ! -e "$pictures/${small%.bmp}.png"
check "the PNG is whole" eval '[ "$(tail -c 8 "$png" | head -c 4)" = IEND ]'
check "and has the bitmap's size" eval '[ "$(identify -format %wx%h "$png")" = 6000x6000 ]'

finish
