#!/usr/bin/env bash
# Checks the Debian package that `make package` builds: its control fields and files,
# the desktop entry, the AppStream record, the icons and the manual pages; then installs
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

for tool in dpkg-deb desktop-file-validate appstreamcli groff iconv Xvfb openbox xdotool xprop sqlite3; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: bash tools/install-deps.sh --package" >&2; exit 2; }
done
if dpkg-query -W -f='${Status}' plaqo 2>/dev/null | grep -q "ok installed"; then
    echo "a plaqo package is already installed; remove it first (dpkg -r plaqo)" >&2
    exit 2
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
        $SUDO dpkg -r plaqo >/dev/null && echo "removed the package again"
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
    /usr/share/icons/hicolor/32x32/apps/plaqo.png
    /usr/share/icons/hicolor/64x64/apps/plaqo.png
    /usr/share/icons/hicolor/128x128/apps/plaqo.png
    /usr/share/man/man1/plaqo.1.gz
    /usr/share/man/man1/plaqo-editor.1.gz
)
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$work/contents"
for f in "${expected[@]}"; do
    check "holds $f" grep -qx "$f" "$work/contents"
done

root=$work/root
dpkg-deb -x "$deb" "$root"
check "desktop entry is valid" desktop-file-validate "$root/usr/share/applications/$app_id.desktop"
check "AppStream record is valid" appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml"
check "AppStream record launches the desktop entry" \
    grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$root/usr/share/metainfo/$app_id.metainfo.xml"
check "desktop entry starts plaqo" grep -qx 'Exec=plaqo' "$root/usr/share/applications/$app_id.desktop"
check "desktop entry names the icon plaqo" grep -qx 'Icon=plaqo' "$root/usr/share/applications/$app_id.desktop"
for size in 32 64 128; do
    png=$root/usr/share/icons/hicolor/${size}x${size}/apps/plaqo.png
    # PNG signature, then IHDR: width, height, bit depth 4, colour type 3 (palette)
    check "icon ${size}x${size} is a ${size} x ${size}, 16-colour PNG" test \
        "$(od -An -tx1 -N26 "$png" | tr -d ' \n')" = "$(printf '89504e470d0a1a0a0000000d49484452%08x%08x0403' "$size" "$size")"
done
for page in plaqo plaqo-editor; do
    gz=$root/usr/share/man/man1/$page.1.gz
    check "manual page $page(1) renders without warnings" \
        test -z "$(zcat "$gz" | groff -k -man -Tutf8 -ww -z 2>&1)"
done
check "plaqo(1) names the owner list and the settings database" \
    sh -c "zcat '$root/usr/share/man/man1/plaqo.1.gz' | grep -q 'plaqo.lst' && zcat '$root/usr/share/man/man1/plaqo.1.gz' | grep -q 'registry.db'"

# -- Installed ----------------------------------------------------------------------------
echo "== installing"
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
    DISPLAY=:$(head -n 1 "$work/display")
    export DISPLAY
    openbox >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done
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
        check "the saved Name is the list's first name" test "$(sqlite3 "$db" \
            "SELECT hex(data) FROM vals WHERE key = 'Software\\Quillmoor\\Plaqo' AND name = 'Name'" 2>/dev/null)" \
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
