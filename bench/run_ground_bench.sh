#!/usr/bin/env bash
# Grounding benchmark: the rule-language families of bench/gen_rules (fixed
# sizes and seeds, written to a temporary folder), each instance ground and
# solved by the built zorvane.
#
#   bench/run_ground_bench.sh [BUILD_DIR]        (default: build)
#
# Environment: LIMIT seconds per run (default 120; the phase bench, which
# grounds 3 * PHASE_RUNS times, gets as many limits), KEEP=1 keeps the
# instances (their folder is printed), OPTS extra options for every run
# (e.g. OPTS=--bindersplit=no), ONLY a regular expression of the families to
# run (e.g. ONLY='tc|facts').
#
# Each instance is run by zorvane three times: solving (--stats -q), numeric
# Lparse output to /dev/null (--lparse --stats, timed) and --text piped into
# wc -c; and by bench/ground_phase_bench, which grounds it into an output
# that drops everything, into the Lparse writer and into a recording output
# whose program it then writes alone, PHASE_RUNS times each (default 2),
# and keeps the fastest of each. One line per instance:
#   atoms, rules  the ground program's size: "#atoms" and "#rules" of the
#                 grounder statistics of the --lparse run
#   read_s        "Reading" of the solving run's --stats (parse and prepare)
#   ground_s      "Grounding" of the solving run's --stats (process time of
#                 grounding, handing the ground program to the solver's
#                 program builder included)
#   solve_s       "Solving" of the solving run's --stats (search only;
#                 "Prepro." is left out)
#   g0_s          grounding alone: process seconds of grounding into the
#                 dropping output (ground_phase_bench)
#   write_s       writing the Lparse text alone: the phase bench records
#                 the ground program once and times handing the recorded
#                 statements to a fresh Lparse writer (numbering and the
#                 smodels conversion included), a process-time measure of
#                 its own rather than a difference of two groundings
#   text_B        bytes of the --text output
#   lparse_B      bytes of the Lparse text (counted by the phase bench; the
#                 same text as zorvane --lparse writes)
#   lp_wall_s     wall seconds of zorvane --lparse FILE >/dev/null
#   lp_kB, sv_kB  peak resident kB (/usr/bin/time %M) of the --lparse run
#                 and of the solving run
#   us/rule       g0_s per ground rule, in microseconds
#   x/dbl         how us/rule grows per doubling of the ground program from
#                 the family's previous instance: (us/rule ratio) raised to
#                 1 / log2(rules ratio); 1.00 is linear grounding, 1.30 means
#                 30% more time per rule with each doubling. "-" when either
#                 g0_s is under 0.05 s (timer noise) or the program did not
#                 grow by 10%
#   g/w           g0_s / write_s; "-" when write_s is under 0.01 s
#   B/rule        lp_kB * 1024 / rules: peak memory of grounding and writing
#                 per ground rule (the process's base of about 4.5 MB
#                 included, which dominates the small instances)
#   flags         G: x/dbl above 1.3; W: g/w above 2 (grounding takes more
#                 than twice as long as writing its Lparse text)
# "T/O" marks a run past LIMIT, "ERR" a run that failed (its first error
# line is printed below the table). The families' summaries follow the
# table: us/rule of the first and last instance, the worst x/dbl, g/w and
# B/rule. A whole run takes about a quarter of an hour.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
limit="${LIMIT:-120}"
only="${ONLY:-.}"
read -r -a opts <<<"${OPTS:-}"
# The phase bench knows only the option that changes grounding.
phase_opts=()
for o in "${opts[@]}"; do [ "$o" = --bindersplit=no ] && phase_opts+=("$o"); done
phase_runs="${PHASE_RUNS:-2}"
[[ "$limit" =~ ^[1-9][0-9]*$ ]] || { echo "LIMIT must be a positive number" >&2; exit 2; }
[[ "$phase_runs" =~ ^[1-9][0-9]*$ ]] || { echo "PHASE_RUNS must be a positive number" >&2; exit 2; }
zorvane="$build/zorvane"
gen="$build/bench/gen_rules"
phase="$build/bench/ground_phase_bench"
for f in "$zorvane" "$gen" "$phase"; do
  [ -x "$f" ] || { echo "missing $f: build the project first" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time (package time)" >&2; exit 2; }

dir="$(mktemp -d)"
if [ "${KEEP:-0}" = 1 ]; then
  echo "instances kept in $dir"
else
  trap 'rm -rf "$dir"' EXIT
  trap 'exit 130' INT TERM
fi
"$gen" "$dir" || { echo "gen_rules failed" >&2; exit 2; }

# timed LOG CMD...: runs CMD with stdout to /dev/null, stderr to LOG; prints
# "wall_s cpu_s peak_kB", or "T/O" past the limit, or "ERR" when the run
# ended by a signal or an error message.
timed() {
  local log="$1" start end rc
  shift
  start=$(date +%s.%N)
  /usr/bin/time -f "%U %S %M" -o "$log.time" timeout "$limit" "$@" >/dev/null 2>"$log"
  rc=$?
  end=$(date +%s.%N)
  if [ "$rc" = 124 ]; then echo "T/O"; return; fi
  if [ "$rc" -gt 1 ] || grep -q -E '^(maltor|plenk ERROR|Failed!)|ERROR' "$log"; then
    echo "ERR"
    return
  fi
  awk -v s="$start" -v e="$end" '{ printf "%.3f %.3f %s\n", e - s, $1 + $2, $3 }' \
    <(tail -n1 "$log.time")
}

# bytes CMD...: size of CMD's standard output, "T/O" or "ERR".
bytes() {
  local n rc
  n=$(timeout "$limit" "$@" 2>/dev/null | wc -c)
  rc=${PIPESTATUS[0]}
  if [ "$rc" = 124 ]; then echo "T/O"; elif [ "$rc" != 0 ]; then echo "ERR"; else echo "$n"; fi
}

# stat_of LOG LABEL: the number behind "LABEL :" in a --stats log, or "-".
stat_of() {
  awk -v l="$2" '{ sub(/^ +/, "") }
    index($0, l) == 1 && substr($0, length(l) + 1) ~ /^ *:/ { sub(/^[^:]*: */, ""); print $1; f = 1; exit }
    END { if (!f) print "-" }' "$1"
}

table="$dir/table"
errors="$dir/errors"
: >"$table"; : >"$errors"
row='%-16s %9s %9s %7s %8s %7s %8s %7s %11s %11s %9s %9s %9s %7s %6s %6s %6s %s\n'
printf "$row" instance atoms rules read_s ground_s solve_s g0_s write_s text_B lparse_B \
  lp_wall_s lp_kB sv_kB us/rule x/dbl g/w B/rule flags

prev_family="" prev_rules="" prev_us=""
while read -r family size file extra; do
  [[ "$family" =~ $only ]] || continue
  name="$family-$size"
  f="$dir/$file"
  run_opts=("${opts[@]}")
  [ "$extra" != - ] && run_opts+=("$extra")

  sv=($(timed "$dir/sv.log" "$zorvane" --stats -q "${run_opts[@]}" "$f"))
  read_s=- ground_s=- solve_s=- sv_kB="${sv[0]}"
  if [ ${#sv[@]} = 3 ]; then
    read_s=$(stat_of "$dir/sv.log" Reading)
    ground_s=$(stat_of "$dir/sv.log" Grounding)
    solve_s=$(stat_of "$dir/sv.log" Solving)
    sv_kB="${sv[2]}"
  elif [ "${sv[0]}" = ERR ]; then
    echo "$name (solving): $(grep -m1 -v '^$' "$dir/sv.log")" >>"$errors"
  fi

  lp=($(timed "$dir/lp.log" "$zorvane" --lparse --stats "${run_opts[@]}" "$f"))
  atoms=- rules=- lp_wall="${lp[0]}" lp_kB="${lp[0]}"
  if [ ${#lp[@]} = 3 ]; then
    atoms=$(stat_of "$dir/lp.log" "#atoms")
    rules=$(stat_of "$dir/lp.log" "#rules")
    lp_kB="${lp[2]}"
  elif [ "${lp[0]}" = ERR ]; then
    echo "$name (--lparse): $(grep -m1 -v '^$' "$dir/lp.log")" >>"$errors"
  fi
  text_B=$(bytes "$zorvane" --text "${run_opts[@]}" "$f")

  # parse_s null_s lparse_s write_s bytes
  # The phase bench grounds 3 * PHASE_RUNS times: the limit of as many runs.
  ph=($(timeout "$((limit * 3 * phase_runs))" "$phase" --runs="$phase_runs" "${phase_opts[@]}" "$f" 2>"$dir/ph.log"))
  phase_rc=$?
  g0_s=- write_s=- lparse_B=-
  if [ "$phase_rc" = 0 ] && [ ${#ph[@]} = 5 ]; then
    g0_s="${ph[1]}" write_s="${ph[3]}" lparse_B="${ph[4]}"
  elif [ "$phase_rc" = 124 ]; then
    g0_s=T/O write_s=T/O lparse_B=T/O
  else
    g0_s=ERR write_s=ERR lparse_B=ERR
    echo "$name (phase bench): $(grep -m1 -v '^$' "$dir/ph.log")" >>"$errors"
  fi

  # Derived columns; "-" where an input is missing.
  derived=$(awk -v g="$g0_s" -v w="$write_s" -v rules="$rules" -v kb="$lp_kB" \
    -v pf="$prev_family" -v fam="$family" -v pr="$prev_rules" -v pu="$prev_us" '
    function num(x) { return x ~ /^-?[0-9.]+$/ }
    BEGIN {
      us = "-"; dbl = "-"; gw = "-"; bpr = "-"; flags = ""
      if (num(g) && num(rules) && rules > 0) us = sprintf("%.3f", g * 1e6 / rules)
      if (us != "-" && pf == fam && num(pr) && num(pu) && us > 0 && pu > 0 && g >= 0.05 &&
          pu * pr / 1e6 >= 0.05 && rules >= 1.1 * pr) {
        dbl = sprintf("%.2f", exp(log(us / pu) / (log(rules / pr) / log(2))))
        if (dbl + 0 > 1.3) flags = flags "G"
      }
      if (num(g) && num(w) && w >= 0.01) {
        gw = sprintf("%.2f", g / w)
        if (gw + 0 > 2) flags = flags "W"
      }
      if (num(kb) && num(rules) && rules > 0) bpr = sprintf("%.0f", kb * 1024 / rules)
      print us, dbl, gw, bpr, (flags == "" ? "." : flags)
    }')
  read -r us dbl gw bpr flags <<<"$derived"
  [ "$flags" = . ] && flags=""
  printf "$row" "$name" "$atoms" "$rules" "$read_s" "$ground_s" "$solve_s" "$g0_s" "$write_s" \
    "$text_B" "$lparse_B" "$lp_wall" "$lp_kB" "$sv_kB" "$us" "$dbl" "$gw" "$bpr" "$flags"
  echo "$family $us $dbl $gw $bpr" >>"$table"
  if [ "$us" != - ]; then
    prev_family="$family" prev_rules="$rules" prev_us="$us"
  else
    prev_family=""
  fi
done <"$dir/index"

echo
printf '%-10s %12s %12s %10s %8s %8s\n' family first_us/rule last_us/rule worst_x/dbl worst_g/w worst_B/rule
awk '
  { fam = $1
    if (!(fam in seen)) { seen[fam] = 1; order[++n] = fam; first[fam] = $2; dbl[fam] = "-"; gw[fam] = "-"; b[fam] = "-" }
    if ($2 != "-") { if (first[fam] == "-") first[fam] = $2; last[fam] = $2 }
    if ($3 != "-" && (dbl[fam] == "-" || $3 + 0 > dbl[fam] + 0)) dbl[fam] = $3
    if ($4 != "-" && (gw[fam] == "-" || $4 + 0 > gw[fam] + 0)) gw[fam] = $4
    if ($5 != "-" && (b[fam] == "-" || $5 + 0 > b[fam] + 0)) b[fam] = $5 }
  END { for (i = 1; i <= n; ++i) { f = order[i]
    printf "%-10s %12s %12s %10s %8s %8s\n", f, first[f], (f in last ? last[f] : "-"), dbl[f], gw[f], b[f] } }
' "$table"
if [ -s "$errors" ]; then
  echo
  cat "$errors"
fi
