#!/usr/bin/env bash
# Runs tst_scale on its own Xvfb with openbox, at one scale:
#   run_x11.sh TST_SCALE xft:DPI       Xft.dpi as a desktop's display setting gives it
#   run_x11.sh TST_SCALE factor:F      Qt's own QT_SCALE_FACTOR
#   run_x11.sh TST_SCALE tall:DPI      Xft.dpi, and a title bar far taller than the frame the
#                                      layouts were drawn for
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../e2e/x11.sh
. "$here/../e2e/x11.sh"
[ $# -eq 2 ] || {
    echo "usage: $0 TST_SCALE xft:DPI|factor:F|tall:DPI" >&2
    exit 2
}
test_program=$(realpath "$1")
kind=${2%%:*}
value=${2#*:}
scenario=scale-$kind-$value

work=$(mktemp -d)
set -E
trap 'end_run $?' EXIT
# A screen large enough for the windows at twice their size.
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
until_ok 10 test -s "$work/display" || fail "Xvfb gave no display: $(cat "$work/xvfb.log")"
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_ENABLE_HIGHDPI_SCALING QT_FONT_DPI

config=()
case $kind in
xft | tall)
    # What a desktop's display setting writes, and Qt scales by.
    xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	$value"
    expect=$(awk -v d="$value" 'BEGIN { print d / 96 }')
    ;;
factor)
    export QT_SCALE_FACTOR=$value
    expect=$value
    ;;
*) fail "unknown setting $2" ;;
esac
if [ "$kind" = tall ]; then
    # A title font of 30 points gives a caption bar of some 40 pixels at 96 per inch.
    cat >"$work/rc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <theme>
    <font place="ActiveWindow"><name>sans</name><size>30</size></font>
    <font place="InactiveWindow"><name>sans</name><size>30</size></font>
  </theme>
</openbox_config>
XML
    config=(--config-file "$work/rc.xml")
    # The plate at the layout's size, as at a first start: a stored size is taken as it is.
    export PLAQO_SCALE_FIRST_START=1
fi
openbox --sm-disable "${config[@]}" --startup "touch $work/wm-ready" >"$work/openbox.log" 2>&1 &
wm_pid=$!
until_ok 20 test -e "$work/wm-ready" || fail "openbox did not start"

export QT_QPA_PLATFORM=xcb PLAQO_EXPECT_SCALE=$expect
cd "$work"
"$test_program" -maxwarnings 0
