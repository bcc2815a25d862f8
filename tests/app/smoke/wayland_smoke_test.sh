#!/usr/bin/env bash
# The window on Wayland: Kelvo started on weston's headless back end with Qt's
# wayland platform shows its window (a bitmap named on its command line is
# converted once the window shows) and ends when asked to. Skipped with a
# message when weston or Qt's wayland platform plugin is missing.
# usage: wayland_smoke_test.sh path/to/kelvo
set -euo pipefail
kelvo=${1:?path to kelvo}

command -v weston >/dev/null || { echo "skipped: weston is not installed"; exit 77; }
work=$(mktemp -d)
weston_pid=
cleanup() {
    [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
chmod 700 "$work"
export XDG_RUNTIME_DIR=$work
socket=kelvo-smoke-$$
weston --backend=headless-backend.so --socket="$socket" --idle-time=0 >"$work/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 100); do [ -S "$work/$socket" ] && break; sleep 0.1; done
[ -S "$work/$socket" ] || { cat "$work/weston.log"; echo "FAILED: weston did not start"; exit 1; }

# A 2 x 2 bitmap, 24 bits a pixel, written byte by byte.
mkdir "$work/pictures"
printf 'BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x02\0\0\0\x02\0\0\0\x01\0\x18\0\0\0\0\0\x10\0\0\0\x13\x0b\0\0\x13\x0b\0\0\0\0\0\0\0\0\0\0''\xff\0\0\0\xff\0\0\0''\0\0\xff\xff\xff\xff\0\0' \
    >"$work/pictures/a.bmp"
cp "$kelvo" "$work/kelvo"

cd "$work/pictures"
QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=$socket "$work/kelvo" a.bmp >"$work/kelvo.log" 2>&1 &
kelvo_pid=$!
for _ in $(seq 600); do
    [ -s a.png ] && break
    kill -0 "$kelvo_pid" 2>/dev/null || break
    sleep 0.1
done
if grep -q 'Could not find the Qt platform plugin "wayland"' "$work/kelvo.log"; then
    echo "skipped: Qt's wayland platform plugin is not installed (qt6-wayland)"
    exit 77
fi
status=0
if [ -s a.png ] && [ "$(head -c 8 a.png | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ]; then
    echo "ok: the window showed on Wayland and converted the bitmap named on its command line"
else
    cat "$work/kelvo.log"
    echo "FAILED: no PNG from the window on Wayland"
    status=1
fi
kill -TERM "$kelvo_pid" 2>/dev/null || true
wait "$kelvo_pid" 2>/dev/null || true
exit $status
