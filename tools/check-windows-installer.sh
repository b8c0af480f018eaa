#!/usr/bin/env bash
# Installs the Windows installer silently (/S) into a fresh Wine prefix, checks the program
# files, the Start-menu shortcut and the starter owner list, runs the uninstaller silently
# and checks that it took the program away and left the user's list and settings alone.
#   check-windows-installer.sh SETUP.EXE
set -euo pipefail
setup=$(realpath "${1:?usage: check-windows-installer.sh SETUP.EXE}")

# shellcheck source=find-wine.sh
. "$(dirname "$0")/find-wine.sh"

prefix=$(mktemp -d "${TMPDIR:-/tmp}/plaqo-setup.XXXXXX")
cleanup() {
    WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true
    rm -rf "$prefix"
}
trap cleanup EXIT
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
unset DISPLAY
timeout 300 "$wine" wineboot --init >/dev/null 2>&1 || true
"$wineserver" -w

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# unix PATH: a Windows path of the prefix as a file name here.
unix() {
    "$wine" winepath -u "$1" 2>/dev/null | tr -d '\r'
}
expand() {
    "$wine" cmd /c echo "$1" 2>/dev/null | tr -d '\r'
}

timeout 120 "$wine" "$setup" /S || fail "the installer failed"
"$wineserver" -w
shell_folder() {
    "$wine" reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders' \
        /v "$1" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_SZ *//p"
}
instdir=$(unix "$(expand '%LOCALAPPDATA%')\\Programs\\Plaqo")
listdir_win=$(shell_folder Personal)\\Plaqo
listdir=$(unix "$listdir_win")
startmenu=$(unix "$(shell_folder Programs)")
# shellcheck source=windows-common.sh
. "$(dirname "$0")/windows-common.sh"
for f in $(windows_runtime_files) uninstall.exe; do
    [ -f "$instdir/$f" ] || fail "$f was not installed into $instdir"
done
[ -f "$startmenu/名乗板.lnk" ] || fail "no Start-menu shortcut 名乗板 in $startmenu"
# The shortcut starts the program in the folder of the owner list.
strings -el "$startmenu/名乗板.lnk" | grep -qxF "$listdir_win" ||
    fail "the shortcut does not start the program in $listdir_win"
[ -f "$listdir/plaqo.lst" ] || fail "no starter owner list in $listdir"

# A list of the user's own survives a second installation and the uninstallation, and so
# do the settings.
printf 'own\r\n' >"$listdir/plaqo.lst"
"$wine" reg add 'HKCU\Software\Quillmoor\Plaqo' /v Width /t REG_DWORD /d 365 /f >/dev/null 2>&1
timeout 120 "$wine" "$setup" /S || fail "the second installation failed"
"$wineserver" -w
[ "$(cat "$listdir/plaqo.lst")" = $'own\r' ] || fail "the installer overwrote the user's list"

# _?= runs the uninstaller in place, so that it is waited for.
timeout 120 "$wine" "$instdir/uninstall.exe" /S "_?=$(expand '%LOCALAPPDATA%')\\Programs\\Plaqo" ||
    fail "the uninstaller failed"
"$wineserver" -w
rm -f "$instdir/uninstall.exe" && rmdir "$instdir" 2>/dev/null || true
[ ! -e "$instdir" ] || fail "the uninstaller left $(find "$instdir" | head -n 3)"
[ ! -e "$startmenu/名乗板.lnk" ] || fail "the uninstaller left the shortcut"
[ "$(cat "$listdir/plaqo.lst")" = $'own\r' ] || fail "the uninstaller touched the user's list"
"$wine" reg query 'HKCU\Software\Quillmoor\Plaqo' /v Width >/dev/null 2>&1 ||
    fail "the uninstaller removed the settings"
echo "ok: installed, reinstalled and uninstalled under Wine"
