#!/usr/bin/env bash
# Times one mirdax search over a large synthetic project against grep and
# ripgrep over the same files, and prints a small table.
#
#   bench/run.sh [path/to/mirdax]
#
# Settings (environment): FILES (2000), MB (total size, 200), EVERY (one line
# in EVERY holds the needle, 1000), RUNS (5), KEEP=1 keeps the project,
# NO_HYPERFINE=1 times with /usr/bin/time even when hyperfine is installed.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
mirdax=${1:-$here/../build/default/mirdax}
files=${FILES:-2000}
mb=${MB:-200}
every=${EVERY:-1000}
runs=${RUNS:-5}

if [ ! -x "$mirdax" ]; then
  echo "mirdax binary not found at $mirdax (give its path as the first argument)" >&2
  exit 2
fi
mirdax=$(cd "$(dirname "$mirdax")" && pwd)/$(basename "$mirdax")

# A short path: the tool's full names stop at 129 bytes.
project=$(mktemp -d /tmp/mdxbXXXXXX)
cleanup() { if [ "${KEEP:-0}" = 1 ]; then echo "project kept in $project"; else rm -rf "$project"; fi; }
trap cleanup EXIT
cd "$project"

echo "generating $files files, about $mb MB, needle on one line in $every ..."
awk -v files="$files" -v bytes=$((mb * 1024 * 1024)) -v every="$every" 'BEGIN {
  srand(7)
  per_file = bytes / files
  print "/* synthetic project for the search benchmark */\r" > "progs.src"
  for (f = 1; f <= files; f++) {
    name = sprintf("src%04d.hc", f)
    printf "%s // generated\r\n", name > "progs.src"
    size = 0
    for (n = 1; size < per_file; n++) {
      if (int(rand() * every) == 0)
        line = sprintf("  needle_count += report(%d, \"needle\");", n)
      else
        line = sprintf("  total_%d = scale(total_%d, %d) + offset[%d];", n % 97, n % 89, n, n % 13)
      printf "%s\r\n", line > name
      size += length(line) + 2
    }
    close(name)
  }
}'
echo "generated $(du -sh . | cut -f1) in $project"

sources=(src*.hc)
mirdax_cmd="rm -f mirdax.txt ents.txt; printf 'needle\\r\\nn\\r\\n' | setsid -w '$mirdax' > out.txt"
grep_c_cmd="grep -c needle ${sources[*]} > /dev/null"
grep_n_cmd="grep -n needle ${sources[*]} > /dev/null"

names=(mirdax "grep -c" "grep -n")
commands=("$mirdax_cmd" "$grep_c_cmd" "$grep_n_cmd")
if command -v rg > /dev/null; then
  names+=("rg -n")
  commands+=("rg -n --no-config needle ${sources[*]} > /dev/null")
else
  echo "ripgrep (rg) is not installed: apt-get install -y ripgrep to add it" >&2
fi

# The same answer from every tool, or the timing means nothing.
bash -c "$mirdax_cmd"
mirdax_hits=$(grep -c '^Found "needle" in: ' out.txt || true)
grep_hits=$(cat "${sources[@]}" | grep -c needle || true)
echo "lines with the needle: mirdax $mirdax_hits, grep $grep_hits"
if [ "$mirdax_hits" != "$grep_hits" ]; then
  echo "mirdax and grep disagree; see $project/out.txt" >&2
  KEEP=1
  exit 1
fi

size_mb=$(cat "${sources[@]}" | wc -c | awk '{ printf "%.0f", $1 / 1048576 }')
results=()  # one "name|mean|min|max" per command, in seconds

if [ "${NO_HYPERFINE:-0}" != 1 ] && command -v hyperfine > /dev/null; then
  args=()
  for i in "${!names[@]}"; do args+=(-n "${names[$i]}" "${commands[$i]}"); done
  hyperfine --warmup 1 --runs "$runs" --export-csv times.csv "${args[@]}" > /dev/null
  while IFS=, read -r name mean _ _ _ _ min max; do
    results+=("$name|$mean|$min|$max")
  done < <(tail -n +2 times.csv)
else
  echo "timing with a loop of /usr/bin/time (hyperfine not installed or not wanted)" >&2
  for i in "${!names[@]}"; do
    bash -c "${commands[$i]}"  # warm-up: files in the page cache
    : > times.txt
    for ((r = 0; r < runs; r++)); do
      if [ -x /usr/bin/time ]; then
        /usr/bin/time -f %e -a -o times.txt bash -c "${commands[$i]}"
      else
        start=$(date +%s.%N)
        bash -c "${commands[$i]}"
        awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { print b - a }' >> times.txt
      fi
    done
    results+=("${names[$i]}|$(awk '{ s += $1; if (NR == 1 || $1 < lo) lo = $1; if ($1 > hi) hi = $1 }
      END { printf "%f|%f|%f", s / NR, lo, hi }' times.txt)")
  done
fi

echo
printf '%-10s %10s %10s %10s %10s\n' tool "mean s" "min s" "max s" "MB/s"
for row in "${results[@]}"; do
  IFS='|' read -r name mean min max <<< "$row"
  printf '%-10s %10.3f %10.3f %10.3f %10.0f\n' "$name" "$mean" "$min" "$max" \
    "$(awk -v s="$size_mb" -v t="$mean" 'BEGIN { print (t > 0 ? s / t : 0) }')"
done
echo "($files files, $size_mb MB, $runs runs each)"
