#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The window's first placement under a real window manager, which the
# offscreen platform cannot show: on an Xvfb display of 1024 x 768 with
# openbox, which puts its frame around a window only once it maps it and
# tells its size later, corvane (Qt's xcb platform) must come up with its
# outer edge, frame included, centred on the screen, and stay there.
# Centred by its client area alone, it would sit off by half the frame.
# Without Xvfb, openbox, xdotool or xprop the test exits 77: skipped.
#
# Usage: window_centring.sh CORVANE
set -uo pipefail

if [[ $# -ne 1 ]]; then
    echo "usage: $0 CORVANE" >&2
    exit 2
fi
CORVANE=$(realpath "$1")
for tool in Xvfb openbox xdotool xprop xwininfo; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool not found"; exit 77; }
done

work=$(mktemp -d)
source "$(dirname "${BASH_SOURCE[0]}")/../win32/x_session.sh"
corvane_pid=
cleanup() {
    [[ -n $corvane_pid ]] && kill "$corvane_pid" 2>/dev/null
    x_session_stop
    rm -rf "$work"
}
trap cleanup EXIT
x_session_start "$work" || exit 1
screen_width=1024
screen_height=768

env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$CORVANE" >"$work/corvane.log" 2>&1 &
corvane_pid=$!

window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$corvane_pid" 2>/dev/null | head -n1)
if [[ -z $window ]]; then
    echo "FAIL: no window of corvane appeared"
    sed 's/^/  | /' "$work/corvane.log"
    exit 1
fi

# The outer frame from the client's place and the frame's extents (left,
# right, top, bottom) that the window manager announces.
outer=
off_centre() {
    local extents x y width height left right top bottom
    extents=$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | grep -o '[0-9, ]*$' | tr -d ' ')
    [[ $extents =~ ^[0-9]+,[0-9]+,[0-9]+,[0-9]+$ ]] || { outer="no frame extents yet"; return 0; }
    IFS=, read -r left right top bottom <<<"$extents"
    read -r x y width height < <(xwininfo -id "$window" |
        awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
             /^ *Width/ {w=$NF} /^ *Height/ {h=$NF} END {print x, y, w, h}')
    local outer_x=$((x - left)) outer_y=$((y - top))
    local outer_width=$((width + left + right)) outer_height=$((height + top + bottom))
    outer="frame at $outer_x,$outer_y size ${outer_width}x$outer_height (frame $extents) on ${screen_width}x$screen_height"
    # Centred to the pixel; an odd difference may drop its half.
    local dx=$((2 * outer_x - (screen_width - outer_width))) dy=$((2 * outer_y - (screen_height - outer_height)))
    ((dx < -1 || dx > 1 || dy < -1 || dy > 1))
}

# Centred within 10 s, and still centred a second later.
for ((tries = 0; tries < 100; ++tries)); do
    off_centre || break
    sleep 0.1
done
sleep 1
if off_centre; then
    echo "FAIL: the window is not centred: $outer"
    exit 1
fi
echo "ok   centred under openbox: $outer"
