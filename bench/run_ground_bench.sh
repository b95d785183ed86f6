#!/usr/bin/env bash
# Grounding benchmark: the rule-language families of bench/gen_rules and the
# three-atom join of bench/gen_joins (fixed sizes and seeds, written to a
# temporary folder), each instance ground and solved by the built zorvane;
# the join, closure and negation families also by SQLite and SWI-Prolog on
# the same facts, when they are installed.
#
#   bench/run_ground_bench.sh [BUILD_DIR]        (default: build)
#
# Environment: LIMIT seconds per run (default 120; the phase bench, which
# grounds 4 * PHASE_RUNS times, gets as many limits), KEEP=1 keeps the
# instances (their folder is printed), OPTS extra options for every run
# (e.g. OPTS=--bindersplit=no), ONLY a regular expression of the families to
# run (e.g. ONLY='tc|facts'), JOIN_SIZES the numbers of facts of the join
# families (default "2000 4000 8000 16000 32000 64000"), ROUNDS the rounds
# of the solving and --text runs and of the comparison with SQLite and
# SWI-Prolog (default 1; see below).
#
# Families beyond those of gen_rules (whose header lists them):
#   join3         r(X,W) :- a(X,Y), b(Y,Z), c(Z,W).  (gen_joins chain-N)
#   join3nosplit  the same files with --bindersplit=no
#
# Each instance is run by zorvane three times: solving (--stats -q; ROUNDS
# times, the later rounds for "Grounding" only), numeric Lparse output to
# /dev/null (--lparse --stats, timed) and --text into a file (timed; ROUNDS
# times, alternating with the later solving runs); and by
# bench/ground_phase_bench, which grounds it into an output that drops
# everything, into the Lparse writer, into a recording output whose
# program it then writes alone and into the solve run's bridge, PHASE_RUNS
# times each (default 2), and keeps the fastest of each. When the --lparse run passes LIMIT, the --text
# run and the phase bench are not started and read T/O too.
# One line per instance:
#   atoms, rules  the ground program's size: "#atoms" and "#rules" of the
#                 grounder statistics of the --lparse run
#   read_s        "Reading" of the solving run's --stats (parse and prepare)
#   ground_s      "Grounding" of the solving run's --stats (process time of
#                 grounding, handing the ground program to the solver's
#                 program builder included; median of its rounds)
#   solve_s       "Solving" of the solving run's --stats (search only;
#                 "Prepro." is left out)
#   g0_s          grounding alone: process seconds of grounding into the
#                 dropping output (ground_phase_bench)
#   hand_s        grounding into the solve run's bridge, handing every rule
#                 to a fresh program builder (ground_phase_bench, fastest
#                 of PHASE_RUNS): ground_s measured apart from the solving
#                 run's other work
#   g/tx          each round's "Grounding" over the process seconds of
#                 the --text run of the same round, the median of these
#                 ratios: what handing the program to the solver costs
#                 against grounding and printing it; "-" when the --text
#                 run took under 0.05 s (median)
#   write_s       writing the Lparse text alone: the phase bench records
#                 the ground program once and times handing the recorded
#                 statements to a fresh Lparse writer (numbering and the
#                 smodels conversion included), a process-time measure of
#                 its own rather than a difference of two groundings
#   text_B        bytes of the --text output (every atom of the ground
#                 program, the input facts included)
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
# line is printed below the tables). The families' summaries follow the
# table: us/rule of the first and last instance, the worst x/dbl, g/w and
# B/rule.
#
# Comparison. For join3, join3nosplit, project, tcchain, tcrandom, tcgroups
# and negation, the facts of the instance are handed to sqlite3 (an
# in-memory database, PRAGMA temp_store = MEMORY; the facts imported from
# CSV files, an index on every joined column, SELECT DISTINCT for the
# joins, WITH RECURSIVE ... UNION for the closures, NOT EXISTS for the
# negation) and to swipl (the facts consulted as they are; the joins' and
# closures' relations tabled, :- table path/2., so that each is a set; \+
# for the negation). Both write every result tuple to a file, as zorvane
# --text writes every atom to a file; loading the facts, building indexes
# and writing are in their times, translating the facts (done by this
# script beforehand) is not. sqlite3 and swipl are optional (apt-get
# install sqlite3 swi-prolog-core); a missing one is reported once and its
# columns read "-". The three systems run one after the other in each of
# ROUNDS rounds and the median is kept; join3nosplit reuses join3's
# figures for the other two systems. One line per instance:
#   tuples        result tuples of zorvane (r/2, path/2 or r/1 atoms)
#   zv_s, sq_s, sw_s  process seconds (user + sys) of zorvane --text, of
#                 sqlite3 and of swipl
#   zv/best       zv_s / the smaller of sq_s and sw_s (both clamped to
#                 10 ms)
#   zv_x2, sq_x2, sw_x2  how each system's time grows per doubling of the
#                 result from the family's previous instance: (time ratio)
#                 raised to 1 / log2(tuples ratio); 2.00 is linear. "-"
#                 when either time is under 0.05 s or the result did not
#                 grow by 10%
#   check         "ok" when every system gave as many tuples, else "DIFF"
#                 (the counts are printed below the tables)
# A whole run takes about an hour, much of it in the join3 runs that reach
# LIMIT; select families with ONLY.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
limit="${LIMIT:-120}"
only="${ONLY:-.}"
read -r -a opts <<<"${OPTS:-}"
phase_runs="${PHASE_RUNS:-2}"
[[ "$limit" =~ ^[1-9][0-9]*$ ]] || { echo "LIMIT must be a positive number" >&2; exit 2; }
[[ "$phase_runs" =~ ^[1-9][0-9]*$ ]] || { echo "PHASE_RUNS must be a positive number" >&2; exit 2; }
zorvane="$build/zorvane"
gen="$build/bench/gen_rules"
gen_joins="$build/bench/gen_joins"
phase="$build/bench/ground_phase_bench"
for f in "$zorvane" "$gen" "$gen_joins" "$phase"; do
  [ -x "$f" ] || { echo "missing $f: build the project first" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time (package time)" >&2; exit 2; }
rounds="${ROUNDS:-1}"
[[ "$rounds" =~ ^[1-9][0-9]*$ ]] || { echo "ROUNDS must be a positive number" >&2; exit 2; }
read -r -a join_sizes <<<"${JOIN_SIZES-2000 4000 8000 16000 32000 64000}"
for n in "${join_sizes[@]}"; do
  [[ "$n" =~ ^[1-9][0-9]*$ ]] || { echo "JOIN_SIZES must be positive numbers" >&2; exit 2; }
done
sqlite="$(command -v sqlite3 || true)"
swipl="$(command -v swipl || true)"
[ -n "$sqlite" ] || echo "sqlite3 not installed (apt-get install sqlite3): its columns read -"
[ -n "$swipl" ] || echo "swipl not installed (apt-get install swi-prolog-core): its columns read -"

dir="$(mktemp -d)"
if [ "${KEEP:-0}" = 1 ]; then
  echo "instances kept in $dir"
else
  trap 'rm -rf "$dir"' EXIT
  trap 'exit 130' INT TERM
fi
"$gen" "$dir" || { echo "gen_rules failed" >&2; exit 2; }
if [ ${#join_sizes[@]} -gt 0 ]; then
  mkdir "$dir/joins"
  "$gen_joins" "$dir/joins" "${join_sizes[@]}" || { echo "gen_joins failed" >&2; exit 2; }
  for n in "${join_sizes[@]}"; do echo "join3 $n joins/chain-$n.lp -"; done >>"$dir/index"
  for n in "${join_sizes[@]}"; do echo "join3nosplit $n joins/chain-$n.lp --bindersplit=no"; done >>"$dir/index"
fi

# timed_to OUT LOG CMD...: runs CMD with stdout to OUT, stderr to LOG;
# prints "wall_s cpu_s peak_kB", or "T/O" past the limit, or "ERR" when the
# run ended by a signal or an error message.
timed_to() {
  local out="$1" log="$2" start end rc
  shift 2
  start=$(date +%s.%N)
  /usr/bin/time -f "%U %S %M" -o "$log.time" timeout "$limit" "$@" </dev/null >"$out" 2>"$log"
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

# timed LOG CMD...: timed_to with stdout to /dev/null.
timed() {
  local log="$1"
  shift
  timed_to /dev/null "$log" "$@"
}

# tool_seconds LOG CMD...: process seconds of a comparison tool, which
# writes its own output file; "T/O" past the limit, "ERR" for any failure.
tool_seconds() {
  local log="$1" rc
  shift
  /usr/bin/time -f "%U %S" -o "$log.time" timeout "$limit" "$@" </dev/null >/dev/null 2>"$log"
  rc=$?
  if [ "$rc" = 124 ]; then echo "T/O"; elif [ "$rc" != 0 ]; then echo "ERR"; else
    awk '{ printf "%.3f\n", $1 + $2 }' <(tail -n1 "$log.time")
  fi
}

# stat_of LOG LABEL: the number behind "LABEL :" in a --stats log, or "-".
stat_of() {
  awk -v l="$2" '{ sub(/^ +/, "") }
    index($0, l) == 1 && substr($0, length(l) + 1) ~ /^ *:/ { sub(/^[^:]*: */, ""); print $1; f = 1; exit }
    END { if (!f) print "-" }' "$1"
}

# kind_of FAMILY: the relation the comparison computes, or "-" for none.
kind_of() {
  case "$1" in
    join3 | join3nosplit) echo join3 ;;
    project) echo project ;;
    tcchain | tcrandom | tcgroups) echo closure ;;
    negation) echo negation ;;
    *) echo - ;;
  esac
}

# translate FILE KIND: the facts of FILE and the KIND's query for both
# tools, in $cmp: facts.pl (the fact lines as they are), PRED.csv per
# predicate, query.sql and rules.pl, which write their tuples to sq.out and
# sw.out.
cmp="$dir/cmp"
translate() {
  local file="$1" kind="$2" tables indexes query rules t
  rm -rf "$cmp"
  mkdir "$cmp"
  awk -v d="$cmp" '!/:-/ && /^[a-z][A-Za-z0-9_]*\(.*\)\.$/ {
      print > (d "/facts.pl")
      p = substr($0, 1, index($0, "(") - 1); a = substr($0, length(p) + 2); sub(/\)\.$/, "", a)
      print a > (d "/" p ".csv") }' "$file"
  case "$kind" in
    join3)
      tables="a(x,y) b(x,y) c(x,y)" indexes="b(x) c(x)"
      query="SELECT DISTINCT a.x, c.y FROM a JOIN b ON b.x = a.y JOIN c ON c.x = b.y;"
      rules=':- table r/2.
r(X,W) :- a(X,Y), b(Y,Z), c(Z,W).
out(S) :- forall(r(X,Y), format(S, "r(~w,~w).~n", [X,Y])).' ;;
    project)
      tables="a(x,y) b(x,y)" indexes="b(x)"
      query="SELECT DISTINCT a.x, b.y FROM a JOIN b ON b.x = a.y;"
      rules=':- table r/2.
r(I,V) :- a(I,K), b(K,V).
out(S) :- forall(r(X,Y), format(S, "r(~w,~w).~n", [X,Y])).' ;;
    closure)
      tables="edge(x,y)" indexes="edge(x)"
      query="WITH RECURSIVE path(x, y) AS (SELECT x, y FROM edge UNION
  SELECT path.x, edge.y FROM path JOIN edge ON edge.x = path.y) SELECT x, y FROM path;"
      rules=':- table path/2.
path(X,Y) :- edge(X,Y).
path(X,Z) :- path(X,Y), edge(Y,Z).
out(S) :- forall(path(X,Y), format(S, "path(~w,~w).~n", [X,Y])).' ;;
    negation)
      tables="a(x) b(x)" indexes="b(x)"
      query="SELECT DISTINCT x FROM a WHERE NOT EXISTS (SELECT 1 FROM b WHERE b.x = a.x);"
      rules='r(X) :- a(X), \+ b(X).
out(S) :- forall(r(X), format(S, "r(~w).~n", [X])).' ;;
  esac
  {
    echo "PRAGMA temp_store = MEMORY;"
    for t in $tables; do
      echo "CREATE TABLE ${t%%(*}(${t#*(};" | sed 's/,/ INTEGER, /g; s/);$/ INTEGER);/'
      echo ".import --csv $cmp/${t%%(*}.csv ${t%%(*}"
    done
    for t in $indexes; do echo "CREATE INDEX ${t%%(*}_i ON $t;"; done
    echo ".output $cmp/sq.out"
    echo "$query"
  } >"$cmp/query.sql"
  {
    echo ":- initialization(main, main)."
    echo ":- ensure_loaded('$cmp/facts.pl')."
    echo "$rules"
    echo "main :- open('$cmp/sw.out', write, S), out(S), close(S)."
  } >"$cmp/rules.pl"
}

# median_of X...: the median of numbers.
median_of() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
    if (NR % 2) printf "%.3f\n", v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# figure STATE TIMES...: STATE (T/O, ERR) when a round failed, else the
# median of the rounds' seconds, "-" when there are none.
figure() {
  local state="$1"
  shift
  if [ -n "$state" ]; then echo "$state"; elif [ $# = 0 ]; then echo -; else median_of "$@"; fi
}

declare -A tool_figures  # instance file -> "sq_s sw_s sq_n sw_n"
compared="$dir/compared"
: >"$compared"

table="$dir/table"
errors="$dir/errors"
: >"$table"; : >"$errors"
row='%-19s %9s %9s %7s %8s %7s %8s %7s %5s %7s %11s %11s %9s %9s %9s %7s %6s %6s %6s %s\n'
printf "$row" instance atoms rules read_s ground_s solve_s g0_s hand_s g/tx write_s text_B lparse_B \
  lp_wall_s lp_kB sv_kB us/rule x/dbl g/w B/rule flags

prev_family="" prev_rules="" prev_us=""
while read -r family size file extra; do
  [[ "$family" =~ $only ]] || continue
  name="$family-$size"
  f="$dir/$file"
  run_opts=("${opts[@]}")
  [ "$extra" != - ] && run_opts+=("$extra")
  # The phase bench knows only the option that changes grounding.
  phase_opts=()
  for o in "${run_opts[@]}"; do [ "$o" = --bindersplit=no ] && phase_opts+=("$o"); done
  kind=$(kind_of "$family")

  sv=($(timed "$dir/sv.log" "$zorvane" --stats -q "${run_opts[@]}" "$f"))
  read_s=- ground_s=- solve_s=- sv_kB="${sv[0]}" ground_rounds=()
  if [ ${#sv[@]} = 3 ]; then
    read_s=$(stat_of "$dir/sv.log" Reading)
    ground_s=$(stat_of "$dir/sv.log" Grounding)
    ground_rounds=("$ground_s")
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

  # --text into a file, and for a compared family sqlite3 and swipl on the
  # same facts, in rounds; each system's figure is the median of its
  # rounds, or T/O or ERR once one round failed.
  # The solving run is repeated in the later rounds for its "Grounding",
  # so that g/tx is a ratio of medians.
  n_rounds="$rounds" cached="" zv_state="" sq_state="" sw_state=""
  zv_times=() sq_times=() sw_times=()
  text_B=- zv_n=- sq_n=- sw_n=-
  if [ "$kind" != - ]; then
    cached="${tool_figures[$f]-}"
    [ -z "$cached" ] && translate "$f" "$kind"
  fi
  [ "${lp[0]}" = T/O ] && zv_state=T/O text_B=T/O
  for ((round = 1; round <= n_rounds; ++round)); do
    if [ "$round" -gt 1 ] && [ ${#ground_rounds[@]} -gt 0 ]; then
      sv=($(timed "$dir/sv.log" "$zorvane" --stats -q "${run_opts[@]}" "$f"))
      [ ${#sv[@]} = 3 ] && ground_rounds+=("$(stat_of "$dir/sv.log" Grounding)")
    fi
    if [ -z "$zv_state" ]; then
      tx=($(timed_to "$dir/text.out" "$dir/tx.log" "$zorvane" --text "${run_opts[@]}" "$f"))
      if [ ${#tx[@]} = 3 ]; then
        zv_times+=("${tx[1]}")
        if [ "$round" = 1 ]; then
          text_B=$(wc -c <"$dir/text.out")
          [ "$kind" != - ] && zv_n=$(grep -c "^$([ "$kind" = closure ] && echo path || echo r)(" "$dir/text.out")
        fi
      else
        zv_state="${tx[0]}"
        [ "$round" = 1 ] && text_B="${tx[0]}"
        [ "${tx[0]}" = ERR ] && echo "$name (--text): $(grep -m1 -v '^$' "$dir/tx.log")" >>"$errors"
      fi
      rm -f "$dir/text.out"
    fi
    [ "$kind" = - ] || [ -n "$cached" ] && continue
    if [ -n "$sqlite" ] && [ -z "$sq_state" ]; then
      t=$(tool_seconds "$dir/sq.log" "$sqlite" -bail -batch :memory: ".read $cmp/query.sql")
      case "$t" in
        T/O) sq_state=T/O ;;
        ERR) sq_state=ERR; echo "$name (sqlite3): $(grep -m1 -v '^$' "$dir/sq.log")" >>"$errors" ;;
        *) sq_times+=("$t"); [ "$round" = 1 ] && sq_n=$(wc -l <"$cmp/sq.out") ;;
      esac
    fi
    if [ -n "$swipl" ] && [ -z "$sw_state" ]; then
      t=$(tool_seconds "$dir/sw.log" "$swipl" "$cmp/rules.pl")
      case "$t" in
        T/O) sw_state=T/O ;;
        ERR) sw_state=ERR; echo "$name (swipl): $(grep -m1 -v '^$' "$dir/sw.log")" >>"$errors" ;;
        *) sw_times+=("$t"); [ "$round" = 1 ] && sw_n=$(wc -l <"$cmp/sw.out") ;;
      esac
    fi
  done
  if [ "$kind" != - ]; then
    zv_s=$(figure "$zv_state" "${zv_times[@]}")
    if [ -n "$cached" ]; then
      read -r sq_s sw_s sq_n sw_n <<<"$cached"
    else
      sq_s=- sw_s=-
      [ -n "$sqlite" ] && sq_s=$(figure "$sq_state" "${sq_times[@]}")
      [ -n "$swipl" ] && sw_s=$(figure "$sw_state" "${sw_times[@]}")
      tool_figures[$f]="$sq_s $sw_s $sq_n $sw_n"
    fi
    counts=$(printf '%s\n' "$zv_n" "$sq_n" "$sw_n" | grep -v '^-$' | sort -u | wc -l)
    check=ok
    [ "$counts" = 0 ] && check=-
    if [ "$counts" -gt 1 ]; then
      check=DIFF
      echo "$name: tuples of zorvane $zv_n, sqlite3 $sq_n, swipl $sw_n" >>"$errors"
    fi
    tuples="$zv_n"
    [ "$tuples" = - ] && tuples="$sq_n"
    [ "$tuples" = - ] && tuples="$sw_n"
    echo "$family $name $tuples $zv_s $sq_s $sw_s $check" >>"$compared"
  fi

  # parse_s null_s lparse_s write_s bytes bridge_s
  # The phase bench grounds 4 * PHASE_RUNS times: the limit of as many runs.
  ph=()
  phase_rc=124
  if [ "${lp[0]}" != T/O ]; then
    ph=($(timeout "$((limit * 4 * phase_runs))" "$phase" --runs="$phase_runs" "${phase_opts[@]}" "$f" 2>"$dir/ph.log"))
    phase_rc=$?
  fi
  g0_s=- write_s=- lparse_B=- hand_s=-
  if [ "$phase_rc" = 0 ] && [ ${#ph[@]} = 6 ]; then
    g0_s="${ph[1]}" write_s="${ph[3]}" lparse_B="${ph[4]}" hand_s="${ph[5]}"
  elif [ "$phase_rc" = 124 ]; then
    g0_s=T/O write_s=T/O lparse_B=T/O hand_s=T/O
  else
    g0_s=ERR write_s=ERR lparse_B=ERR hand_s=ERR
    echo "$name (phase bench): $(grep -m1 -v '^$' "$dir/ph.log")" >>"$errors"
  fi

  # Derived columns; "-" where an input is missing.
  tx_s=$(figure "$zv_state" "${zv_times[@]}")
  [ ${#ground_rounds[@]} -gt 1 ] && ground_s=$(median_of "${ground_rounds[@]}")
  # Each round's "Grounding" over the --text time of the same round: the
  # two runs of a round see the machine alike, which a ratio of medians
  # taken over a drifting machine does not.
  pair_ratios=()
  if [ -z "$zv_state" ] && [ ${#ground_rounds[@]} = ${#zv_times[@]} ]; then
    for ((i = 0; i < ${#zv_times[@]}; ++i)); do
      pair_ratios+=("$(awk -v g="${ground_rounds[$i]}" -v t="${zv_times[$i]}" \
        'BEGIN { if (t > 0) printf "%.4f\n", g / t; else print "-" }')")
    done
  fi
  gtx_pairs=-
  if [ ${#pair_ratios[@]} -gt 0 ] && ! printf '%s\n' "${pair_ratios[@]}" | grep -q '^-$'; then
    gtx_pairs=$(median_of "${pair_ratios[@]}")
  fi
  derived=$(awk -v g="$g0_s" -v w="$write_s" -v rules="$rules" -v kb="$lp_kB" \
    -v gs="$ground_s" -v tx="$tx_s" -v gp="$gtx_pairs" \
    -v pf="$prev_family" -v fam="$family" -v pr="$prev_rules" -v pu="$prev_us" '
    function num(x) { return x ~ /^-?[0-9.]+$/ }
    BEGIN {
      us = "-"; dbl = "-"; gw = "-"; bpr = "-"; gtx = "-"; flags = ""
      if (num(gp) && num(tx) && tx >= 0.05) gtx = sprintf("%.2f", gp)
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
      print us, dbl, gw, bpr, gtx, (flags == "" ? "." : flags)
    }')
  read -r us dbl gw bpr gtx flags <<<"$derived"
  [ "$flags" = . ] && flags=""
  printf "$row" "$name" "$atoms" "$rules" "$read_s" "$ground_s" "$solve_s" "$g0_s" "$hand_s" "$gtx" \
    "$write_s" \
    "$text_B" "$lparse_B" "$lp_wall" "$lp_kB" "$sv_kB" "$us" "$dbl" "$gw" "$bpr" "$flags"
  echo "$family $us $dbl $gw $bpr" >>"$table"
  if [ "$us" != - ]; then
    prev_family="$family" prev_rules="$rules" prev_us="$us"
  else
    prev_family=""
  fi
done <"$dir/index"

echo
printf '%-12s %12s %12s %10s %8s %8s\n' family first_us/rule last_us/rule worst_x/dbl worst_g/w worst_B/rule
awk '
  { fam = $1
    if (!(fam in seen)) { seen[fam] = 1; order[++n] = fam; first[fam] = $2; dbl[fam] = "-"; gw[fam] = "-"; b[fam] = "-" }
    if ($2 != "-") { if (first[fam] == "-") first[fam] = $2; last[fam] = $2 }
    if ($3 != "-" && (dbl[fam] == "-" || $3 + 0 > dbl[fam] + 0)) dbl[fam] = $3
    if ($4 != "-" && (gw[fam] == "-" || $4 + 0 > gw[fam] + 0)) gw[fam] = $4
    if ($5 != "-" && (b[fam] == "-" || $5 + 0 > b[fam] + 0)) b[fam] = $5 }
  END { for (i = 1; i <= n; ++i) { f = order[i]
    printf "%-12s %12s %12s %10s %8s %8s\n", f, first[f], (f in last ? last[f] : "-"), dbl[f], gw[f], b[f] } }
' "$table"
if [ -s "$compared" ]; then
  echo
  printf '%-19s %9s %8s %8s %8s %7s %6s %6s %6s %s\n' instance tuples zv_s sq_s sw_s zv/best \
    zv_x2 sq_x2 sw_x2 check
  awk '
    function num(x) { return x ~ /^[0-9.]+$/ }
    function clamp(x) { return x < 0.01 ? 0.01 : x }
    function growth(t, tp) {
      if (!num(t) || !num(tp) || t < 0.05 || tp < 0.05 || !num(n) || !num(pn) || pn <= 0 || n < 1.1 * pn)
        return "-"
      return sprintf("%.2f", exp(log(t / tp) / (log(n / pn) / log(2))))
    }
    { fam = $1; n = $3; zv = $4; sq = $5; sw = $6
      if (fam != pf) { pn = "-"; pz = "-"; ps = "-"; pw = "-" }
      best = "-"
      if (num(sq)) best = sq
      if (num(sw) && (best == "-" || sw + 0 < best + 0)) best = sw
      ratio = (num(zv) && best != "-") ? sprintf("%.2f", clamp(zv) / clamp(best)) : "-"
      printf "%-19s %9s %8s %8s %8s %7s %6s %6s %6s %s\n", $2, n, zv, sq, sw, ratio,
        growth(zv, pz), growth(sq, ps), growth(sw, pw), $7
      pf = fam; pn = n; pz = zv; ps = sq; pw = sw }
  ' "$compared"
fi
if [ -s "$errors" ]; then
  echo
  cat "$errors"
fi
