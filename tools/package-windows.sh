#!/usr/bin/env bash
# Packs the Windows build (tools/build-windows.sh) for users: a zip of the runnable folder
# and a per-user NSIS installer, both in build-windows/; then installs and uninstalls the
# installer silently under Wine and checks what it leaves behind.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${BUILD_WINDOWS:-$root/build-windows}
version=$(sed -n 's/^project(plaqo VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
name=plaqo-$version-win64
command -v makensis >/dev/null || {
    echo "makensis is missing: bash tools/install-deps.sh --windows" >&2
    exit 1
}

bash "$root/tools/build-windows.sh"

# What the program needs to run, and nothing of the build.
# shellcheck source=windows-common.sh
. "$root/tools/windows-common.sh"
mapfile -t files < <(windows_runtime_files)
stage=$out/package/$name
rm -rf "$out/package" && mkdir -p "$stage"
(cd "$out" && cp --parents "${files[@]}" "$stage/")
cp "$root/sample/plaqo.lst" "$stage/"
rm -f "$out/$name.zip"
(cd "$out/package" && zip -q -r -X "$out/$name.zip" "$name")
echo "built $out/$name.zip"

# The installer's File and Delete lines, from the same list.
nsh=$out/package/files.nsh
{
    echo "!macro InstallFiles"
    for d in "" $(printf '%s\n' "${files[@]}" | sed -n 's|/[^/]*$||p' | sort -u); do
        echo "    SetOutPath \"\$INSTDIR${d:+\\${d//\//\\}}\""
        for f in "${files[@]}"; do
            [ "$(dirname "$f" | sed 's|^\.$||')" = "$d" ] || continue
            echo "    File \"\${SRC}\\${f//\//\\}\""
        done
    done
    echo "!macroend"
    echo "!macro UninstallFiles"
    for f in "${files[@]}"; do echo "    Delete \"\$INSTDIR\\${f//\//\\}\""; done
    for d in $(printf '%s\n' "${files[@]}" | sed -n 's|/[^/]*$||p' | sort -ru); do
        echo "    RMDir \"\$INSTDIR\\${d//\//\\}\""
    done
    echo "!macroend"
} >"$nsh"
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DROOT="$root" -DSRC="$out" \
    -DFILES="$nsh" -DOUTFILE="$out/plaqo-$version-setup.exe" "$root/packaging/windows/plaqo.nsi"
echo "built $out/plaqo-$version-setup.exe"

bash "$root/tools/check-windows-installer.sh" "$out/plaqo-$version-setup.exe"
