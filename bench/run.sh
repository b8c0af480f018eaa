#!/usr/bin/env bash
# Measures the plate against baselines built and run in the same invocation, on a
# virtual X server of its own, and prints one table (bench/README.md says how to read
# it). Every figure is a median over several runs, with the spread, and its ratio to
# the baseline's median: the machine is shared, so absolute times drift from one
# invocation to the next, while programs run side by side drift together.
#
#   bench/run.sh [BUILD_DIR]            (default: build; takes about three minutes)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
build=$(realpath -m "${1:-build}")

# The bare Xft window, the watcher's Damage and XTEST need their headers.
if ! pkg-config --exists xft xdamage xtst; then
    echo "bench: installing the X development headers the benchmarks need (tools/install-deps.sh --bench)"
    bash tools/install-deps.sh --bench
fi
bash tools/install-deps.sh
if [ -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" >/dev/null
else
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target bench_programs >/dev/null
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")

bin=$build/bench
plaqo=$build/src/plaqo
plate="名乗板 Ver1.1"
plate_key=${plate// /_}
for tool in Xvfb sqlite3 iconv awk; do
    command -v "$tool" >/dev/null || { echo "bench: $tool is missing: bash tools/install-deps.sh" >&2; exit 2; }
done

work=$(mktemp -d /tmp/plaqo-bench.XXXXXX)
xvfb_pid=""
cleanup() {
    # Whatever a failed step left running: drivers end their own programs.
    jobs -p | xargs -r kill 2>/dev/null || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/res" "$work/runtime" "$work/lists"
chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY SESSION_MANAGER

# No window manager: nothing but the programs under test draws. -noreset keeps the
# server from starting over (~80 ms) whenever its last client leaves.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=:$(head -n 1 "$work/display")

started=$(date +%s)
log=$work/drive.log

# --- data -----------------------------------------------------------------------------

hex() { printf '%s' "$1" | iconv -f UTF-8 -t CP932 | od -An -v -tx1 | tr -d ' \n'; }
le32() { printf '%02x%02x%02x%02x' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255)); }

# record CONFIG_DIR TENMETU LEFT TOP: a stored settings record in the store's layout.
record() {
    local db=$1/plaqo/registry.db k='Software\Quillmoor\Plaqo'
    mkdir -p "$1/plaqo"
    rm -f "$db"
    sqlite3 "$db" <<EOF
CREATE TABLE keys (path TEXT PRIMARY KEY COLLATE NOCASE) WITHOUT ROWID;
CREATE TABLE vals (key  TEXT NOT NULL COLLATE NOCASE,
                   name TEXT NOT NULL COLLATE NOCASE,
                   type INTEGER NOT NULL,
                   data BLOB NOT NULL,
                   PRIMARY KEY (key, name)) WITHOUT ROWID;
INSERT INTO keys VALUES ('Software'), ('Software\Quillmoor'), ('$k');
INSERT INTO vals VALUES
 ('$k', 'Width', 4, X'$(le32 365)'), ('$k', 'Height', 4, X'$(le32 132)'),
 ('$k', 'Top', 4, X'$(le32 "$4")'), ('$k', 'Left', 4, X'$(le32 "$3")'),
 ('$k', 'Name', 1, X'$(hex '山田 太郎')00'), ('$k', 'Font', 1, X'$(hex 'ＭＳ Ｐゴシック')00'),
 ('$k', 'FColor', 4, X'$(le32 $((0x8000000F)))'), ('$k', 'FSize', 4, X'$(le32 48)'),
 ('$k', 'BColor', 4, X'$(le32 $((0x8000000F)))'), ('$k', 'Tenmetu', 4, X'$(le32 "$2")'),
 ('$k', 'Memo', 4, X'$(le32 0)');
EOF
}

# names COUNT FILE: an owner list of COUNT distinct names, CR LF ended, code page 932.
names() {
    awk -v n="$1" 'BEGIN {
        split("山田 佐藤 鈴木 高橋 田中 伊藤 渡辺 山本 中村 小林 加藤 吉田 山口 松本 井上 木村 林 斎藤 清水 森", f, " ")
        split("太郎 花子 一郎 次郎 三郎 恵子 裕子 健 誠 明美 直樹 陽子 翔 愛 大輔 美咲 拓也 舞 蓮 葵", g, " ")
        printf "山田 太郎\r\n"
        for (i = 1; i < n; i++) printf "%s %s %06d\r\n", f[i % 20 + 1], g[int(i / 20) % 20 + 1], i
    }' | iconv -f UTF-8 -t CP932 >"$2"
}

mkdir -p "$work/plate"
names 10 "$work/plate/plaqo.lst"
record "$work/plate/config" 0 0 0
for n in 10000 100000 1000000; do
    mkdir -p "$work/lists/$n"
    names "$n" "$work/lists/$n/plaqo.lst"
    record "$work/lists/$n/config" 0 0 0
done

# --- running --------------------------------------------------------------------------

# drive TAG DIR CONFIG STEP... -- PROGRAM...: runs the watcher in DIR with that store and
# files its measurements under TAG.
drive() {
    local tag=$1 dir=$2 config=$3
    shift 3
    local out
    if ! out=$(cd "$dir" && XDG_CONFIG_HOME=$config "$bin/bench_drive" "$@" 2>>"$log"); then
        echo "bench: $tag: $(grep '^failed' <<<"$out")" >&2
        tail -n 20 "$log" >&2
        exit 1
    fi
    while read -r key value; do
        echo "$value" >>"$work/res/$tag.$key"
    done <<<"$out"
}

# Caches of fonts and libraries are warm before anything is timed.
drive warm "$work/plate" "$work/plate/config" paint=bench-bare-qt -- "$bin/bench_bare_qt"
drive warm "$work/plate" "$work/plate/config" paint=bench-xft -- "$bin/bench_bare_xft"
drive warm "$work/plate" "$work/plate/config" "paint=$plate" -- "$plaqo"
drive warm "$work/lists/10000" "$work/plate/config" paint=bench-plate -- "$bin/bench_combo_best" plaqo.lst

echo "bench: start-up and memory (21 rounds)" >&2
for round in $(seq 21); do
    # Each round in another order, so that no program always follows the same one.
    order=(qt xft plate)
    for ((i = 0; i < round % 3; i++)); do order=("${order[@]:1}" "${order[0]}"); done
    for p in "${order[@]}"; do
        case $p in
        qt) drive qt "$work/plate" "$work/plate/config" paint=bench-bare-qt -- "$bin/bench_bare_qt" ;;
        xft) drive xft "$work/plate" "$work/plate/config" paint=bench-xft -- "$bin/bench_bare_xft" ;;
        plate) drive plate "$work/plate" "$work/plate/config" "paint=$plate" -- "$plaqo" ;;
        esac
    done
done

echo "bench: processor time with blinking, 3 copies of each side by side for 20 s" >&2
pids=()
for copy in 0 1 2; do
    y=$((copy * 150))
    record "$work/blink$copy-on" 1 0 "$y"
    record "$work/blink$copy-off" 0 400 "$y"
    drive blink-on "$work/plate" "$work/blink$copy-on" "paint=$plate" sleep=1 cpu=20 -- "$plaqo" &
    pids+=($!)
    drive blink-off "$work/plate" "$work/blink$copy-off" "paint=$plate" sleep=1 cpu=20 -- "$plaqo" &
    pids+=($!)
    drive blink-qt "$work/plate" "$work/plate/config" paint=bench-bare-qt sleep=1 cpu=20 -- \
        "$bin/bench_bare_qt" --blink --at "800,$y" &
    pids+=($!)
done
for p in "${pids[@]}"; do wait "$p"; done

echo "bench: processor time while the editor is open (3 rounds of 10 s)" >&2
# A copy of the plate beside a stand-in editor, so that the stand-in is the one found.
mkdir -p "$work/bin"
cp "$plaqo" "$work/bin/plaqo"
cat >"$work/bin/plaqo-editor" <<'EOF'
#!/bin/sh
# Stands in for the owner list editor: says it runs, and stays open a while.
echo $$ >"$BENCH_EDITOR_MARK"
exec sleep 13
EOF
chmod +x "$work/bin/plaqo-editor"
for round in 1 2 3; do
    mark=$work/editor-started-$round
    BENCH_EDITOR_MARK=$mark PATH=$work/bin:$PATH drive editor "$work/plate" "$work/plate/config" \
        "paint=$plate" "click=$plate,100,30" paint=About "click=About,220,72" "file=$mark" cpu=10 -- \
        "$work/bin/plaqo" &
    editor=$!
    drive poll "$work/plate" "$work/plate/config" paint=bench-poll-wait sleep=0.5 cpu=10 -- \
        "$bin/bench_poll_wait" 13 &
    poll=$!
    wait "$editor"
    wait "$poll"
done

echo "bench: long owner lists" >&2
for n in 10000 100000 1000000; do
    rounds=11
    [ "$n" -lt 1000000 ] || rounds=7
    dir=$work/lists/$n
    for ((round = 0; round < rounds; round++)); do
        drive "best$n" "$dir" "$dir/config" paint=bench-plate click=bench-plate,100,30 paint=About \
            click=About,185,74 popup -- "$bin/bench_combo_best" plaqo.lst
        drive "list$n" "$dir" "$dir/config" "paint=$plate" "click=$plate,100,30" paint=About \
            click=About,185,74 popup -- "$plaqo"
    done
done

echo "bench: saving the settings record (31 rounds)" >&2
mkdir -p "$work/store"
"$bin/bench_store" "$work/store" 31 | while read -r key value; do
    echo "$value" >>"$work/res/store.$key"
done

# --- table ----------------------------------------------------------------------------

# stats FILE: median min max
stats() {
    sort -g "$1" | awk '{ v[NR] = $1 } END {
        m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%s %s %s\n", m, v[1], v[NR] }'
}
median() { stats "$1" | cut -d' ' -f1; }

# fmt FILE DIGITS: "median (min-max)"
fmt() {
    stats "$1" | awk -v d="$2" '{ printf "%.*f (%.*f-%.*f)", d, $1, d, $2, d, $3 }'
}

misses=0
line() { printf '%-2s %-38s %-5s %-23s %-15s %-23s %6s  %-9s %s\n' "$@"; }

# row FIGURE MEASURE UNIT FILE BASEFILE BASENAME GOAL: GOAL is the highest ratio that
# meets it, or "-" for a figure shown for comparison only.
row() {
    local figure=$1 measure=$2 unit=$3 file=$4 base=$5 basename=$6 goal=$7 digits=1
    [ "$unit" != "ms/s" ] || digits=2
    local ratio verdict=""
    ratio=$(awk -v a="$(median "$file")" -v b="$(median "$base")" \
        'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')
    if [ "$goal" = "-" ]; then
        goal=""
    elif awk -v r="$ratio" -v g="$goal" 'BEGIN { exit !(r != "-" && r <= g) }'; then
        verdict=ok
        goal="<= $goal x"
    else
        verdict=MISS
        goal="<= $goal x"
        misses=$((misses + 1))
    fi
    line "$figure" "$measure" "$unit" "$(fmt "$file" "$digits")" "$basename" \
        "$(fmt "$base" "$digits")" "$ratio" "$goal" "$verdict"
}

# kB to MB.
for f in "$work"/res/*.hwm; do awk '{ printf "%.1f\n", $1 / 1024 }' "$f" >"$f.mb"; done
# The processor time of the dialog and of the drop-down alone: the runs' totals at each
# drawing less those at the one before.
step() { paste "$1" "$2" | awk '{ printf "%.2f\n", $1 - $2 }' >"$3"; }
for n in 10000 100000 1000000; do
    step "$work/res/list$n.cpu.About" "$work/res/list$n.cpu.$plate_key" "$work/res/list$n.cpu.About.step"
    step "$work/res/best$n.cpu.About" "$work/res/best$n.cpu.bench-plate" "$work/res/best$n.cpu.About.step"
    for side in list best; do
        step "$work/res/$side$n.cpu.popup" "$work/res/$side$n.cpu.About" "$work/res/$side$n.cpu.popup.step"
    done
done

r=$work/res
echo
echo "Plaqo benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'): $(nproc) processors, load average" \
    "$(cut -d' ' -f1-3 /proc/loadavg), build type ${build_type:-unset}"
line "#" "measure" "unit" "Plaqo: median (min-max)" "baseline" "median (min-max)" "ratio" "goal" ""
row 1 "start to first paint" ms "$r/plate.paint.$plate_key" "$r/qt.paint.bench-bare-qt" "bare Qt" 1.10
row 1 "start to first paint" ms "$r/plate.paint.$plate_key" "$r/xft.paint.bench-xft" "Xlib + Xft" -
row 1 "start to window mapped" ms "$r/plate.map.$plate_key" "$r/qt.map.bench-bare-qt" "bare Qt" -
row 1 "processor time to first paint" ms "$r/plate.cpu.$plate_key" "$r/qt.cpu.bench-bare-qt" "bare Qt" -
row 2 "peak resident memory" MB "$r/plate.hwm.mb" "$r/qt.hwm.mb" "bare Qt" 1.15
row 2 "peak resident memory" MB "$r/plate.hwm.mb" "$r/xft.hwm.mb" "Xlib + Xft" -
row 3 "processor, blinking on (20 s)" ms/s "$r/blink-on.cpu" "$r/blink-qt.cpu" "Qt label timer" 1.10
row 3 "processor, blinking off (20 s)" ms/s "$r/blink-off.cpu" "$r/blink-qt.cpu" "Qt label timer" 1.10
row 4 "processor, editor open (10 s)" ms/s "$r/editor.cpu" "$r/poll.cpu" "polling wait" -
if awk -v v="$(median "$r/editor.cpu")" 'BEGIN { exit !(v <= 1) }'; then verdict=ok; else
    verdict=MISS
    misses=$((misses + 1))
fi
line "" "  (goal: at most 1 ms a second)" "" "" "" "" "" "<= 1 ms/s" "$verdict"
for n in 10000 100000 1000000; do
    row 5 "$n names: start to first paint" ms "$r/list$n.paint.$plate_key" "$r/best$n.paint.bench-plate" "best combo box" 1.20
    row 5 "$n names: processor to first paint" ms "$r/list$n.cpu.$plate_key" "$r/best$n.cpu.bench-plate" "best combo box" -
    row 5 "$n names: click to dialog drawn" ms "$r/list$n.paint.About" "$r/best$n.paint.About" "best combo box" 1.20
    row 5 "$n names: processor for the dialog" ms "$r/list$n.cpu.About.step" "$r/best$n.cpu.About.step" "best combo box" -
    row 5 "$n names: click to drop-down drawn" ms "$r/list$n.paint.popup" "$r/best$n.paint.popup" "best combo box" 1.20
    row 5 "$n names: processor for the drop-down" ms "$r/list$n.cpu.popup.step" "$r/best$n.cpu.popup.step" "best combo box" -
    row 5 "$n names: peak resident memory" MB "$r/list$n.hwm.mb" "$r/best$n.hwm.mb" "best combo box" 1.20
done
row 6 "save of 11 changed values" ms "$r/store.store" "$r/store.raw" "11 raw writes" 1.20
row 6 "processor time of that save" ms "$r/store.cpu.store" "$r/store.cpu.raw" "11 raw writes" -
row 6 "save, no value changed" ms "$r/store.unchanged" "$r/store.raw" "11 raw writes" -
row 6 "first save (store made)" ms "$r/store.first" "$r/store.raw" "11 raw writes" -

# Linear in the number of names: each further name should cost about the same between
# 100,000 and 1,000,000 names as between 10,000 and 100,000. Where the first step is
# lost in the runs' spread, only that spread bounds it.
echo
echo "5, linear in the number of names: cost of each further name, 10k->100k and 100k->1M"
echo "   (us a name; memory in bytes a name); linear when the second is at most twice the"
echo "   first, the first taken with the spread of its runs added"
for m in "paint.$plate_key|paint.bench-plate|start to first paint|1000" \
    "cpu.$plate_key|cpu.bench-plate|processor to first paint|1000" \
    "paint.About|paint.About|dialog drawn|1000" "paint.popup|paint.popup|drop-down drawn|1000" \
    "cpu.popup.step|cpu.popup.step|processor, drop-down|1000" \
    "hwm|hwm|peak resident memory|1024"; do
    IFS='|' read -r key bestkey label scale <<<"$m"
    for side in list best; do
        k=$key
        [ "$side" = list ] || k=$bestkey
        read -r a amin amax <<<"$(stats "$r/${side}10000.$k")"
        read -r b bmin bmax <<<"$(stats "$r/${side}100000.$k")"
        read -r c _ _ <<<"$(stats "$r/${side}1000000.$k")"
        awk -v a="$a" -v b="$b" -v c="$c" -v spread="$(awk -v s="$amax $amin $bmax $bmin" \
            'BEGIN { split(s, v, " "); print v[1] - v[2] + v[3] - v[4] }')" \
            -v s="$scale" -v label="$label" -v side="$([ $side = list ] && echo Plaqo || echo best)" 'BEGIN {
            first = (b - a) * s / 90000; second = (c - b) * s / 900000
            bound = (b - a + spread) * s / 90000
            verdict = second <= 2 * bound ? "linear" : "FASTER THAN LINEAR"
            printf "   %-26s %-6s %9.3f %9.3f   %s\n", label, side, first, second, verdict
        }'
    done
done
echo
echo "$misses figure(s) miss their goal; the run took $(($(date +%s) - started)) s"
