#!/usr/bin/env bash
# Builds the libFuzzer targets with clang++ under AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz (or the directory given).
# Usage: fuzz/build.sh [outdir]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/build-fuzz}"
mkdir -p "$out/obj"
flags=(-std=c++17 -O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined
       -fno-sanitize-recover=all -I "$root")
cxx="${CXX_FUZZ:-clang++}"

# Every library source except the executable's entry point, compiled once
# with coverage instrumentation for the fuzzer.
objs=()
objs_build=()
# A changed header rebuilds everything: objects know only their own source.
stamp="$out/obj/.stamp"
if [ -f "$stamp" ] && [ -n "$(find "$root" -path "$root/build*" -prune -o -name '*.h' -newer "$stamp" -print -quit)" ]; then
  rm -f "$out"/obj/*.o
fi
for src in "$root"/solver/*.cpp "$root"/logic_program/*.cpp "$root"/extension/*.cpp \
           "$root"/app/program_options/*.cpp "$root"/app/*.cpp; do
  [ "$(basename "$src")" = main.cpp ] && continue
  rel="${src#"$root"/}"
  obj="$out/obj/${rel//\//_}.o"
  if [ ! -f "$obj" ] || [ "$src" -nt "$obj" ]; then
    objs_build+=("$src:$obj")
  fi
  objs+=("$obj")
done
for pair in "${objs_build[@]:-}"; do
  [ -z "$pair" ] && continue
  src="${pair%%:*}"; obj="${pair#*:}"
  "$cxx" "${flags[@]}" -fsanitize=fuzzer-no-link -c "$src" -o "$obj" &
  while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do wait -n; done
done
wait
touch "$stamp"

for target in lparse_reader_fuzz dimacs_reader_fuzz command_line_fuzz sat_elite_fuzz lparse_solve_fuzz dimacs_solve_fuzz; do
  "$cxx" "${flags[@]}" -fsanitize=fuzzer "$root/fuzz/$target.cpp" "${objs[@]}" \
    -o "$out/$target"
done
echo "fuzz targets in $out"
