#!/usr/bin/env bash
# Fuzzes the owner list reading (with failing sources, appends and memory) and the
# settings store's reading of any file, with libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer for a bounded time (FUZZ_SECONDS, default 60). Fails on any
# crash, leak, broken invariant or sanitizer report; the input that caused it is left in
# the build directory's fuzz-artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${FUZZ_BUILD:-build-fuzz}
seconds=${FUZZ_SECONDS:-60}
corpus=fuzz-corpus/ownerlist
seeds=$build/fuzz-seeds/ownerlist
artifacts=$build/fuzz-artifacts

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_COMPILER="${FUZZ_CXX:-clang++}" -DPLAQO_CORE_ONLY=ON -DPLAQO_FUZZ=ON >/dev/null
fi
cmake --build "$build" --target fuzz_ownerlist fuzz_store

# Seeds: three control bytes (block sizes and failure mode, failure place, block seed),
# then the file.
mkdir -p "$corpus" "$seeds" "$artifacts"
seed() { printf "$2" >"$seeds/$1"; }
seed crlf '\x00\x00\x00A\r\nB\r\n'
seed lone-cr '\x01\x00\x07A\rB\r\r\nC\r'
seed lf-only '\x02\x00\x00A\nB\n'
seed ctrl-z '\x03\x00\x09A\r\n\x1aB\r\n'
seed ctrl-z-first '\x00\x00\x00\x1aA'
seed empty '\x00\x00\x00'
seed nul '\x01\x00\x03A\x00B\r\nC'
seed sjis '\x01\x00\x05\x8e\x52\x93\x63\r\n\x83\x5c\x83\x74\x83\x67\r\n'
seed source-fails '\x06\x04\x00AB\r\nCD'
seed append-fails '\x09\x01\x02A\r\nB\r\nC\r\n'
seed memory-limit '\x0d\x02\x00short\r\nthis line is longer than the limit\r\nC'
head -c 127 /dev/zero | tr '\0' 'a' | { printf '\x00\x00\x00'; cat; printf '\r\nB'; } >"$seeds/cr-lf-split"
head -c 600 /dev/zero | tr '\0' 'x' | { printf '\x01\x00\x11'; cat; printf '\r'; } >"$seeds/long-line"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:${UBSAN_OPTIONS:-}
"$build/fuzz/fuzz_ownerlist" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" "$seeds"
echo "fuzz_ownerlist: no failure in ${seconds} s"

# The store: the program's own layout (empty, with the record, in either journal mode),
# another program's database, and bytes that are no database at all.
store_corpus=fuzz-corpus/store
store_seeds=$build/fuzz-seeds/store
mkdir -p "$store_corpus" "$store_seeds"
schema="CREATE TABLE keys (path TEXT PRIMARY KEY COLLATE NOCASE) WITHOUT ROWID;
CREATE TABLE vals (key TEXT NOT NULL COLLATE NOCASE, name TEXT NOT NULL COLLATE NOCASE,
                   type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY (key, name)) WITHOUT ROWID;"
record="INSERT INTO keys VALUES ('Software'), ('Software\\Quillmoor'), ('Software\\Quillmoor\\Plaqo');
INSERT INTO vals VALUES ('Software\\Quillmoor\\Plaqo', 'Width', 4, x'6d010000'),
                        ('Software\\Quillmoor\\Plaqo', 'Name', 1, x'4e616d6500'),
                        ('Software\\Quillmoor\\Plaqo', 'Font', 4, x'01');"
rm -f "$store_seeds"/*
sqlite3 "$store_seeds/empty-layout" "$schema"
sqlite3 "$store_seeds/record" "$schema $record"
sqlite3 "$store_seeds/record-wal" "PRAGMA journal_mode=WAL; $schema $record" >/dev/null
sqlite3 "$store_seeds/foreign" "CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT);"
printf 'this is not an SQLite database\n' >"$store_seeds/not-a-database"
: >"$store_seeds/empty-file"
"$build/fuzz/fuzz_store" -max_total_time="$seconds" -max_len=16384 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/" "$store_corpus" \
    "$store_seeds"
echo "fuzz_store: no failure in ${seconds} s"
