#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# corvane.exe's window under Wine, driven by keyboard as a user would drive
# it, on an Xvfb display managed by openbox: typing, Tab and Shift+Tab,
# arrows, Enter and Space on the button, Enter and Escape that do nothing,
# the save dialog with a typed path and the file compared with
# corvane-cli.exe's, a 40,000-character paste, the error box for a missing
# template, a folder nobody may write, a pasted message outside the ANSI
# code page and a pasted key with a line break, Alt+F4 with exit code 0,
# the layout scaled at 144 pixels per inch, and the names, roles and states
# a screen reader reads.
#
#   tests/win32_window_test.sh BUILD_DIR WINDOW_PROBE_EXE
#
# BUILD_DIR holds corvane.exe, corvane-cli.exe and corvane.dat. The test's
# files go to CORVANE_WINDOW_TEST_SCRATCH (default BUILD_DIR/win32-window-test),
# whose path is typed in the save dialog: ASCII only, as xdotool cannot type
# other letters into Wine. Wine runs on
# WINEPREFIX (default BUILD_DIR/wineprefix), on a desktop of the test's own
# (see WindowProbe.cpp). Keys go through XTEST only (xdotool key without
# --window): synthetic events leave Alt held inside Wine. What has the focus
# and what the boxes hold is read by WindowProbe.exe, since X11 cannot see
# inside a Wine window.
set -euo pipefail
# Wine with the address space laid out without randomisation, as the
# other tests run it (cmake/mingw-w64.cmake).
if [ -z "${CORVANE_FIXED_LAYOUT:-}" ]; then
    CORVANE_FIXED_LAYOUT=1 exec setarch "$(uname -m)" -R "$0" "$@"
fi

build=$(cd "$1" && pwd)
probe_exe=$(realpath "$2")
export WINEPREFIX=${WINEPREFIX:-$build/wineprefix} WINEARCH=win64 WINEDEBUG=-all
export CORVANE_TEST_DESKTOP=corvane-window-test
unset WAYLAND_DISPLAY

scratch=${CORVANE_WINDOW_TEST_SCRATCH:-$build/win32-window-test}
[ -d "$scratch/out/locked" ] && chattr -i "$scratch/out/locked" 2>/dev/null || true
rm -rf "$scratch"
mkdir -p "$scratch/app" "$scratch/out" "$scratch/cli"
# A mixed-case name, so that the title rule visibly changes the error box's
# caption; the template follows the executable's name.
app=$scratch/app
cp "$build/corvane.exe" "$app/CorvaneTest.exe"
cp "$build/corvane.dat" "$app/CorvaneTest.dat"
cp "$build/corvane-cli.exe" "$scratch/cli/"

# A Unix path as Wine's Z: drive spells it.
windows_path() { local path=${1//\//\\}; echo "Z:$path"; }

source "$(dirname "$0")/win32/x_session.sh"
source "$(dirname "$0")/wine_loader.sh"
wine=$(wine_loader "$build/corvane.exe") # the build's programs, the probe and reg alike
for tool in Xvfb openbox xdotool; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool not found"; exit 77; }
done
window_pid=
dpi_changed=
cleanup() {
    chattr -i "$scratch/out/locked" 2>/dev/null || true
    [ -n "$window_pid" ] && { probe close || true; }
    [ -n "$dpi_changed" ] && set_dpi
    x_session_stop
    return 0
}
trap cleanup EXIT
trap 'exit 1' INT TERM

x_session_start "$scratch"

probe() { "$wine" "$probe_exe" "$@" 2>/dev/null | tr -d '\r'; }
key() { xdotool key --clearmodifiers "$@"; }
type_text() { xdotool type --clearmodifiers --delay 15 "$1"; }

fail() {
    echo "FAIL: $*" >&2
    echo "-- window:" >&2
    probe state >&2 || true
    probe dialog >&2 || true
    import -window root "$scratch/failure.png" 2>/dev/null && echo "-- screen: $scratch/failure.png" >&2
    exit 1
}
step() { echo "-- [${SECONDS}s] $*"; }

# Waits until every KEY=VALUE line is in the output of `WindowProbe what`.
wait_for() {
    local what=$1 output missing
    shift
    for _ in $(seq 60); do
        output=$(probe "$what" || true)
        missing=
        for line in "$@"; do grep -qxF -- "$line" <<<"$output" || missing+=" $line"; done
        [ -z "$missing" ] && return 0
        sleep 0.1
    done
    fail "$what: no$missing in:"$'\n'"$output"
}
state_is() { wait_for state "$@"; }
# The state must hold and stay: a key that does nothing has had its time.
state_stays() {
    sleep 0.4
    state_is "$@"
    [ "$(probe dialog || true)" = none ] || fail "a dialog opened"
}
# The error box whose text begins with $1, closed with Enter.
error_box_starting() {
    wait_for dialog caption=Corvanetest icon button=OK
    local text
    text=$(probe dialog | sed -n 's/^text=//p')
    case $text in
        "$1"*) ;;
        *) fail "error box says: $text; expected it to begin with: $1" ;;
    esac
    # The reason is the system's, with the full stop rule applied once.
    [[ $text == *[!.]. && ${#text} -gt $((${#1} + 1)) ]] || fail "error box text: $text"
    key Return
}
# The save dialog, owned by the window, answered with a typed path.
save_as() {
    wait_for dialog owner=frmMain button=Cancel
    type_text "$(windows_path "$1")"
    key Return
}

close_with_alt_f4() {
    rm -f "$scratch/exit-code"
    key alt+F4
    for _ in $(seq 100); do [ -s "$scratch/exit-code" ] && break; sleep 0.05; done
    wait "$window_pid" 2>/dev/null || true
    window_pid=
    [ "$(cat "$scratch/exit-code" 2>/dev/null)" = 0 ] || fail "exit code $(cat "$scratch/exit-code" 2>/dev/null)"
}

# The display's pixels per inch for programs started from now on; without a
# value, back to the default of 96.
set_dpi() {
    if [ $# -eq 1 ]; then
        "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
    else
        "$wine" reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f >/dev/null 2>&1 || true
    fi
}

start_window() {
    (cd "$app" && "$wine" "$probe_exe" run "$(windows_path "$app/CorvaneTest.exe")" 2>>"$scratch/window.log"
     echo $? >"$scratch/exit-code") &
    window_pid=$!
    state_is focus=txtMensaje active=frmMain
}

message="Nos vemos al amanecer"
secret=clave

step "opens centred with its design layout and the focus in the empty message box"
# At 96 pixels per inch, whatever an earlier run interrupted before its
# clean-up left in the prefix.
set_dpi
start_window
state_is txtMensaje.length=0 txtClave.length=0
layout=$(probe layout)
for line in "client 0 0 394 75" "txtMensaje 16 32 161 21" "btnCifrar 304 30 75 25" "txtClave 192 32 97 21" "dpi 96"; do
    grep -qxF "$line" <<<"$layout" || fail "layout has no \"$line\":"$'\n'"$layout"
done
read -r _ x y width height < <(grep '^window ' <<<"$layout")
[ "$x" -eq $(((1024 - width) / 2)) ] && [ "$y" -eq $(((768 - height) / 2)) ] || fail "not centred: $x,$y ${width}x$height"
grep -Eq '^Label1 16 13 [1-9][0-9]* 13$' <<<"$layout" && grep -Eq '^Label2 192 13 [1-9][0-9]* 13$' <<<"$layout" ||
    fail "labels: $layout"
[ "$(xdotool search --name '^Corvane - https://corvane\.example\.org$' | wc -l)" -eq 1 ] || fail "caption"

step "typing, then Tab and Shift+Tab around the tab order, selecting a box's text"
type_text "$message"
state_is txtMensaje.length=${#message}
key Tab
state_is focus=btnCifrar
key Tab
state_is focus=txtClave
type_text "$secret"
state_is txtClave.length=${#secret}
key Tab
state_is focus=txtMensaje txtMensaje.selection=0-${#message}
key shift+Tab
state_is focus=txtClave txtClave.selection=0-${#secret}
key shift+Tab
state_is focus=btnCifrar
key shift+Tab
state_is focus=txtMensaje
[ "$(probe text txtMensaje)" = "$message" ] && [ "$(probe text txtClave)" = "$secret" ] || fail "texts"

step "a screen reader names each box after its label, and the key box as protected without its text"
# Active Accessibility names an edit box after the label just before it in
# creation order. Wine's oleacc knows edit boxes only: the button and the
# labels come as plain client objects there, their names the window texts.
accessible=$(probe accessible)
for line in txtMensaje.name=Mensaje txtMensaje.role=text txtMensaje.protected=0 "txtMensaje.value=$message" \
    txtClave.name=Clave txtClave.role=text txtClave.protected=1 btnCifrar.name=Cifrar; do
    grep -qxF -- "$line" <<<"$accessible" || fail "a screen reader is not told \"$line\":"$'\n'"$accessible"
done
key_value=$(sed -n 's/^txtClave\.value=//p' <<<"$accessible")
[ -n "$key_value" ] || fail "no value for the key box:"$'\n'"$accessible"
[[ $key_value != *"$secret"* ]] || fail "the key box gives its text away: $key_value"

step "arrows move the caret in a box and the focus on the button"
key End Left Left
state_is focus=txtMensaje txtMensaje.selection=$((${#message} - 2))-$((${#message} - 2))
key Down Up
state_is focus=txtMensaje
key Tab Right
state_is focus=txtClave
key shift+Tab Down
state_is focus=txtClave
key shift+Tab Left
state_is focus=txtMensaje txtMensaje.selection=0-${#message}
key Tab Up
state_is focus=txtMensaje

step "Enter in a box and Escape anywhere do nothing"
key Return
state_stays focus=txtMensaje active=frmMain txtMensaje.length=${#message} txtClave.length=${#secret}
key Escape
state_stays focus=txtMensaje active=frmMain
key Tab Tab Return Escape
state_stays focus=txtClave active=frmMain txtMensaje.length=${#message} txtClave.length=${#secret}
key shift+Tab Escape
state_stays focus=btnCifrar active=frmMain
[ -z "$(ls "$scratch/out")" ] && [ "$(ls "$app")" = "$(printf 'CorvaneTest.dat\nCorvaneTest.exe')" ] ||
    fail "a file appeared"

step "Space on the button asks where to save; cancelled, nothing is written"
key space
wait_for dialog owner=frmMain button=Cancel
state_is active=#32770 enabled=0
key Escape
state_is focus=btnCifrar active=frmMain enabled=1
[ -z "$(ls "$scratch/out")" ] || fail "a cancelled question wrote a file"

step "Enter on the button writes the file corvane-cli.exe writes for the same texts"
key Return
save_as "$scratch/out/Demo"
state_is focus=btnCifrar active=frmMain txtMensaje.length=${#message} txtClave.length=${#secret}
printf '%s' "$secret" >"$scratch/cli/key.txt"
(cd "$scratch/cli" && "$wine" corvane-cli.exe -o Demo -t "$(windows_path "$app/CorvaneTest.dat")" -m "$message" \
    -k key.txt </dev/null >/dev/null 2>&1) || fail "corvane-cli.exe failed"
cmp "$scratch/out/Demo.pas" "$scratch/cli/Demo.pas" || fail "the window's file differs from corvane-cli.exe's"

step "a 40,000-character paste into both boxes is encrypted whole"
# Wine hands the clipboard over to its X11 side a moment after it is set,
# and a paste in that moment finds it empty: each paste waits until the
# text has stayed on the clipboard.
clipboard_steady() {
    local steady=0
    for _ in $(seq 50); do
        if [ "$(probe clip-length)" = "$1" ]; then steady=$((steady + 1)); else steady=0; fi
        [ $steady -ge 3 ] && return 0
        sleep 0.1
    done
    fail "the clipboard does not keep $1 characters"
}
fill_clipboard() {
    probe clip "$1" || fail "cannot fill the clipboard"
    clipboard_steady "$1"
}
# The text, ASCII only: clip-length counts UTF-16 units.
fill_clipboard_text() {
    probe clip-text "$1" || fail "cannot fill the clipboard"
    clipboard_steady "${#1}"
}
fill_clipboard 40000
key shift+Tab ctrl+v
state_is focus=txtMensaje txtMensaje.length=40000
fill_clipboard 40000
key Tab Tab ctrl+v
state_is focus=txtClave txtClave.length=40000
key shift+Tab Return
save_as "$scratch/out/Long"
state_is focus=btnCifrar active=frmMain
for i in $(seq 0 3999); do printf 0123456789; done >"$scratch/cli/long.txt"
(cd "$scratch/cli" && "$wine" corvane-cli.exe -o Long -t "$(windows_path "$app/CorvaneTest.dat")" -f long.txt \
    -k long.txt </dev/null >/dev/null 2>&1) || fail "corvane-cli.exe failed on the long texts"
cmp "$scratch/out/Long.pas" "$scratch/cli/Long.pas" || fail "the long texts gave another file than corvane-cli.exe's"

step "a missing template shows the error box, and the window carries on"
mv "$app/CorvaneTest.dat" "$scratch/template.dat"
key space
error_box_starting "Cannot open file \"$(windows_path "$app/CorvaneTest.dat")\". "
state_is focus=btnCifrar active=frmMain enabled=1 txtMensaje.length=40000 txtClave.length=40000
mv "$scratch/template.dat" "$app/CorvaneTest.dat"

step "a folder nobody may write shows the error box, and the window carries on"
mkdir "$scratch/out/locked"
chattr +i "$scratch/out/locked"
key Return
save_as "$scratch/out/locked/Denied"
error_box_starting "Cannot create file \"$(windows_path "$scratch/out/locked/Denied.pas")\". "
state_is focus=btnCifrar active=frmMain enabled=1 txtMensaje.length=40000 txtClave.length=40000
chattr -i "$scratch/out/locked"
key Return
save_as "$scratch/out/Again"
state_is focus=btnCifrar active=frmMain
[ -s "$scratch/out/Again.pas" ] || fail "pressing the button again wrote nothing"

step "a pasted message the code page cannot hold shows the error box; both texts stay, nothing is written"
before=$(find "$scratch/out" | sort)
probe clip-text Zażółć || fail "cannot fill the clipboard"
for _ in $(seq 50); do [ "$(probe clip-length)" = 6 ] && break; sleep 0.1; done
key shift+Tab ctrl+v
state_is focus=txtMensaje txtMensaje.length=6
key Tab Return
error_box_starting "The message holds characters that code page "
state_is focus=btnCifrar active=frmMain enabled=1 txtMensaje.length=6 txtClave.length=40000
[ "$(find "$scratch/out" | sort)" = "$before" ] || fail "a refused message wrote a file"

step "with a sealed template the same message is sealed in UTF-8, and corvane-cli.exe --open gives it back"
cp "$app/CorvaneTest.dat" "$scratch/classic.dat"
cp "$build/corvane-sealed.dat" "$app/CorvaneTest.dat"
key Return
save_as "$scratch/out/Sealed"
state_is focus=btnCifrar active=frmMain
opened=$(cd "$scratch/cli" && "$wine" corvane-cli.exe --open "$(windows_path "$scratch/out/Sealed.pas")" -k long.txt \
             </dev/null 2>&1) || fail "corvane-cli.exe --open failed: $opened"
[ "$opened" = $'Zażółć\r' ] || fail "the sealed file gave back \"$opened\""

step "a pasted two-line key leaves its first line in the key box, and the file is sealed under that line"
# Wine's single-line box cuts a paste at its first LF, a CR before it
# included.
fill_clipboard_text $'abc\r\ndef'
key Tab ctrl+v
state_is focus=txtClave txtClave.length=3
[ "$(probe text txtClave)" = abc ] || fail "the key box holds \"$(probe text txtClave)\""
key shift+Tab Return
save_as "$scratch/out/FirstLine"
state_is focus=btnCifrar active=frmMain
printf abc >"$scratch/cli/first-line.txt"
opened=$(cd "$scratch/cli" && "$wine" corvane-cli.exe --open "$(windows_path "$scratch/out/FirstLine.pas")" \
             -k first-line.txt </dev/null 2>&1) || fail "the key \"abc\" does not open the file: $opened"
[ "$opened" = $'Zażółć\r' ] || fail "the file sealed under the pasted key gave back \"$opened\""

step "a pasted key holding a CR, which the box keeps, shows the two-line key's error box; nothing is written"
before=$(find "$scratch/out" | sort)
fill_clipboard_text $'abc\rdef'
key Tab ctrl+v
state_is focus=txtClave txtClave.length=7
key shift+Tab Return
wait_for dialog caption=Corvanetest icon button=OK "text=The key has more than one line; give it as a single line."
key Return
state_is focus=btnCifrar active=frmMain enabled=1 txtMensaje.length=6 txtClave.length=7
[ "$(find "$scratch/out" | sort)" = "$before" ] || fail "a key with a line break wrote a file"
cp "$scratch/classic.dat" "$app/CorvaneTest.dat"

step "Alt+F4 closes the window with exit code 0"
close_with_alt_f4

step "at 144 pixels per inch the font grows and the whole layout follows its text height"
dpi_changed=1
set_dpi 144
start_window
layout=$(probe layout)
grep -qxF "dpi 144" <<<"$layout" || fail "the display's resolution did not change:"$'\n'"$layout"
# value * textHeight / 13 to the nearest pixel, for the one text height that
# gives the client area.
scaled() { echo $((($1 * $2 + 6) / 13)); }
read -r _ _ _ client_width client_height < <(grep '^client ' <<<"$layout")
text_height=
for h in $(seq 14 40); do
    [ "$(scaled 394 "$h")" = "$client_width" ] && [ "$(scaled 75 "$h")" = "$client_height" ] && text_height=$h
done
[ -n "$text_height" ] || fail "the client area ${client_width}x$client_height is no scaled design:"$'\n'"$layout"
for control in "txtMensaje 16 32 161 21" "btnCifrar 304 30 75 25" "txtClave 192 32 97 21"; do
    read -r name left top width height <<<"$control"
    line="$name $(scaled "$left" "$text_height") $(scaled "$top" "$text_height") $(scaled "$width" "$text_height")"
    line+=" $(scaled "$height" "$text_height")"
    grep -qxF "$line" <<<"$layout" || fail "at text height $text_height expected \"$line\" in:"$'\n'"$layout"
done
grep -Eq "^Label1 $(scaled 16 "$text_height") $(scaled 13 "$text_height") [0-9]+ $text_height\$" <<<"$layout" &&
    grep -Eq "^Label2 $(scaled 192 "$text_height") $(scaled 13 "$text_height") [0-9]+ $text_height\$" <<<"$layout" ||
    fail "labels at text height $text_height:"$'\n'"$layout"
close_with_alt_f4
set_dpi
dpi_changed=

echo "All window tests passed in ${SECONDS}s"
