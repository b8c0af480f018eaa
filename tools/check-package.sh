#!/usr/bin/env bash
# Checks the Debian package that `make package` builds: its control fields and files,
# lintian, the licence and the changelog, the desktop entry, the AppStream record, the
# icons and the manual pages; that `make package` asks for no package of the Windows
# build (Wine, MinGW) nor of the sanitizer build, not even through dependencies; then installs
# it, checks the installed programs, starts the installed plate under Xvfb and closes it,
# and removes the package again.
#
#   tools/check-package.sh [BUILD_DIR | PACKAGE.deb]      (default: build)
#
# Needs root or sudo for dpkg. Refuses to run when a plaqo package is already installed,
# so that it never removes a copy it did not put there.
set -euo pipefail
cd "$(dirname "$0")/.."

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo

arg=${1:-build}
if [ -f "$arg" ]; then
    deb=$arg
else
    # shellcheck disable=SC2012 # package file names are plain
    deb=$(ls -t "$arg"/plaqo_*.deb 2>/dev/null | head -n 1 || true)
    [ -n "$deb" ] || { echo "no plaqo_*.deb in $arg: run 'make package' first" >&2; exit 2; }
fi
deb=$(realpath "$deb")
version=$(sed -n 's/^project(plaqo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
app_id=io.github.quillmoor.plaqo

# The stored Name's bytes in hex: through the test tree's store-neutral reader when the
# package comes with its build tree, else straight from the SQLite file.
record_tool=""
[ -d "$arg" ] && [ -x "$arg/tests/tst_storage/plaqo_record" ] &&
    record_tool=$(realpath "$arg/tests/tst_storage/plaqo_record")
saved_name() {
    if [ -n "$record_tool" ]; then
        "$record_tool" dump "$1" | awk -F'|' '$1 == "Name" { print $3 }'
    else
        sqlite3 "$1/plaqo/registry.db" \
            "SELECT hex(data) FROM vals WHERE key = 'Software\\Quillmoor\\Plaqo' AND name = 'Name'" 2>/dev/null
    fi
}

failures=0
pass() { echo "ok    $*"; }
fail() { echo "FAIL  $*"; failures=$((failures + 1)); }
check() { # check DESCRIPTION COMMAND...
    local what=$1
    shift
    if "$@" >"$work/said" 2>&1; then
        pass "$what"
    else
        fail "$what"
        sed 's/^/    /' "$work/said"
    fi
}

for tool in dpkg-deb dpkg-parsechangelog lintian apt-cache make desktop-file-validate appstreamcli groff iconv Xvfb openbox xdotool xprop sqlite3; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: bash tools/install-deps.sh --package" >&2; exit 2; }
done
# A run that was killed leaves its test install behind, with the mark it set; remove that
# one. Any other installed plaqo is the administrator's: leave it and say so.
test_mark=/var/lib/plaqo-check-package.installed
if dpkg-query -W -f='${Status}' plaqo 2>/dev/null | grep -q "ok installed"; then
    if [ -f "$test_mark" ]; then
        echo "removing the test install that an earlier check left behind"
        $SUDO dpkg -r plaqo >/dev/null
        $SUDO rm -f "$test_mark"
    else
        echo "a plaqo package is already installed; remove it first (dpkg -r plaqo)" >&2
        exit 2
    fi
fi

work=$(mktemp -d)
xvfb_pid=""
wm_pid=""
plate_pid=""
installed=no
cleanup() {
    [ -z "$plate_pid" ] || kill "$plate_pid" 2>/dev/null || true
    [ -z "$wm_pid" ] || kill "$wm_pid" 2>/dev/null || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    if [ "$installed" = yes ]; then
        $SUDO dpkg -r plaqo >/dev/null && $SUDO rm -f "$test_mark" && echo "removed the package again"
    fi
    rm -rf "$work"
}
trap cleanup EXIT

echo "== $deb"

# -- The package as built ---------------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
depends_on() { field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -qx "$1"; }
check "Package is plaqo" test "$(field Package)" = plaqo
check "Version is $version" test "$(field Version)" = "$version"
check "Section is utils" test "$(field Section)" = utils
check "Maintainer is set" test -n "$(field Maintainer)"
for dep in libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins libsqlite3-0 fonts-ipafont-gothic; do
    check "depends on $dep" depends_on "$dep"
done

expected=(
    /usr/bin/plaqo
    /usr/bin/plaqo-editor
    "/usr/share/applications/$app_id.desktop"
    "/usr/share/metainfo/$app_id.metainfo.xml"
    /usr/share/man/man1/plaqo.1.gz
    /usr/share/man/man1/plaqo-editor.1.gz
    /usr/share/doc/plaqo/copyright
    /usr/share/doc/plaqo/changelog.gz
)
icon_sizes=(16 24 32 48 64 128 256)
for size in "${icon_sizes[@]}"; do
    expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/plaqo.png")
done
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$work/contents"
for f in "${expected[@]}"; do
    check "holds $f" grep -qx "$f" "$work/contents"
done

root=$work/root
dpkg-deb -x "$deb" "$root"
check "desktop entry is valid" desktop-file-validate "$root/usr/share/applications/$app_id.desktop"
metainfo=$root/usr/share/metainfo/$app_id.metainfo.xml
check "AppStream record is valid, pedantic" appstreamcli validate --pedantic --no-net "$metainfo"
check "AppStream record gives the licence MIT" grep -q '<project_license>MIT</project_license>' "$metainfo"
check "AppStream record has a home page" grep -q '<url type="homepage">https://' "$metainfo"
check "AppStream record has the release $version" grep -q "<release version=\"$version\"" "$metainfo"
for shot in plate dialog; do
    check "AppStream record shows docs/$shot.png" sh -c "grep -q 'docs/$shot.png</image>' '$metainfo' && test -f docs/$shot.png"
done
check "AppStream record launches the desktop entry" \
    grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$root/usr/share/metainfo/$app_id.metainfo.xml"
check "desktop entry starts plaqo" grep -qx 'Exec=plaqo' "$root/usr/share/applications/$app_id.desktop"
check "desktop entry names the icon plaqo" grep -qx 'Icon=plaqo' "$root/usr/share/applications/$app_id.desktop"
for size in "${icon_sizes[@]}"; do
    png=$root/usr/share/icons/hicolor/${size}x${size}/apps/plaqo.png
    # PNG signature, then IHDR: width, height, bit depth and colour type: 4-bit palette
    # (the 16-colour pictures) up to 32, 8-bit RGBA above.
    if ((size <= 32)); then kind=0403 what="16-colour"; else kind=0806 what="RGBA"; fi
    check "icon ${size}x${size} is a ${size} x ${size} $what PNG" test \
        "$(od -An -tx1 -N26 "$png" | tr -d ' \n')" = "$(printf '89504e470d0a1a0a0000000d49484452%08x%08x' "$size" "$size")$kind"
    if ((size == 32)); then source=resources/plaqo.png; else source=resources/plaqo-$size.png; fi
    check "icon ${size}x${size} is $source, drawn for that size" cmp "$png" "$source"
done
check "the icon files are what resources/make-icon.py draws" python3 resources/make-icon.py --check

# -- Licence, changelog, lintian -------------------------------------------------------------
copyright=$root/usr/share/doc/plaqo/copyright
check "LICENSE is the MIT licence" grep -qx 'MIT License' LICENSE
check "copyright file is machine-readable" \
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright"
check "copyright file gives the licence of every file as Expat (MIT)" \
    sh -c "grep -A1 -x 'Files: \*' '$copyright' | grep -q '^Copyright: ' && grep -qx 'License: Expat' '$copyright'"
# The licence text of the copyright file (its last paragraph, indented, blank lines as
# " .") is LICENSE's.
awk '/^License: Expat$/ { n = NR } { line[NR] = $0 } END { for (i = n + 1; i <= NR; i++) print line[i] }' \
    "$copyright" | sed 's/^ //; s/^\.$//' >"$work/license-deb"
sed -n '/^Permission is hereby granted/,$p' LICENSE >"$work/license-repo"
check "copyright file holds the text of LICENSE" diff "$work/license-deb" "$work/license-repo"
for holder in $(sed -n 's/^Copyright (c) [0-9]* //p' LICENSE | tr ' ' '_'); do
    check "copyright file names ${holder//_/ }" grep -q "${holder//_/ }" "$copyright"
done
changelog=$root/usr/share/doc/plaqo/changelog.gz
check "changelog.gz is compressed without a name or time" \
    test "$(od -An -tx1 -j3 -N5 "$changelog" | tr -d ' \n')" = 0000000000
check "changelog's latest version is $version" \
    test "$(zcat "$changelog" | dpkg-parsechangelog -l- -SVersion 2>/dev/null)" = "$version"
lintian --no-tag-display-limit "$deb" >"$work/lintian" 2>&1 || true
check "lintian reports no error" sh -c "! grep '^E: ' '$work/lintian'"
grep -E '^[WI]: ' "$work/lintian" | sed 's/^/    lintian: /' || true

# -- What `make package` installs ----------------------------------------------------------
# The install-deps.sh calls `make package` would run, their package lists, and every
# package those depend on (recommendations are not installed): none may be Wine, MinGW
# or clang, so that packaging on a machine without them does not bring them in.
make -n package 2>/dev/null | sed -n 's/^.*tools\/install-deps\.sh\(.*\)$/\1/p' >"$work/deps-calls"
check "make package installs its packages through tools/install-deps.sh" test -s "$work/deps-calls"
check "make package asks for no group but packaging" \
    sh -c "! grep -qE -- '--(extra|windows|sanitize|bench)' '$work/deps-calls'"
while read -r args; do
    # shellcheck disable=SC2086 # the options as make would pass them
    bash tools/install-deps.sh --list $args
done <"$work/deps-calls" | sort -u >"$work/deps"
check "the packaging group holds lintian, dpkg-dev, appstream and desktop-file-utils" \
    sh -c "for p in lintian dpkg-dev appstream desktop-file-utils; do grep -qx \$p '$work/deps' || exit 1; done"
# shellcheck disable=SC2046 # one package a word
apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
    --no-replaces --no-enhances $(cat "$work/deps") 2>/dev/null | grep -v '^ ' | sort -u >"$work/closure"
check "make package would install no Wine, MinGW or clang, directly or by dependency" \
    sh -c "test -s '$work/closure' && ! grep -E '^(wine|libwine|fonts-wine|g\+\+-mingw|gcc-mingw|mingw|binutils-mingw|clang|libclang)' '$work/closure'"

for page in plaqo plaqo-editor; do
    gz=$root/usr/share/man/man1/$page.1.gz
    check "manual page $page(1) renders without warnings" \
        test -z "$(zcat "$gz" | groff -k -man -Tutf8 -ww -z 2>&1)"
done
check "plaqo(1) names the owner list and the settings database" \
    sh -c "zcat '$root/usr/share/man/man1/plaqo.1.gz' | grep -q 'plaqo.lst' && zcat '$root/usr/share/man/man1/plaqo.1.gz' | grep -q 'registry.db'"

# -- Installed ----------------------------------------------------------------------------
echo "== installing"
$SUDO touch "$test_mark"
if ! $SUDO dpkg -i "$deb" >"$work/dpkg.log" 2>&1; then
    # Missing dependencies leave the package unconfigured; apt fetches them and finishes it.
    $SUDO apt-get -f install -y -qq >>"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; }
fi
if dpkg-query -W -f='${Status}' plaqo 2>/dev/null | grep -q "ok installed"; then
    installed=yes
    pass "package installs"
else
    cat "$work/dpkg.log"
    fail "package installs"
fi
if [ "$installed" = yes ]; then
    check "plaqo is on PATH as /usr/bin/plaqo" test "$(command -v plaqo)" = /usr/bin/plaqo
    check "plaqo-editor is on PATH as /usr/bin/plaqo-editor" test "$(command -v plaqo-editor)" = /usr/bin/plaqo-editor
    dpkg -L plaqo >"$work/listed"
    for f in "${expected[@]}"; do
        check "dpkg -L plaqo lists $f" grep -qx "$f" "$work/listed"
    done
    for program in plaqo plaqo-editor; do
        check "$program finds all its libraries" \
            sh -c "ldd /usr/bin/$program >'$work/ldd' && ! grep -q 'not found' '$work/ldd'"
    done
    check "installed desktop entry is valid" desktop-file-validate /usr/share/applications/$app_id.desktop
    check "installed AppStream record is valid" appstreamcli validate --no-net /usr/share/metainfo/$app_id.metainfo.xml

    # Started from the menu the plate runs in the home directory: give it one with an owner
    # list, and a settings directory of its own, then close it as the user would (Alt+F4,
    # through the window manager). Closing saves the settings, so the database must then
    # hold the first name of the list, in code page 932 with its closing NUL.
    home=$work/home
    mkdir -p "$home/.config"
    printf '山田 太郎\r\n佐藤\r\n' | iconv -f UTF-8 -t CP932 >"$home/plaqo.lst"
    first_name_hex=$(printf '山田 太郎' | iconv -f UTF-8 -t CP932 | od -An -tx1 | tr -d ' \n' | tr a-f A-F)00
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    exec 3>&-
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    [ -s "$work/display" ] || { cat "$work/xvfb.log"; fail "Xvfb gave no display"; exit 1; }
    DISPLAY=:$(head -n 1 "$work/display")
    export DISPLAY
    openbox >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
        { cat "$work/openbox.log"; fail "openbox never came up"; exit 1; }
    (cd "$home" && HOME=$home XDG_CONFIG_HOME=$home/.config QT_QPA_PLATFORM=xcb exec plaqo) \
        >"$work/plaqo.log" 2>&1 &
    plate_pid=$!
    plate=""
    for _ in $(seq 300); do
        for w in $(xdotool search --onlyvisible --pid "$plate_pid" 2>/dev/null); do
            [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "名乗板 Ver1.1" ] && plate=$w
        done
        [ -n "$plate" ] && break
        kill -0 "$plate_pid" 2>/dev/null || break
        sleep 0.1
    done
    check "installed plaqo shows the name plate" test -n "$plate"
    if [ -n "$plate" ]; then
        xdotool windowactivate --sync "$plate" key --clearmodifiers alt+F4
        for _ in $(seq 300); do kill -0 "$plate_pid" 2>/dev/null || break; sleep 0.1; done
        if kill -0 "$plate_pid" 2>/dev/null; then
            fail "closing the plate ends it (still running after 30 s; stopped)"
            kill "$plate_pid"
            wait "$plate_pid" || true
        else
            status=0
            wait "$plate_pid" || status=$?
            check "closing the plate ends it with status 0 (was $status)" test "$status" -eq 0
        fi
        plate_pid=""
        db=$home/.config/plaqo/registry.db
        check "closing saved the settings in ~/.config/plaqo/registry.db" test -f "$db"
        check "the saved Name is the list's first name" test "$(saved_name "$home/.config")" \
            = "$first_name_hex"
    else
        sed 's/^/    plaqo: /' "$work/plaqo.log"
    fi
fi

echo
if ((failures)); then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
