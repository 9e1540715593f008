#!/usr/bin/env bash
# Makes one synthetic project for the search benchmark: DOS text files
# (CR LF line ends) named in 8.3 form, listed one to a line in progs.src,
# and DIR.files beside the directory: the same names, for grep and ripgrep.
#
#   bench/generate.sh KIND DIR [SIZE...]
#
#   main FILES MB      FILES files of MB in all; every line holds ";", one in
#                      100 "needle", one in 200,000 "zebra_quux"
#   small FILES KB     FILES files of KB each
#   large MB           one file of MB
#   long MB            files of 1 MB, each line 10 KB long
#   wide ENTRIES LIST  a directory of ENTRIES entries while mirdax searches it
#                      (progs.src and the tool's log and side file among
#                      them), LIST of them named in progs.src
#   code HEADERS       real code: every C header under the directory HEADERS
#                      (such as /usr/include), in byte order of their paths,
#                      with CR LF line ends
#
# Every project holds the rare text "zebra_quux" on a few lines; the main
# project holds all three texts.
set -euo pipefail

kind=$1
dir=$2
shift 2
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
list_file=$dir.files
: > "$list_file"
cd "$dir"

# The lines of the main and small projects: about 45 bytes each.
lines_awk='
function line(n) {
  r = rand()
  if (r < 0.000005) return sprintf("  zebra_quux(%d, total_%d);", n, n % 97)
  if (r < 0.01) return sprintf("  needle_count += report(%d, \"needle\");", n)
  return sprintf("  total_%d = scale(total_%d, %d) + offset[%d];", n % 97, n % 89, n, n % 13)
}
function fill(name, bytes,    size, n, text) {
  size = 0
  for (n = 1; size < bytes; n++) {
    text = line(n)
    printf "%s\r\n", text > name
    size += length(text) + 2
  }
  close(name)
}
function list(name) {
  printf "%s\r\n", name > "progs.src"
  print name > list_file
}'

case $kind in
  main | small)
    files=$1
    if [ "$kind" = main ]; then bytes=$(($2 * 1024 * 1024 / files)); else bytes=$(($2 * 1024)); fi
    awk -v list_file="$list_file" -v files="$files" -v bytes="$bytes" -v kind="$kind" "$lines_awk"'
    BEGIN {
      srand(7)
      print "/* synthetic project for the search benchmark */\r" > "progs.src"
      for (f = 1; f <= files; f++) {
        name = sprintf(kind == "main" ? "src%04d.hc" : "s%05d.hc", f)
        list(name)
        fill(name, bytes)
      }
      # A rare text on a few lines even in a small project.
      printf "  zebra_quux(0);\r\n" >> sprintf(kind == "main" ? "src%04d.hc" : "s%05d.hc", files)
    }'
    ;;
  large)
    # One block of 16 MB written over and over: the file is made in seconds.
    mb=$1
    awk "$lines_awk"'
    BEGIN { srand(11); fill("block.tmp", 16 * 1024 * 1024 - 100); printf "  zebra_quux(1);\r\n" >> "block.tmp" }'
    : > big.hc
    for ((i = 0; i < (mb + 15) / 16; i++)); do cat block.tmp >> big.hc; done
    rm block.tmp
    printf 'big.hc\r\n' > progs.src
    echo big.hc > "$list_file"
    ;;
  long)
    mb=$1
    awk -v list_file="$list_file" -v files="$mb" "$lines_awk"'
    BEGIN {
      srand(13)
      body = " = a0"
      for (t = 1; length(body) < 10200; t++) body = body sprintf(" + a%d * b%d", t, t % 7)
      for (f = 1; f <= files; f++) {
        name = sprintf("l%04d.hc", f)
        list(name)
        for (n = 1; n <= 102; n++) {
          printf "  x%d%s%s;\r\n", n, body, rand() < 0.002 ? " + zebra_quux" : "" > name
        }
        close(name)
      }
    }'
    ;;
  wide)
    entries=$1
    listed=$2
    awk -v list_file="$list_file" -v files="$((entries - 3))" -v listed="$listed" "$lines_awk"'
    BEGIN {
      every = int((files - 1) / listed) + 1
      for (f = 1; f <= files; f++) {
        name = sprintf("f%07d.hc", f)
        if ((f - 1) % every == 0 && count < listed) {
          count++
          list(name)
        }
        if (f % 1000 == 1) text = "  zebra_quux(%d);"; else text = "  return scale(%d);"
        printf "int f%d(void)\r\n{\r\n" text "\r\n}\r\n", f, f > name
        close(name)
      }
    }'
    ;;
  code)
    headers=$1
    n=0
    : > progs.src
    while IFS= read -r -d '' header; do
      n=$((n + 1))
      name=$(printf 'c%05d.hc' "$n")
      sed 's/\r$//; s/$/\r/' "$header" > "$name"
      printf '%s\r\n' "$name" >> progs.src
      echo "$name" >> "$list_file"
    done < <(find "$headers" -name '*.h' -type f -print0 | LC_ALL=C sort -z)
    ;;
  *)
    echo "unknown project kind $kind" >&2
    exit 2
    ;;
esac
