# SPDX-License-Identifier: MIT
# A real terminal for the prompt tests: a tmux pane (under Wine, the console
# that Wine makes of it). Sourced after $work is made; each case gets a tmux
# server of its own, without the user's configuration, UTF-8 whatever the
# locale (-u).
#   pane_start COMMAND   runs the shell COMMAND in $work in a new pane, then
#                        notes its exit status (status.txt) and the terminal's
#                        settings (stty.txt), these once nothing else holds
#                        them (see below)
#   wait_for CONDITION   waits up to 30 s for the condition
#   screen, pane_settings   what the pane shows, and its terminal's settings
#   fail WHAT            reports a failure with the screen, counted in $failures
case_number=0
failures=0
tmux_() { tmux -u -S "$work/tmux$case_number.sock" -f /dev/null "$@"; }
trap 'tmux_ kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

# The pane's shell traps SIGINT so that it outlives a Ctrl-C (an ignored one
# would be inherited, and programs keep ignored signals ignored). Under
# Wine the terminal belongs to the console host (conhost.exe, in the pane's
# session) until it ends, about a second after its last program: it gives
# the terminal its settings back on its own time, which under load comes
# after the shell has seen the program end.
pane_start() {
    rm -f "$work/status.txt" "$work/stty.txt"
    tmux_ kill-server 2>/dev/null || true
    case_number=$((case_number + 1))
    tmux_ new-session -d -x 100 -y 20 \
        "trap : INT; cd $(printf '%q' "$work") && $1; echo \$? >status.txt;
         while pgrep -s 0 -x conhost.exe >/dev/null; do sleep 0.05; done; stty -a >stty.txt; sleep 60"
}

wait_for() {
    local tries
    for ((tries = 0; tries < 300; ++tries)); do
        if eval "$1"; then return 0; fi
        sleep 0.1
    done
    return 1
}

screen() { tmux_ capture-pane -p 2>&1; }
pane_settings() { stty -a -F "$(tmux_ display-message -p '#{pane_tty}')" 2>/dev/null; }

fail() {
    echo "FAIL $1"
    echo "  | screen:"
    screen | sed '/^$/d; s/^/  | /'
    failures=$((failures + 1))
}
