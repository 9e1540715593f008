#!/usr/bin/env bash
# cmake --install into a fresh prefix gives the program, its manual page and
# the documentation folder with the README and the demo project (its list
# and sources only); the installed program tells its version, and man shows
# the installed page without a warning.
set -euo pipefail
cmake=$1 build=$2 version=$3
work=$(mktemp -d /tmp/mdxinstXXXXXX)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" ||
  { cat "$work/install.log"; exit 1; }

. "$(dirname "$0")/expect.sh"
expect "bin/mirdax is a program" test -x "$prefix/bin/mirdax"
expect "the manual page" test -f "$prefix/share/man/man1/mirdax.1"
expect "the README" test -f "$prefix/share/doc/mirdax/README.md"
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
expect "the manual page names version $version" grep -q "^\.TH MIRDAX 1 .*\"mirdax $version\"" \
  "$prefix/share/man/man1/mirdax.1"

if command -v man >/dev/null; then
  warnings=$(MANWIDTH=80 man --warnings=w -l "$prefix/share/man/man1/mirdax.1" 2>&1 >/dev/null)
  expect "man -l shows the page without warnings${warnings:+: $warnings}" test -z "$warnings"
else
  echo "man is not installed: the page is not shown through man -l here (the lint test checks it)"
fi
exit $fail
