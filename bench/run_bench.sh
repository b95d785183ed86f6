#!/usr/bin/env bash
# Benchmarks the built zorvane against minisat (when installed) on the
# generated families and on ../shared/bench/dimacs/.
#
#   bench/run_bench.sh [BUILD_DIR]     (default: build)
#
# Environment: LIMIT seconds per run (default 120), SHARED=0 skips the
# shared formulas, KEEP=1 keeps the generated instances, FACTS=0 skips the
# fact files.
# Prints one line per instance: zorvane seconds and peak kB, minisat seconds
# and peak kB, their time ratio; then the median ratio over the generated
# DIMACS families and over all DIMACS formulas, and the worst ratio. For the
# Lparse programs it prints the phase times from --stats instead. All runs
# use default options, except --number=0 for the optimisation programs.
# Last, files of 10 MB and 50 MB of facts (bench/gen_facts) are printed with
# --text: user seconds, peak kB, and how the 50 MB time scales against the
# 10 MB one (5 for linear).
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
limit="${LIMIT:-120}"
zorvane="$build/zorvane"
gen="$build/bench/gen_instances"
for f in "$zorvane" "$gen"; do
  [ -x "$f" ] || { echo "missing $f: build the project first" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time (package time)" >&2; exit 2; }
minisat="$(command -v minisat || true)"

dir="$(mktemp -d)"
[ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$dir"' EXIT
"$gen" "$dir"

# run LOG CMD...: wall seconds and peak resident kB of CMD, "T/O" past limit.
run() {
  local log="$1"; shift
  local start end rc
  start=$(date +%s.%N)
  /usr/bin/time -f "%M" -o "$log.mem" timeout "$limit" "$@" >"$log" 2>&1
  rc=$?
  end=$(date +%s.%N)
  if [ "$rc" = 124 ]; then echo "T/O $(tail -n1 "$log.mem")"; return; fi
  echo "$(echo "$end - $start" | bc -l | awk '{printf "%.3f", $1}') $(tail -n1 "$log.mem")"
}

ratios_gen="$dir/ratios-gen"
ratios_all="$dir/ratios-all"
: >"$ratios_gen"; : >"$ratios_all"
printf '%-48s %9s %9s %9s %9s %7s\n' instance zorvane_s zorvane_kB minisat_s minisat_kB ratio
bench_cnf() {
  local file="$1" kind="$2" name z m ratio=-
  name="$(basename "$file")"
  z=($(run "$dir/z.log" "$zorvane" --dimacs "$file"))
  m=(- -)
  if [ -n "$minisat" ]; then
    m=($(run "$dir/m.log" "$minisat" -verb=0 "$file" /dev/null))
    if [ "${z[0]}" != T/O ] && [ "${m[0]}" != T/O ]; then
      # Runs under 10 ms are timer noise: both are clamped to 10 ms.
      ratio=$(awk -v a="${z[0]}" -v b="${m[0]}" \
        'BEGIN { if (a < 0.01) a = 0.01; if (b < 0.01) b = 0.01; printf "%.2f", a / b }')
      echo "$ratio $name" >>"$ratios_all"
      [ "$kind" = gen ] && echo "$ratio $name" >>"$ratios_gen"
    fi
  fi
  printf '%-48s %9s %9s %9s %9s %7s\n' "$name" "${z[0]}" "${z[1]}" "${m[0]}" "${m[1]}" "$ratio"
}
for f in "$dir"/*.cnf; do bench_cnf "$f" gen; done
if [ "${SHARED:-1}" != 0 ] && [ -d "$root/../shared/bench/dimacs" ]; then
  for f in "$root"/../shared/bench/dimacs/*.cnf; do bench_cnf "$f" shared; done
fi

median() {
  sort -n "$1" | awk '{ v[NR] = $1 } END {
    if (NR == 0) { print "-"; exit }
    if (NR % 2) print v[(NR + 1) / 2]; else printf "%.2f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
if [ -n "$minisat" ]; then
  echo
  echo "median ratio zorvane/minisat, generated families: $(median "$ratios_gen")"
  echo "median ratio zorvane/minisat, all DIMACS:         $(median "$ratios_all")"
  echo "worst ratio: $(sort -n "$ratios_all" | tail -n1)"
else
  echo
  echo "minisat not installed: no ratios"
fi

echo
printf '%-24s %9s %9s  %s\n' program seconds peak_kB "phases (--stats)"
for f in "$dir"/*.lp; do
  # An optimum needs all models enumerated: the cover programs get -n 0.
  opt=()
  case "$(basename "$f")" in cover-*) opt=(--number=0) ;; esac
  r=($(run "$dir/z.log" "$zorvane" --plenk --stats "${opt[@]}" "$f"))
  phases=$(grep -E '^  (Reading|Prepro\.|Solving) *:' "$dir/z.log" | tr -s ' ' | tr '\n' ' ')
  printf '%-24s %9s %9s  %s\n' "$(basename "$f")" "${r[0]}" "${r[1]}" "$phases"
done

if [ "${FACTS:-1}" != 0 ]; then
  facts="$build/bench/gen_facts"
  if [ ! -x "$facts" ]; then
    echo "missing $facts: no fact files" >&2
  else
    echo
    printf '%-24s %9s %9s\n' facts user_s peak_kB
    declare -A user
    for mb in 10 50; do
      "$facts" "$dir/facts-$mb.lp" "$mb"
      /usr/bin/time -f "%U %M" -o "$dir/facts.time" timeout "$limit" \
        "$zorvane" --text "$dir/facts-$mb.lp" >/dev/null 2>"$dir/facts.err"
      r=($(tail -n1 "$dir/facts.time"))
      user[$mb]="${r[0]}"
      printf '%-24s %9s %9s\n' "facts-$mb.lp --text" "${r[0]}" "${r[1]}"
      rm -f "$dir/facts-$mb.lp"
    done
    echo "50 MB / 10 MB time: $(awk -v a="${user[50]}" -v b="${user[10]}" \
      'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')"
  fi
fi
