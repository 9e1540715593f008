#!/usr/bin/env bash
# The search benchmark: makes the synthetic projects, then times mirdax
# against grep -F -n and rg -F -n -j1 over the same files with hyperfine,
# case after case, and prints the medians, the ratios and the peak RSS.
# Every tool writes its hits to a file. It asserts no time.
#
#   bench/run.sh [quick|full] [path/to/mirdax]
#
# Settings (environment): RUNS (timed runs of each command; 3 quick, 5 full),
# CASES (the cases to run, e.g. "rare small wide"; all by default), WORK (an
# empty directory to make the projects in; a new one under /tmp by default),
# KEEP=1 keeps the projects and the outputs.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
mode=${1:-quick}
mirdax=${2:-$here/../build/default/mirdax}

case $mode in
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
    exit 2
    ;;
esac
all_cases="rare common every small large long wide screen"
cases=${CASES:-$all_cases}

if [ ! -x "$mirdax" ]; then
  echo "mirdax binary not found at $mirdax (give its path as the second argument)" >&2
  exit 2
fi
mirdax=$(cd "$(dirname "$mirdax")" && pwd)/$(basename "$mirdax")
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

# --- timing -----------------------------------------------------------------

summary=$out/summary.txt
: > "$summary"

# The commands of one case, run in the project directory. mirdax answers
# its two questions from a pipe and writes its screen lines to a file;
# setsid keeps it from the terminal, so its screen stays in memory.
mirdax_cmd() {  # TEXT [TIME_PREFIX]
  printf "printf '%%s\\\\r\\\\nn\\\\r\\\\n' %q | setsid -w %s%q > %q" "$1" "${2:-}" "$mirdax" \
    "$out/mirdax.out"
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
  awk '{ printf "%.1f", $1 / 1024 }' "$out/rss.txt"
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

for name in $cases; do
  case $name in
    rare) run_case rare main zebra_quux ;;
    common) run_case common main needle ;;
    every) run_case every main ';' ;;
    small) run_case small small zebra_quux ;;
    large) run_case large large zebra_quux ;;
    long) run_case long long zebra_quux ;;
    wide) run_case wide wide zebra_quux ;;
    screen) run_screen_case main needle ;;
    *) echo "unknown case $name (cases: $all_cases)" >&2 ;;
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
