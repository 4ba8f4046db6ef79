#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian packages as a packager does and checks them:
# - dpkg-buildpackage in a copy of the tree: the source package and the
#   binary packages; the tests run at build time only when
#   CORVANE_PACKAGE_BUILD_TESTS=1, since test.sh runs the same tests on the
#   same sources in its own two builds first (nocheck otherwise);
# - a second build of the binary packages from another copy, in another
#   folder, under umask 002, without the tests (nocheck) and without ccache:
#   its .deb files must equal the first build's byte for byte (diffoscope
#   shows where they differ);
# - lintian (-EvIL +pedantic) on the source and binary packages: no errors,
#   warnings or pedantic tags;
# - hardening-check on both programs;
# - the files, their permissions, the AppStream metadata and the manual pages;
# - corvane-cli installed alone onto a minimal Debian (apt-get's simulation
#   against the status of a minbase system) brings no Qt;
# - both packages installed on this machine: round trips through Free Pascal
#   with the installed programs, then purged, leaving nothing behind.
#
# Usage: package_check.sh OUTPUT_FOLDER   (emptied first; keeps the packages
# and logs)
set -euo pipefail

if [[ $# -ne 1 ]]; then
    echo "usage: $0 OUTPUT_FOLDER" >&2
    exit 2
fi
tests=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_tree=$(dirname "$tests")
mkdir -p "$1"
out=$(realpath "$1")
for tool in dpkg-buildpackage dpkg-source dpkg-parsechangelog dpkg-deb lintian hardening-check diffoscope \
    apt-get appstreamcli man fpc xz; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool not found in PATH" >&2; exit 1; }
done
sudo=()
if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null || { echo "FAIL: installing the packages needs root or sudo" >&2; exit 1; }
    sudo=(sudo)
fi

failures=0
fail() {
    echo "FAIL $*"
    failures=$((failures + 1))
}
pass() {
    echo "ok   $*"
}
indent() {
    sed 's/^/  | /'
}
timings=()
timed() { # NAME COMMAND...: runs COMMAND, notes its time
    local name=$1 start=$SECONDS status=0
    shift
    "$@" || status=$?
    timings+=("$(printf '%4d s  %s' $((SECONDS - start)) "$name")")
    return $status
}

rm -rf "${out:?}"/*
jobs=$(nproc)
version=$(dpkg-parsechangelog -l "$source_tree/debian/changelog" -SVersion)
upstream_version=${version%-*}
# Both builds take their time stamps from the changelog.
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$source_tree/debian/changelog" -STimestamp)
export SOURCE_DATE_EPOCH

# A copy of the source tree as a checkout has it: the files git knows
# (committed or not, ignored ones left out), or, outside git, everything
# but build folders.
copy_tree() { # DESTINATION
    mkdir -p "$1"
    if git -C "$source_tree" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        (cd "$source_tree" && git ls-files -z --cached --others --exclude-standard |
            while IFS= read -r -d '' file; do
                [[ -e $file || -L $file ]] && printf '%s\0' "$file"
            done | tar --null -T - -cf -) | tar -xf - --no-same-permissions -C "$1"
    else
        tar -C "$source_tree" --exclude='./build*' --exclude='./obj-*' -cf - . |
            tar -xf - --no-same-permissions -C "$1"
    fi
}

build() { # LOG COMMAND...: a build, its log kept, its end shown on failure
    local log=$1
    shift
    if "$@" >"$log" 2>&1; then
        return 0
    fi
    echo "  build failed, the end of $log:"
    tail -n 40 "$log" | indent
    return 1
}

# -- First build: source and binary packages, tests at build time.
echo "-- Building the source and binary packages (dpkg-buildpackage -us -uc)"
first=$out/first
tree=$first/corvane-$upstream_version
copy_tree "$tree"
# The upstream tarball: the tree without debian/, made reproducibly.
tar -C "$first" --exclude="corvane-$upstream_version/debian" --sort=name --mtime="@$SOURCE_DATE_EPOCH" \
    --owner=0 --group=0 --numeric-owner -cf - "corvane-$upstream_version" | xz -T1 -9 >"$first/corvane_$upstream_version.orig.tar.xz"
# ccache, when the caller uses it, must not rewrite the source paths the
# compiler sees (CCACHE_BASEDIR), or they would end up in the debugging data.
unset CCACHE_BASEDIR
build_options="parallel=$jobs"
build_profiles=()
if [[ ${CORVANE_PACKAGE_BUILD_TESTS:-0} != 1 ]]; then
    build_options="nocheck $build_options"
    build_profiles=(DEB_BUILD_PROFILES=nocheck)
fi
if timed "first build (source and binary, ${build_profiles[*]:-tests at build time})" \
    build "$first/build.log" env -C "$tree" DEB_BUILD_OPTIONS="$build_options" "${build_profiles[@]}" \
        dpkg-buildpackage -us -uc; then
    pass "dpkg-buildpackage -us -uc ($build_options)"
else
    fail "dpkg-buildpackage -us -uc ($build_options)"
    exit 1
fi
if [[ ${#build_profiles[@]} -gt 0 ]]; then
    echo "  (the tests at build time: CORVANE_PACKAGE_BUILD_TESTS=1)"
elif grep -q '100% tests passed' "$first/build.log"; then
    pass "the tests ran at build time: $(grep -E '^[0-9]+% tests passed' "$first/build.log")"
else
    fail "no test results in the build log"
fi

# -- Second build: binary packages only, elsewhere, umask 002, nocheck.
echo "-- Building the binary packages again: another folder, umask 002, nocheck, no ccache (dpkg-buildpackage -us -uc -b)"
second=$out/second-build-under-umask-002
second_build() (
    umask 002
    copy_tree "$second/corvane-$upstream_version" && cd "$second/corvane-$upstream_version" &&
        DEB_BUILD_OPTIONS="nocheck parallel=$jobs" DEB_BUILD_PROFILES=nocheck CCACHE_DISABLE=1 \
            dpkg-buildpackage -us -uc -b
)
if timed "second build (binary, nocheck, umask 002)" build "$second.log" second_build; then
    pass "dpkg-buildpackage -us -uc -b (nocheck, umask 002)"
else
    fail "dpkg-buildpackage -us -uc -b (nocheck, umask 002)"
    exit 1
fi

# -- Reproducibility.
mapfile -t debs < <(cd "$first" && ls ./*.deb)
mapfile -t second_debs < <(cd "$second" && ls ./*.deb)
if [[ "${debs[*]}" != "${second_debs[*]}" ]]; then
    fail "the builds made different packages: ${debs[*]} against ${second_debs[*]}"
fi
for deb in "${debs[@]}"; do
    deb=${deb#./}
    if cmp -s "$first/$deb" "$second/$deb"; then
        pass "reproducible: $deb ($(sha256sum "$first/$deb" | cut -c1-16)...)"
    else
        fail "not reproducible: $deb"
        diffoscope --no-progress "$first/$deb" "$second/$deb" 2>&1 | head -n 200 | indent || true
    fi
done

cli_deb=$(ls "$first"/corvane-cli_"$version"_*.deb)
gui_deb=$(ls "$first"/corvane_"$version"_*.deb)

# -- lintian: the source package and every binary package of the first
# build. Overridden tags are shown (O:) but count as lintian counts them:
# not at all. Experimental tags (X:) count whatever their severity.
if timed "lintian" lintian -EvIL +pedantic --show-overrides "$first"/corvane_"$version"_*.changes \
    >"$out/lintian.log" 2>&1 && ! grep -qE '^[EWPX]: ' "$out/lintian.log"; then
    pass "lintian -EvIL +pedantic: no errors, warnings, pedantic or experimental tags"
else
    fail "lintian -EvIL +pedantic reports errors, warnings, pedantic or experimental tags"
fi
grep -E '^[A-Z]: ' "$out/lintian.log" | indent || true

# -- The files of both packages.
root=$out/root
for deb in "$cli_deb" "$gui_deb"; do
    dpkg-deb -x "$deb" "$root"
done

# hardening-check: PIE, stack protector, fortified functions, RELRO and
# BIND_NOW. Control-flow protection is not asked: Debian 12's C start-up
# files carry no IBT/SHSTK property, so no program linked there has it.
if hardening-check --nocfprotection "$root/usr/libexec/corvane/corvane-cli" "$root/usr/libexec/corvane/corvane" \
    >"$out/hardening.log" 2>&1; then
    pass "hardening-check on corvane-cli and corvane"
else
    fail "hardening-check on corvane-cli and corvane"
fi
indent <"$out/hardening.log"

# package | path | mode (octal) | symbolic link target, for links
expected=(
    "corvane-cli|usr/libexec/corvane/corvane-cli|755|"
    "corvane-cli|usr/bin/corvane-cli||../libexec/corvane/corvane-cli"
    "corvane-cli|usr/share/man/man1/corvane-cli.1.gz|644|"
    "corvane-cli|usr/share/bash-completion/completions/corvane-cli|644|"
    "corvane-cli|usr/share/doc/corvane-cli/copyright|644|"
    "corvane-cli|usr/share/doc/corvane-cli/sealed-format.md.gz|644|"
    "corvane-cli|usr/share/doc/corvane-cli/changelog.gz|644|"
    "corvane-cli|usr/share/doc/corvane-cli/changelog.Debian.gz|644|"
    "corvane|usr/libexec/corvane/corvane|755|"
    "corvane|usr/bin/corvane||../libexec/corvane/corvane"
    "corvane|usr/share/applications/corvane.desktop|644|"
    "corvane|usr/share/icons/hicolor/scalable/apps/corvane.svg|644|"
    "corvane|usr/share/metainfo/org.example.corvane.metainfo.xml|644|"
    "corvane|usr/share/man/man1/corvane.1.gz|644|"
    "corvane|usr/share/doc/corvane/copyright|644|"
    "corvane|usr/share/doc/corvane/changelog.gz|644|"
    "corvane|usr/share/doc/corvane/changelog.Debian.gz|644|"
)
# Every template the build assembles, from its skeleton.
for skeleton in "$source_tree"/data/templates/*.dat.in; do
    template=$(basename "$skeleton" .in)
    expected+=("corvane-cli|usr/share/corvane/$template|644|"
               "corvane-cli|usr/libexec/corvane/$template||../../share/corvane/$template")
done
declare -A contents
contents[corvane-cli]=$(dpkg-deb -c "$cli_deb")
contents[corvane]=$(dpkg-deb -c "$gui_deb")
for entry in "${expected[@]}"; do
    IFS='|' read -r package path mode target <<<"$entry"
    if ! grep -qE " \./$path( -> |$)" <<<"${contents[$package]}"; then
        fail "$path is not in $package"
    elif [[ -n $target ]]; then
        if [[ -L $root/$path && $(readlink "$root/$path") == "$target" && -f $root/$path ]]; then
            pass "$package: $path -> $target"
        else
            fail "$package: $path is not a link to $target"
        fi
    elif [[ ! -f $root/$path || -L $root/$path ]]; then
        fail "$package: $path is no file"
    elif [[ $(stat -c %a "$root/$path") != "$mode" ]]; then
        fail "$package: $path has mode $(stat -c %a "$root/$path"), not $mode"
    else
        pass "$package: $path ($mode)"
    fi
done
odd=$(cd "$root" && find . \( -type d ! -perm 755 \) -o \( -type f ! -perm 644 ! -perm 755 \))
if [[ -z $odd ]]; then
    pass "every folder is 0755, every file 0644 or 0755"
else
    fail "unusual permissions:"
    (cd "$root" && ls -ld $odd) | indent
fi
for deb in "$cli_deb" "$gui_deb"; do
    if owners=$(dpkg-deb -c "$deb" | awk '$2 != "root/root"') && [[ -z $owners ]]; then
        pass "$(basename "$deb"): every file belongs to root/root"
    else
        fail "$(basename "$deb"): files of other owners"
        indent <<<"$owners"
    fi
done
if [[ $(dpkg-deb -f "$gui_deb" Depends) == *"corvane-cli (= $version)"* ]]; then
    pass "corvane depends on corvane-cli (= $version)"
else
    fail "corvane does not depend on corvane-cli (= $version): $(dpkg-deb -f "$gui_deb" Depends)"
fi
if dpkg-deb -f "$cli_deb" Depends | grep -qi qt; then
    fail "corvane-cli depends on Qt: $(dpkg-deb -f "$cli_deb" Depends)"
else
    pass "corvane-cli's dependencies name no Qt: $(dpkg-deb -f "$cli_deb" Depends)"
fi

# AppStream metadata together with the desktop entry and icon it refers to.
if appstreamcli validate-tree --no-net --strict "$root" >"$out/appstream.log" 2>&1; then
    pass "appstreamcli validate-tree"
else
    fail "appstreamcli validate-tree"
    indent <"$out/appstream.log"
fi
# Manual pages: groff warnings, as lintian would see them.
for page in corvane corvane-cli; do
    if LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
        man --warnings -E UTF-8 -l -Tutf8 -Z "$root/usr/share/man/man1/$page.1.gz" 2>"$out/man.log" >/dev/null &&
        [[ ! -s $out/man.log ]]; then
        pass "man page $page(1) formats without warnings"
    else
        fail "man page $page(1)"
        indent <"$out/man.log"
    fi
done

# -- corvane-cli alone on a minimal Debian. apt-get simulates the install
# offline: the packages it may choose from are those installed on this
# machine (their records from dpkg's status), and the minimal system is what
# apt-get itself picks for the required packages and apt, as debootstrap
# --variant=minbase does.
sim=$out/minimal-root
mkdir -p "$sim/repo" "$sim/lists/partial" "$sim/cache/archives/partial"
awk -v RS= '/\nStatus: install ok installed/ && !/^Package: corvane(-cli)?\n/ {print; print ""}' /var/lib/dpkg/status |
    awk '
    /^(Status|Config-Version):/ { next }
    /^Conffiles:/ { in_conffiles = 1; next }
    in_conffiles && /^ / { next }
    { in_conffiles = 0 }
    /^Package:/ { package = $2 }
    /^$/ { print "Filename: pool/" package ".deb"; print "Size: 1" }
    { print }' >"$sim/repo/Packages"
echo "deb [trusted=yes] file:$sim/repo ./" >"$sim/sources.list"
: >"$sim/status"
: >"$sim/extended_states"
cat >"$sim/apt.conf" <<EOF
Dir::State::status "$sim/status";
Dir::State::extended_states "$sim/extended_states";
Dir::State::Lists "$sim/lists";
Dir::Cache "$sim/cache";
Dir::Etc::SourceList "$sim/sources.list";
Dir::Etc::SourceParts "$sim/none";
Dir::Etc::Preferences "$sim/none";
Dir::Etc::PreferencesParts "$sim/none";
Debug::NoLocking "true";
APT::Install-Recommends "false";
EOF
mkdir -p "$sim/none"
simulate() { # PACKAGE...: the names apt-get would install onto the status
    APT_CONFIG=$sim/apt.conf apt-get install -s "$@" 2>"$sim/apt.err" | awk '/^Inst /{print $2}' | sort -u
}
installed_kib() { # NAME...: their total Installed-Size (KiB)
    local names=" $* "
    {
        awk -v RS= -v names="$names" '{
            split($0, lines, "\n"); name = substr(lines[1], 10)
            if (index(names, " " name " ") && match($0, /\nInstalled-Size: [0-9]+/))
                print substr($0, RSTART + 17, RLENGTH - 17)
        }' "$sim/repo/Packages"
        dpkg-deb -f "$cli_deb" Installed-Size
        [[ $names == *" corvane "* ]] && dpkg-deb -f "$gui_deb" Installed-Size
    } | awk '{ total += $1 } END { print total + 0 }'
}
if APT_CONFIG=$sim/apt.conf apt-get update -q >"$sim/update.log" 2>&1 &&
    required=$(awk -v RS= '/\nPriority: required/ || /\nEssential: yes/ { split($0, lines, "\n"); print substr(lines[1], 10) }' \
        "$sim/repo/Packages" | sort -u) &&
    simulate $required apt >"$sim/minbase.list" && [[ -s $sim/minbase.list ]]; then
    awk -v RS= 'NR == FNR { n = split($0, names, "\n"); for (i = 1; i <= n; i++) wanted[names[i]] = 1; next }
        { split($0, lines, "\n"); if (substr(lines[1], 10) in wanted) { print; print "" } }' \
        "$sim/minbase.list" <(awk -v RS= '/\nStatus: install ok installed/ {print; print ""}' /var/lib/dpkg/status) >"$sim/status"
    cli_brings=$(simulate "$cli_deb")
    gui_brings=$(simulate "$cli_deb" "$gui_deb")
    cli_count=$(grep -c . <<<"$cli_brings" || true)
    gui_count=$(grep -c . <<<"$gui_brings" || true)
    echo "  minimal system: $(grep -c . "$sim/minbase.list") packages"
    echo "  corvane-cli alone adds $cli_count package(s), $(installed_kib $cli_brings) KiB: $(echo $cli_brings)"
    echo "  corvane (with corvane-cli) adds $gui_count packages, $(($(installed_kib $gui_brings) / 1024)) MiB," \
        "$(grep -ci qt <<<"$gui_brings") of them Qt's"
    if [[ $cli_count -eq 0 ]]; then
        fail "apt-get would not install corvane-cli on the minimal system:"
        indent <"$sim/apt.err"
    elif grep -qi qt <<<"$cli_brings"; then
        fail "corvane-cli brings Qt onto a minimal system: $(grep -i qt <<<"$cli_brings" | paste -sd' ')"
    elif ! grep -q '^libqt6widgets6$' <<<"$gui_brings"; then
        # Else the simulation could not have seen Qt at all.
        fail "corvane would not bring Qt onto the minimal system either: the simulation is not sound"
    else
        pass "corvane-cli brings no Qt onto a minimal system; corvane does"
    fi
else
    fail "apt-get could not simulate a minimal system"
    cat "$sim/update.log" "$sim/apt.err" 2>/dev/null | indent
fi

# -- Installed on this machine, used, purged. Other worktrees' checks may do
# the same: the apt lock file keeps them apart.
packaged_paths() { # the paths in both packages that exist on this machine
    local path
    for deb in "$cli_deb" "$gui_deb"; do
        dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|; s|/$||; /^$/d'
    done | sort -u | while IFS= read -r path; do
        [[ -e $path || -L $path ]] && echo "$path"
    done
}
installed_check() {
    local lock=/tmp/apt.lock
    exec 9>>"$lock"
    flock 9
    "${sudo[@]}" apt-get purge -y -q corvane corvane-cli >/dev/null 2>&1 || true
    trap '"${sudo[@]}" apt-get purge -y -q corvane corvane-cli >/dev/null 2>&1 || true' EXIT
    local before
    before=$(packaged_paths)
    if "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
        -o DPkg::Lock::Timeout=300 "$cli_deb" "$gui_deb" >"$out/install.log" 2>&1; then
        pass "apt-get install corvane-cli corvane"
    else
        fail "apt-get install corvane-cli corvane"
        indent <"$out/install.log"
        return
    fi
    if [[ $(/usr/bin/corvane-cli --version) == "corvane-cli $upstream_version" ]]; then
        pass "the installed corvane-cli --version prints $upstream_version"
    else
        fail "the installed corvane-cli --version printed \"$(/usr/bin/corvane-cli --version 2>&1)\""
    fi
    # The template beside the installed program, through its links, is the
    # one in /usr/share/corvane.
    local run
    run=$(mktemp -d)
    echo 'correct horse battery staple' >"$run/key.txt"
    if (cd "$run" && /usr/bin/corvane-cli -o Same -m 'The treasure is under the oak' -k key.txt &&
        mkdir shared && cd shared && /usr/bin/corvane-cli -o Same -t /usr/share/corvane/corvane.dat \
            -m 'The treasure is under the oak' -k ../key.txt) >"$out/cli.log" 2>&1 &&
        cmp -s "$run/Same.pas" "$run/shared/Same.pas"; then
        pass "/usr/bin/corvane-cli takes the template in /usr/share/corvane through the link beside it"
    else
        fail "/usr/bin/corvane-cli and its template"
        indent <"$out/cli.log"
    fi
    rm -rf "$run"
    if "$tests/fpc_round_trip.sh" /usr/bin/corvane-cli /usr/share/corvane/corvane.dat >"$out/fpc.log" 2>&1 &&
        "$tests/fpc_unit_round_trip.sh" /usr/bin/corvane-cli >>"$out/fpc.log" 2>&1; then
        pass "round trips through fpc with the installed corvane-cli: program and unit templates"
    else
        fail "round trips through fpc with the installed corvane-cli"
        indent <"$out/fpc.log"
    fi
    # The window starts, finds its libraries and keeps running (offscreen).
    local status=0
    QT_QPA_PLATFORM=offscreen timeout 3 /usr/bin/corvane >"$out/corvane.log" 2>&1 || status=$?
    if [[ $status -eq 124 ]]; then
        pass "the installed corvane starts and runs"
    else
        fail "the installed corvane ended with status $status"
        indent <"$out/corvane.log"
    fi
    # (_completion_loader returns 124 once it has loaded a completion.)
    if bash -c 'source /usr/share/bash-completion/bash_completion; _completion_loader corvane-cli
                complete -p corvane-cli' >"$out/completion.log" 2>&1; then
        pass "bash-completion loads corvane-cli's completion: $(cat "$out/completion.log")"
    else
        fail "bash-completion does not load corvane-cli's completion"
        indent <"$out/completion.log"
    fi

    if "${sudo[@]}" apt-get purge -y -q corvane corvane-cli >"$out/purge.log" 2>&1; then
        pass "apt-get purge corvane corvane-cli"
    else
        fail "apt-get purge corvane corvane-cli"
        indent <"$out/purge.log"
    fi
    trap - EXIT
    flock -u 9
    local left
    left=$(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' corvane corvane-cli 2>/dev/null | grep -v '^un ' || true)
    left+=$'\n'$(comm -13 <(echo "$before") <(packaged_paths))
    for path in /usr/libexec/corvane /usr/share/corvane /usr/share/doc/corvane /usr/share/doc/corvane-cli \
        /usr/share/lintian/overrides/corvane /usr/share/lintian/overrides/corvane-cli /var/lib/dpkg/info/corvane.list \
        /var/lib/dpkg/info/corvane-cli.list; do
        [[ -e $path || -L $path ]] && left+=$'\n'"$path"
    done
    left=$(sed '/^$/d' <<<"$left" | sort -u)
    if [[ -z $left ]]; then
        pass "purged: no package state left, and of the packages' paths only the $(grep -c . <<<"$before") folders that were there before"
    else
        fail "left behind after the purge:"
        indent <<<"$left"
    fi
}
timed "install, use, purge" installed_check

echo "-- Times"
printf '  %s\n' "${timings[@]}"
[[ $failures -eq 0 ]] || { echo "$failures package check(s) failed" >&2; exit 1; }
echo "The Debian packages passed ($(basename "$cli_deb"), $(basename "$gui_deb"))"
