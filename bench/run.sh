#!/usr/bin/env bash
# The search benchmark: makes the synthetic projects, then times mirdax
# against grep -F -n and rg -F -n -j1 over the same files with hyperfine,
# case after case, and prints the medians, the ratios and the peak RSS.
# Every tool writes its hits to a file. It asserts no time.
#
#   bench/run.sh [quick|full] [path/to/mirdax]
#   bench/run.sh rounds [path/to/mirdax] [path/to/older/mirdax]
#
# The rounds mode pins every command to one core and repeats the paired
# runs round after round (mirdax, an older mirdax when one is given, grep,
# rg -j1), and reports for each case the median of the per-round ratios
# with their range: on a shared machine one run can move by more than half.
#
# Settings (environment): RUNS (timed runs of each command; 3 quick, 5 full,
# 3 in each round), CASES (the cases to run, e.g. "rare small wide"; all by
# default), WORK (an empty directory to make the projects in; a new one
# under /tmp by default), KEEP=1 keeps the projects and the outputs.
# Rounds mode only: ROUNDS (rounds, 5 by default), CORE (the core to pin
# to; the last one by default), SIZE (the projects of quick or full mode;
# full by default), OLD (the older mirdax, instead of the third argument).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
mode=${1:-quick}
mirdax=${2:-$here/../build/default/mirdax}
old=${3:-${OLD:-}}
size=$mode
if [ "$mode" = rounds ]; then size=${SIZE:-full}; fi

case $size in
  quick)
    main_files=200 main_mb=20 small_files=2000 large_mb=100 long_mb=20
    wide_entries=10001 wide_listed=2000 runs=${RUNS:-3}
    ;;
  full)
    main_files=2000 main_mb=200 small_files=20000 large_mb=1024 long_mb=200
    wide_entries=100001 wide_listed=20000 runs=${RUNS:-5}
    ;;
  *)
    echo "usage: bench/run.sh [quick|full] [path/to/mirdax]" >&2
    echo "       bench/run.sh rounds [path/to/mirdax] [path/to/older/mirdax]" >&2
    exit 2
    ;;
esac
rounds=${ROUNDS:-5}
if [ "$mode" = rounds ]; then runs=${RUNS:-3}; fi
all_cases="rare common every small large long wide code screen"
cases=${CASES:-$all_cases}

if [ ! -x "$mirdax" ]; then
  echo "mirdax binary not found at $mirdax (give its path as the second argument)" >&2
  exit 2
fi
mirdax=$(cd "$(dirname "$mirdax")" && pwd)/$(basename "$mirdax")
if [ -n "$old" ]; then
  if [ ! -x "$old" ]; then
    echo "older mirdax binary not found at $old" >&2
    exit 2
  fi
  old=$(cd "$(dirname "$old")" && pwd)/$(basename "$old")
fi
core=${CORE:-$(($(nproc) - 1))}
if [ "$mode" = rounds ] && ! command -v taskset > /dev/null; then
  echo "taskset is not installed: apt-get install -y util-linux" >&2
  exit 2
fi
for tool in hyperfine rg; do
  if ! command -v $tool > /dev/null; then
    echo "$tool is not installed: apt-get install -y hyperfine ripgrep" >&2
    exit 2
  fi
done
has_time=0
[ -x /usr/bin/time ] && has_time=1
has_tmux=0
command -v tmux > /dev/null && has_tmux=1
unset RIPGREP_CONFIG_PATH GREP_OPTIONS

# A short path: the tool's full names stop at 129 bytes.
if [ -n "${WORK:-}" ]; then
  mkdir -p "$WORK"
  work=$(cd "$WORK" && pwd)
else
  work=$(mktemp -d /tmp/mdxbXXXXXX)
fi
out=$work/out
mkdir -p "$out"
socket=mdxbench-$$
cleanup() {
  if [ "$has_tmux" = 1 ]; then tmux -L "$socket" kill-server 2> /dev/null || true; fi
  if [ "${KEEP:-0}" = 1 ]; then echo "projects and outputs kept in $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

cores=$(nproc)
cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
echo "mode $mode, $cores cores ($cpu), $runs timed runs of each command after one warm-up"
echo "mirdax: $mirdax"
if [ -n "$old" ]; then echo "older:  $old"; fi
if [ "$mode" = rounds ]; then
  echo "rounds: $rounds, each command pinned to core $core, $size-mode projects"
fi
echo "work:   $work"

# --- the projects -----------------------------------------------------------

needs() { [[ " $cases " == *" $1 "* ]]; }
make_project() {  # KIND DIR SIZE...
  local kind=$1 dir=$2
  shift 2
  [ -d "$work/$dir" ] && return
  local start=$SECONDS
  "$here/generate.sh" "$kind" "$work/$dir" "$@"
  echo "made $dir: $(wc -l < "$work/$dir.files") files listed, $(du -sh "$work/$dir" | cut -f1)," \
    "in $((SECONDS - start)) s"
}
if needs rare || needs common || needs every || needs screen; then
  make_project main main "$main_files" "$main_mb"
fi
needs small && make_project small small "$small_files" 2
needs large && make_project large large "$large_mb"
needs long && make_project long long "$long_mb"
needs wide && make_project wide wide "$wide_entries" "$wide_listed"
needs code && make_project code code /usr/include

# --- timing -----------------------------------------------------------------

summary=$out/summary.txt
: > "$summary"

# The commands of one case, run in the project directory. mirdax answers
# its two questions from a pipe and writes its screen lines to a file;
# setsid keeps it from the terminal, so its screen stays in memory.
mirdax_cmd() {  # TEXT [TIME_PREFIX [BINARY [OUTPUT]]]
  printf "printf '%%s\\\\r\\\\nn\\\\r\\\\n' %q | setsid -w %s%q > %q" "$1" "${2:-}" \
    "${3:-$mirdax}" "$out/${4:-mirdax.out}"
}
grep_cmd() {  # TEXT LIST [TIME_PREFIX]
  printf 'LC_ALL=C %sgrep -F -n -- %q $(< %q) > %q' "${3:-}" "$1" "$2" "$out/grep.out"
}
rg_cmd() {  # TEXT LIST [TIME_PREFIX]
  printf '%srg -F -n -j1 --no-heading -- %q $(< %q) > %q' "${3:-}" "$1" "$2" "$out/rg.out"
}

# Medians in seconds from hyperfine's CSV, one line per command, in order.
medians() { tail -n +2 "$1" | cut -d, -f4; }

# Peak RSS in MiB of one run of a command whose tool runs under TIME_PREFIX.
peak_rss() {  # COMMAND
  bash -c "$1" || true
  # A tool that ends with a non-zero status (grep finding nothing) has
  # /usr/bin/time say so on a line of its own before the figure.
  tail -n 1 "$out/rss.txt" | awk '{ printf "%.1f", $1 / 1024 }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

# Hits found by mirdax (lines of its log) and by grep over the same files.
check_hits() {  # DIR TEXT LIST
  local found expected
  found=$(grep -c -F "Found \"$2\" in: " "$1/mirdax.txt" || true)
  expected=$(cd "$1" && LC_ALL=C grep -F -c -h -- "$2" $(< "$3") | awk '{ s += $1 } END { print s + 0 }')
  if [ "$found" != "$expected" ]; then
    echo "mirdax found $found lines, grep $expected: see $out/mirdax.out" >&2
    KEEP=1
    exit 1
  fi
  echo "$found"
}

run_case() {  # NAME PROJECT TEXT
  local name=$1 dir=$work/$2 text=$3 list=$work/$2.files
  echo
  echo "== $name: \"$text\" in $2"
  : > "$dir/mirdax.txt"
  (cd "$dir" && bash -c "$(mirdax_cmd "$text")")
  local hits
  hits=$(check_hits "$dir" "$text" "$list")
  (cd "$dir" && hyperfine --warmup 1 --runs "$runs" --ignore-failure --shell=bash \
    --style basic --export-csv "$out/$name.csv" \
    -n mirdax --prepare ": > mirdax.txt" "$(mirdax_cmd "$text")" \
    -n "grep -F -n" --prepare ":" "$(grep_cmd "$text" "$list")" \
    -n "rg -F -n -j1" --prepare ":" "$(rg_cmd "$text" "$list")") > "$out/$name.log"
  local m g r rm=- rg_=- rr=-
  read -r m g r <<< "$(medians "$out/$name.csv" | tr '\n' ' ')"
  if [ "$has_time" = 1 ]; then
    local t="/usr/bin/time -f %M -o $out/rss.txt "
    : > "$dir/mirdax.txt"
    rm=$(cd "$dir" && peak_rss "$(mirdax_cmd "$text" "$t")")
    rg_=$(cd "$dir" && peak_rss "$(grep_cmd "$text" "$list" "$t")")
    rr=$(cd "$dir" && peak_rss "$(rg_cmd "$text" "$list" "$t")")
  fi
  printf '%-8s %9s %9s %9s %9s %9s %7s %7s %7s\n' "" mirdax grep rg "/grep" "/rg" \
    "RSS" "RSS" "RSS"
  printf '%-8s %9.3f %9.3f %9.3f %9s %9s %7s %7s %7s   (%s hits)\n' "$name" "$m" "$g" "$r" \
    "$(ratio "$m" "$g")" "$(ratio "$m" "$r")" "$rm" "$rg_" "$rr" "$hits"
  echo "$name|$text|$hits|$m|$g|$r|$rm|$rg_|$rr" >> "$summary"
}

run_screen_case() {  # PROJECT TEXT
  local dir=$work/$1 text=$2
  echo
  if [ "$has_tmux" != 1 ]; then
    echo "== screen: skipped, tmux is not installed (apt-get install -y tmux)"
    return
  fi
  echo "== screen: \"$text\" in $1, on an 80 x 25 tmux pane and redirected"
  tmux -L "$socket" -f /dev/null new-session -d -s bench -x 80 -y 25
  local pane_cmd
  pane_cmd=$(printf "printf '%%s\\\\r\\\\nn\\\\r\\\\n' %q | %q" "$text" "$mirdax")
  (cd "$dir" && hyperfine --warmup 1 --runs "$runs" --ignore-failure --shell=bash \
    --style basic --export-csv "$out/screen.csv" \
    -n "tmux pane" --prepare ": > mirdax.txt" \
    "$(printf '%q %q %q %q' "$here/tmux_pane.sh" "$socket" "$dir" "$pane_cmd")" \
    -n "tmux pane alone" --prepare ":" \
    "$(printf '%q %q %q true' "$here/tmux_pane.sh" "$socket" "$dir")" \
    -n redirected --prepare ": > mirdax.txt" "$(mirdax_cmd "$text")") > "$out/screen.log"
  local pane empty redirected net
  read -r pane empty redirected <<< "$(medians "$out/screen.csv" | tr '\n' ' ')"
  net=$(awk -v a="$pane" -v b="$empty" 'BEGIN { printf "%.3f", a - b }')
  printf 'screen   pane %.3f s (%.3f s of it tmux alone), redirected %.3f s: %s x\n' "$pane" \
    "$empty" "$redirected" "$(ratio "$net" "$redirected")"
  echo "screen|$text|-|$net|$redirected|$pane|-|-|-" >> "$summary"
}

# --- rounds -----------------------------------------------------------------

# The project and the text of a case.
case_of() {  # NAME
  case $1 in
    rare) echo "main zebra_quux" ;;
    common) echo "main needle" ;;
    every) echo "main ;" ;;
    small) echo "small zebra_quux" ;;
    large) echo "large zebra_quux" ;;
    long) echo "long zebra_quux" ;;
    wide) echo "wide zebra_quux" ;;
    code) echo "code zebra_quux" ;;
    *) return 1 ;;
  esac
}

# Before the rounds: the hits against grep's count, and the older binary's
# log and screen output byte for byte against mirdax's.
check_round_case() {  # NAME PROJECT TEXT
  local name=$1 dir=$work/$2 text=$3 list=$work/$2.files hits
  : > "$dir/mirdax.txt"
  (cd "$dir" && bash -c "$(mirdax_cmd "$text")")
  hits=$(check_hits "$dir" "$text" "$list")
  if [ -n "$old" ]; then
    cp "$dir/mirdax.txt" "$out/$name.log.new"
    : > "$dir/mirdax.txt"
    (cd "$dir" && bash -c "$(mirdax_cmd "$text" "" "$old" old.out)")
    if ! cmp -s "$dir/mirdax.txt" "$out/$name.log.new" || ! cmp -s "$out/old.out" "$out/mirdax.out"; then
      echo "$name: the older mirdax wrote other bytes (logs kept in $out)" >&2
      KEEP=1
      exit 1
    fi
  fi
  echo "$hits" > "$out/$name.hits"
  : > "$out/$name.rounds"
}

# One round of a case: every command RUNS times after a warm-up, pinned to
# one core; the round's medians go to out/NAME.rounds as "mirdax grep rg
# [older]". Odd rounds time the older binary first, even rounds mirdax.
round_of_case() {  # ROUND NAME PROJECT TEXT
  local round=$1 name=$2 dir=$work/$3 text=$4 list=$work/$3.files
  local -a first=(-n mirdax --prepare ": > mirdax.txt" "$(mirdax_cmd "$text")")
  local -a second=()
  if [ -n "$old" ]; then
    second=(-n older --prepare ": > mirdax.txt" "$(mirdax_cmd "$text" "" "$old" old.out)")
    if [ $((round % 2)) = 1 ]; then
      local -a swap=("${first[@]}")
      first=("${second[@]}")
      second=("${swap[@]}")
    fi
  fi
  (cd "$dir" && taskset -c "$core" hyperfine --warmup 1 --runs "$runs" --ignore-failure \
    --shell=bash --style basic --export-csv "$out/$name.csv" "${first[@]}" "${second[@]}" \
    -n "grep -F -n" --prepare ":" "$(grep_cmd "$text" "$list")" \
    -n "rg -F -n -j1" --prepare ":" "$(rg_cmd "$text" "$list")") > "$out/$name.log" 2>&1
  # The medians by command name, whatever the order they ran in.
  tail -n +2 "$out/$name.csv" | awk -F, '
    { median[$1] = $4 }
    END {
      line = median["mirdax"] " " median["grep -F -n"] " " median["rg -F -n -j1"]
      if ("older" in median) line = line " " median["older"]
      print line
    }' >> "$out/$name.rounds"
}

# "median (lowest-highest)" of the numbers on standard input, with DIGITS
# decimals (2 by default).
median_range() {  # [DIGITS]
  sort -g | awk -v d="${1:-2}" '{ v[NR] = $1 }
    END {
      if (NR == 0) { print "-"; exit }
      m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      f = "%." d "f (%." d "f-%." d "f)"
      printf f, m, v[1], v[NR]
    }'
}

# Per-round ratios of column A to column B of out/NAME.rounds.
round_ratios() {  # NAME A B
  awk -v a="$2" -v b="$3" '$b > 0 { printf "%.6f\n", $a / $b }' "$out/$1.rounds"
}

run_rounds() {
  local name project text round
  for name in $cases; do
    [ "$name" = screen ] && continue
    if ! case_of "$name" > /dev/null; then
      echo "unknown case $name (cases: $all_cases)" >&2
      exit 2
    fi
    read -r project text <<< "$(case_of "$name")"
    echo "checking $name: \"$text\" in $project"
    check_round_case "$name" "$project" "$text"
  done
  for ((round = 1; round <= rounds; round++)); do
    echo "round $round of $rounds"
    for name in $cases; do
      [ "$name" = screen ] && continue
      read -r project text <<< "$(case_of "$name")"
      round_of_case "$round" "$name" "$project" "$text"
      echo "  $name: $(tail -n 1 "$out/$name.rounds")"
    done
  done
  echo
  echo "Medians of the per-round ratios (lowest-highest), $rounds rounds of $runs runs," \
    "pinned to core $core of $cores, $size-mode projects:"
  echo
  local header="| case | text | hits | mirdax s | mirdax/grep | mirdax/rg -j1 |"
  local rule="|---|---|---|---|---|---|"
  if [ -n "$old" ]; then
    header="$header mirdax/older | older/grep | older/rg -j1 |"
    rule="$rule---|---|---|"
  fi
  echo "$header"
  echo "$rule"
  for name in $cases; do
    [ "$name" = screen ] && continue
    read -r project text <<< "$(case_of "$name")"
    local row
    row="| $name | \`$text\` | $(< "$out/$name.hits") | $(cut -d' ' -f1 "$out/$name.rounds" |
      median_range 3 | cut -d' ' -f1) | $(round_ratios "$name" 1 2 | median_range) |"
    row="$row $(round_ratios "$name" 1 3 | median_range) |"
    if [ -n "$old" ]; then
      row="$row $(round_ratios "$name" 1 4 | median_range) |"
      row="$row $(round_ratios "$name" 4 2 | median_range) | $(round_ratios "$name" 4 3 | median_range) |"
    fi
    echo "$row"
  done
}

if [ "$mode" = rounds ]; then
  run_rounds
  exit 0
fi

for name in $cases; do
  case $name in
    screen) run_screen_case main needle ;;
    *)
      if case_of "$name" > /dev/null; then
        read -r project text <<< "$(case_of "$name")"
        run_case "$name" "$project" "$text"
      else
        echo "unknown case $name (cases: $all_cases)" >&2
      fi
      ;;
  esac
done

# --- summary ----------------------------------------------------------------

echo
echo "Medians in seconds, ratios of medians, peak RSS in MiB ($mode mode, $cores cores):"
echo
echo "| case | text | hits | mirdax | grep -F -n | rg -F -n -j1 | mirdax/grep | mirdax/rg | peak RSS mirdax / grep / rg |"
echo "|---|---|---|---|---|---|---|---|---|"
while IFS='|' read -r name text hits m g r rm rg_ rr; do
  if [ "$name" = screen ]; then continue; fi
  printf '| %s | `%s` | %s | %.3f | %.3f | %.3f | %s | %s | %s / %s / %s |\n' "$name" "$text" "$hits" \
    "$m" "$g" "$r" "$(ratio "$m" "$g")" "$(ratio "$m" "$r")" "$rm" "$rg_" "$rr"
done < "$summary"
while IFS='|' read -r name text hits net redirected pane rest; do
  if [ "$name" != screen ]; then continue; fi
  echo
  printf '| screen, `%s` | tmux pane | tmux alone | pane less tmux | redirected | ratio |\n' "$text"
  echo "|---|---|---|---|---|---|"
  printf '| mirdax | %.3f | %.3f | %.3f | %.3f | %s |\n' "$pane" \
    "$(awk -v a="$pane" -v b="$net" 'BEGIN { print a - b }')" "$net" "$redirected" \
    "$(ratio "$net" "$redirected")"
done < "$summary"
