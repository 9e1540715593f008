#!/usr/bin/env bash
# Debian's lintian accepts the package: no error and no warning, pedantic
# checks included. Informational notes are shown, not failed on. Skipped,
# saying why, without lintian or Debian's package tools.
set -uo pipefail
cpack=$1 build=$2
for tool in lintian dpkg-deb dpkg-shlibdeps; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed (apt-get install lintian dpkg-dev)"
    exit 77
  fi
done
work=$(mktemp -d /tmp/mdxlintXXXXXX)
trap 'rm -rf "$work"' EXIT

. "$(dirname "$0")/package_from_build.sh"
make_package "$cpack" "$build" "$work/out"

# lintian warns on its own stderr when run as root (as CI is); only its
# report counts. Exit status 2 is a tag at the level of error.
lintian --info --pedantic --display-experimental "$deb" >"$work/lintian.txt" 2>"$work/lintian.err"
status=$?
cat "$work/lintian.txt"
. "$(dirname "$0")/expect.sh"
expect "lintian ran (exit status $status)" test $status -eq 0 -o $status -eq 2
faults=$(grep -E '^(E|W): ' "$work/lintian.txt")
expect "no error and no warning${faults:+:
$faults}" test -z "$faults"
# Anything else on its stderr (a check it could not make) would hide a fault.
trouble=$(grep -v 'running with root privileges' "$work/lintian.err")
expect "nothing else from lintian${trouble:+:
$trouble}" test -z "$trouble"
exit $fail
