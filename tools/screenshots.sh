#!/usr/bin/env bash
# Takes the screenshots of the documentation: the name plate (docs/plate.png) and, after
# a click on the name, the settings dialog "About" (docs/dialog.png). Runs the program
# on a virtual X server with a window manager, so the pictures show the window frames,
# in a scratch directory with its own owner list and settings, so no user data is used.
#
#   tools/screenshots.sh [BUILD_DIR]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

build=${1:-build}
plaqo=""
for candidate in "$build/plaqo" "$build/src/plaqo"; do
    [ -x "$candidate" ] && plaqo=$(realpath "$candidate") && break
done
[ -n "$plaqo" ] || { echo "plaqo is not built in $build yet" >&2; exit 2; }
# shellcheck source=tools/screen-session.sh
. tools/screen-session.sh

# Let the window manager place, decorate and focus a new window, and Qt paint it.
settle() {
    xdotool sleep 1
}

start_session 1024x768
xdotool mousemove 0 0
(cd "$work/run" && XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=xcb exec "$plaqo") \
    >"$work/plaqo.log" 2>&1 &
app_pid=$!

mkdir -p "$repo/docs"
plate=$(find_window "^名乗板 Ver1.1\$")
settle
shoot "$repo/docs/plate.png" "$plate"

# The name label fills the upper panel; a click on it opens the dialog.
xdotool mousemove --window "$plate" 60 36 click 1
dialog=$(find_window "^About\$")
xdotool mousemove 0 0 # keep the pointer, and so any hint, off the pictures
settle
shoot "$repo/docs/dialog.png" "$dialog"

xdotool windowactivate --sync "$plate" key --clearmodifiers alt+F4
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
