#!/bin/sh
# Compiles the level data fuzz target with clang++ and runs it for a while; it must run clean.
# usage: run_fuzz.sh REPO_DIR WORK_DIR [SECONDS]. Exit 77 (skipped) when clang++ is missing.
repo=$1
work=$2
secs=${3:-20}
cxx=/usr/bin/clang++
if [ ! -x "$cxx" ]; then
  echo "clang++ is not installed: the fuzz run is skipped"
  exit 77
fi
mkdir -p "$work/corpus" || exit 1
"$cxx" -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$repo/src" "$repo/fuzz/fuzz_leveldata.cpp" "$repo"/src/leveldata/*.cpp -lcrypto \
  -o "$work/fuzz_leveldata" || { echo "cannot build the fuzz target"; exit 1; }
# Seeds: the shipped level sources, an empty version 1 block, a version 0 block and a small pack.
cp "$repo"/assets/levels/*.level "$work/corpus/" 2>/dev/null
printf '\000\001\000\000\000\000\000\000\000\000' > "$work/corpus/empty"
printf '\000\000\000\001\000\000\000\002\000\000\000\003\000\000\000\000' > "$work/corpus/version0"
printf '\000\000\000\001\000\000\000\003\000\000\000\000\000\000\000\012\000\001\000\000\000\000\000\000\000\000' \
  > "$work/corpus/pack"
exec "$work/fuzz_leveldata" -max_total_time="$secs" -rss_limit_mb=2048 "$work/corpus"
