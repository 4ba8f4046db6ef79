# SPDX-License-Identifier: MIT
# The generated programs' key prompt on a terminal, the same cases for every
# kind of program (fpc_console.sh, fpc_sealed_console.sh), so that a fault
# in one prompt cannot hide behind weaker checks than the other's. Sourced
# after fpc_case_files.sh and tmux_pane.sh.
#
# prompt_cases COMMAND KEY MESSAGE CASE...: starts the shell COMMAND in a
# new pane for each CASE, "kind|name", and reports "ok   name" or a failure
# with the name. The kinds:
#   typed           KEY typed once the echo is off: exit status 0, MESSAGE
#                   on a line of its own, the key nowhere on the screen
#   ctrl-c          Ctrl-C after part of the key: a non-zero exit status and
#                   nothing printed after the prompt
#   sigint-ignored  started with SIGINT ignored: Ctrl-C at the prompt changes
#                   nothing, and KEY typed afterwards is as in typed
#                   (skipped for Windows, where the console's Ctrl-C is no
#                   signal)
# and in each the terminal echoes again once the program has ended.
prompt_cases() {
    local command=$1 key=$2 message=$3 entry kind name
    for entry in "${@:4}"; do
        IFS='|' read -r kind name <<<"$entry"
        case $kind in
            typed) prompt_typed "$command" "$key" "$message" "$name" ;;
            ctrl-c) prompt_ctrl_c "$command" "$key" "$name" ;;
            sigint-ignored) [[ -n $EXE ]] || prompt_typed "$command" "$key" "$message" "$name" sigint-ignored ;;
            *) echo "prompt_cases: no case of kind \"$kind\"" >&2; exit 2 ;;
        esac
    done
}

# The prompt shows and the terminal no longer echoes: the program's own
# doing on Linux; under Wine, its console turns the echo off, with the line
# editing, a few seconds after it starts, and keys typed before are lost.
prompt_ready() { screen | grep -q '^Key:' && pane_settings | grep -Eq '(^| )-echo( |$)'; }
program_ended() { [[ -s $work/stty.txt ]]; }
# On Linux the program itself puts the echo back before it ends, so the
# settings taken right after it are the test. Under Wine the terminal
# belongs to Wine's console, which puts the echo back on its own time once
# the program has ended: there the pane's settings are watched until it does.
echo_restored() {
    grep -Eq '(^| )echo( |$)' "$work/stty.txt" ||
        { [[ -n $EXE ]] && wait_for "pane_settings | grep -Eq '(^| )echo( |$)'"; }
}

# With SIGINT ignored, as under nohup or trap '' INT, the program must keep
# it ignored while the echo is off: a handler of its own in the ignore's
# place would end it with 130. Ctrl-C goes before the key then, since the
# terminal drops the line typed so far.
prompt_typed() { # COMMAND KEY MESSAGE NAME [sigint-ignored]
    local ignored=${5:-}
    pane_start "${ignored:+trap '' INT; }$1"
    if ! wait_for prompt_ready; then
        fail "$4: no prompt with the echo off"
        return
    fi
    if [[ -n $ignored ]]; then
        tmux_ send-keys C-c
        sleep 0.5
    fi
    tmux_ send-keys -l "$2"
    tmux_ send-keys Enter
    if ! wait_for program_ended; then
        fail "$4: the program did not end"
    elif [[ $(cat "$work/status.txt") != 0 ]]; then
        fail "$4: exit status $(cat "$work/status.txt")${ignored:+, the ignored SIGINT was not kept}"
    elif ! screen | grep -qxF "$3"; then
        fail "$4: the message is not on the screen as it is"
    elif screen | grep -qF "$2"; then
        fail "$4: the key was echoed"
    elif ! echo_restored; then
        fail "$4: the terminal was left without echo"
    else
        echo "ok   $4"
    fi
}

# Part of the key first, so that Ctrl-C comes while the program reads.
prompt_ctrl_c() { # COMMAND KEY NAME
    pane_start "$1"
    if ! wait_for prompt_ready; then
        fail "$3: no prompt with the echo off"
        return
    fi
    tmux_ send-keys -l "${2:0:2}"
    sleep 0.3
    tmux_ send-keys C-c
    if ! wait_for program_ended; then
        fail "$3: the program did not end"
    elif [[ $(cat "$work/status.txt") == 0 ]]; then
        fail "$3: the program ended as if it had its key"
    elif [[ $(screen | sed '/^$/d' | wc -l) -gt 1 ]]; then
        fail "$3: printed something after the prompt"
    elif ! echo_restored; then
        fail "$3: the terminal was left without echo"
    else
        echo "ok   $3"
    fi
}
