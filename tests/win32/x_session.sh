# SPDX-License-Identifier: MIT
# An X display of its own for Wine's windows, sourced by the window test and
# the start-up benchmark: Xvfb at 1024 x 768 with openbox managing it.
#   x_session_start FOLDER   sets DISPLAY; logs go to FOLDER
#   x_session_stop           ends both
x_session_xvfb_pid=
x_session_openbox_pid=

x_session_start() {
    local folder=$1
    rm -f "$folder/display" "$folder/openbox-ready"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$folder/display" 2>"$folder/xvfb.log" &
    x_session_xvfb_pid=$!
    for _ in $(seq 100); do [ -s "$folder/display" ] && break; sleep 0.05; done
    [ -s "$folder/display" ] || { echo "Xvfb did not start" >&2; cat "$folder/xvfb.log" >&2; return 1; }
    export DISPLAY=:$(head -n1 "$folder/display")
    openbox --startup "touch '$folder/openbox-ready'" >"$folder/openbox.log" 2>&1 &
    x_session_openbox_pid=$!
    for _ in $(seq 100); do [ -e "$folder/openbox-ready" ] && return 0; sleep 0.05; done
    echo "openbox did not start" >&2
    return 1
}

x_session_stop() {
    [ -n "$x_session_openbox_pid" ] && kill "$x_session_openbox_pid" 2>/dev/null
    [ -n "$x_session_xvfb_pid" ] && kill "$x_session_xvfb_pid" 2>/dev/null
    x_session_openbox_pid= x_session_xvfb_pid=
    return 0
}
