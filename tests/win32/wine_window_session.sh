# Sourced by the window tests under Wine: a virtual X display with a window
# manager, the test's own Wine prefix, kelvo.exe copied into a folder of its
# own (its settings file beside it), and the helpers the tests share.
# The sourcing script's arguments: KELVO_EXE XDND_DROP WINE_PREFIX WINDOW_PROBE
# Screenshots go to $KELVO_SCREENSHOTS when it names a folder.
# Exits 77 when a tool is missing.
exe=$1 xdnd_drop=$2 prefix=$3 probe=$4

for tool in Xvfb openbox xdotool xwininfo xprop wine wineserver import compare convert identify od stat; do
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
finish() {
    echo "$failures failed"
    ((failures == 0))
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

# A prefix of the tests' own, made once. Wine's own interface font has no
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

window_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }
has_window() { [ -n "$(window_named "$1")" ]; }
no_window() { [ -z "$(window_named "$1")" ]; }
kelvo=
start_kelvo() {  # start_kelvo [FILE...], names relative to the pictures' folder
    (cd "$pictures" && exec wine "$work/app/kelvo.exe" "$@") >"$work/kelvo.log" 2>&1 &
    kelvo=$!
    pids+=("$kelvo")
    wait_for has_window Kelvo
}
ended() { ! kill -0 "$kelvo" 2>/dev/null; }
ended_cleanly() { wait_for ended && wait "$kelvo"; }
keys() {  # keys WINDOW KEY...
    local window=$1
    shift
    xdotool windowactivate --sync "$window" >/dev/null 2>&1
    xdotool key --delay 200 "$@"
}
answer() {  # answer KEY: the open question (確認), answered by a key, and gone
    wait_for has_window 確認 || return 1
    local box
    box=$(window_named 確認)
    keys "$box" "$1"
    wait_for eval '[ "$(window_named 確認)" != "$box" ]'
}
ini_value() {  # ini_value SECTION KEY
    awk -F= -v section="[$1]" -v key="$2" '
        /^\[/ { inside = ($0 == section) } inside && $1 == key { print $2 }' "$ini" | tr -d '\r'
}
geometry() { xdotool getwindowgeometry "$(window_named Kelvo)" | tail -2 | tr -s ' \n' ' '; }

# What the window shows, as the probe reads it from inside Wine.
probe() { wine "$probe" "$@" 2>/dev/null; }
# control CLASS: "VISIBLE<TAB>LEFT TOP RIGHT BOTTOM<TAB>TEXT" of the first such control.
control() { probe controls | awk -F'\t' -v class="$1" '$1 == class { print $2 "\t" $3 "\t" $4; exit }'; }
shown_as() { [ "$(probe controls | awk -F'\t' '$1 == "shown" { print $2 }')" = "$1" ]; }

# Double-clicks the window's title bar, which the window manager's frame draws.
double_click_title() {
    local window top left y width
    window=$(window_named Kelvo)
    top=$(xprop -id "$window" _NET_FRAME_EXTENTS | awk -F'[=,]' '{ print $4 + 0 }')
    eval "$(xwininfo -id "$window" | awk -F: '
        /Absolute upper-left X/ { print "left=" $2 + 0 } /Absolute upper-left Y/ { print "y=" $2 + 0 }
        /Width/ { print "width=" $2 + 0 }')"
    xdotool mousemove $((left + width / 2)) $((y - (top + 1) / 2))
    sleep 0.3
    xdotool click --repeat 2 --delay 100 1
}
