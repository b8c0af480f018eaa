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
files=(plaqo.exe qt.conf Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll libstdc++-6.dll
    libgcc_s_seh-1.dll libwinpthread-1.dll platforms/qwindows.dll
    styles/qwindowsvistastyle.dll translations/qtbase_ja.qm)
stage=$out/package/$name
rm -rf "$out/package" && mkdir -p "$stage"
(cd "$out" && cp --parents "${files[@]}" "$stage/")
cp "$root/sample/plaqo.lst" "$stage/"
rm -f "$out/$name.zip"
(cd "$out/package" && zip -q -r -X "$out/$name.zip" "$name")
echo "built $out/$name.zip"

makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DROOT="$root" -DSRC="$out" \
    -DOUTFILE="$out/plaqo-$version-setup.exe" "$root/packaging/windows/plaqo.nsi"
echo "built $out/plaqo-$version-setup.exe"

bash "$root/tools/check-windows-installer.sh" "$out/plaqo-$version-setup.exe"
