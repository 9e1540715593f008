#!/usr/bin/env bash
# The manual page formats without a single warning: through groff with every
# warning on, for print and for the terminal (as man shows it), and through
# mandoc's lint when mandoc is there. Skipped, saying why, only when neither
# formatter is installed.
set -u
page=$1
[ -f "$page" ] || { echo "no manual page at $page"; exit 1; }
if ! command -v groff >/dev/null && ! command -v mandoc >/dev/null; then
  echo "SKIPPED: neither groff nor mandoc is installed (apt-get install groff-base)"
  exit 77
fi
fail=0
check() {  # what, command...
  local what=$1 out
  shift
  out=$("$@" 2>&1 >/dev/null)
  local status=$?
  if [ $status -ne 0 ] || [ -n "$out" ]; then
    echo "$what (exit status $status):"
    echo "$out"
    fail=1
  else
    echo "$what: clean"
  fi
}
if command -v groff >/dev/null; then
  check "groff -ww -man -z" groff -ww -man -z "$page"
  check "groff -ww -man -Tutf8 -z" groff -ww -man -Tutf8 -z "$page"
else
  echo "groff is not installed: only mandoc checks the page"
fi
if command -v mandoc >/dev/null; then
  check "mandoc -T lint" mandoc -T lint "$page"
else
  echo "mandoc is not installed: only groff checks the page"
fi
exit $fail
