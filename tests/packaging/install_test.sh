#!/usr/bin/env bash
# cmake --install --strip into a fresh prefix, as the README gives it, puts
# in the program without debug information, its manual page (compressed)
# and the documentation folder with the README, the changelog, the copyright
# file and the demo project (its list and sources only); the installed
# program tells its version, and man shows the installed page, with the
# version and the release date in its title line, without a warning.
set -euo pipefail
cmake=$1 build=$2 version=$3 release_date=$4
work=$(mktemp -d /tmp/mdxinstXXXXXX)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

"$cmake" --install "$build" --prefix "$prefix" --strip >"$work/install.log" ||
  { cat "$work/install.log"; exit 1; }

. "$(dirname "$0")/expect.sh"
expect "bin/mirdax is a program" test -x "$prefix/bin/mirdax"
if command -v readelf >/dev/null; then
  sections=$(readelf -S -W "$prefix/bin/mirdax")
  expect "bin/mirdax is stripped: no symbol table, no debug information" \
    test -z "$(grep -E '\.(symtab|debug_[a-z]+) ' <<<"$sections")"
else
  echo "readelf is not installed (binutils): the strip is not checked here"
fi
page=$prefix/share/man/man1/mirdax.1.gz
expect "the manual page, compressed" test -f "$page"
for doc in README.md changelog.gz copyright; do
  expect "the documentation folder holds $doc" test -f "$prefix/share/doc/mirdax/$doc"
done
# The demo as the repository holds it: no log or side file from a run in
# place, no git attributes.
source_demo=$(dirname "$0")/../../examples/demo
installed=$(cd "$prefix/share/doc/mirdax/demo" && ls -A | sort | tr '\n' ' ')
expected="format.hc main.hc parser_tables.hc progs.src report.hc "
expect "the demo holds its list and sources: $installed" test "$installed" = "$expected"
for f in $expected; do
  expect "demo/$f as in the repository" cmp -s "$prefix/share/doc/mirdax/demo/$f" "$source_demo/$f"
done

# In a session of its own, so it could not reach the terminal even if it tried.
shown=$(setsid --wait "$prefix/bin/mirdax" --version </dev/null)
expect "mirdax --version says $version" test "$shown" = "mirdax $version"
title=$(gzip -dc "$page" | grep '^\.TH ')
expect "the manual page's title line names $release_date and version $version: $title" \
  test "$title" = ".TH MIRDAX 1 $release_date \"mirdax $version\" \"User Commands\""

if command -v man >/dev/null; then
  warnings=$(MANWIDTH=80 man --warnings=w -l "$page" 2>&1 >/dev/null)
  expect "man -l shows the page without warnings${warnings:+: $warnings}" test -z "$warnings"
else
  echo "man is not installed: the page is not shown through man -l here (the lint test checks it)"
fi
if command -v mandoc >/dev/null; then
  lint=$(mandoc -T lint -W warning "$page" 2>&1)
  expect "mandoc -T lint -W warning finds nothing in the installed page${lint:+: $lint}" test -z "$lint"
else
  echo "mandoc is not installed: the installed page is not linted by it here"
fi
exit $fail
