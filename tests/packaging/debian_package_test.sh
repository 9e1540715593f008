#!/usr/bin/env bash
# The Debian package: made from the build with cpack, it names its version
# and the shared libraries the binary needs; unpacked with dpkg-deb as dpkg
# would, its binary searches a copy of the packaged demo with redirected
# input, in a session of its own (no terminal), and leaves the log a search
# of the demo leaves. Its documents are those a Debian package carries: the
# changelog and the manual page compressed without a name or time stamp, the
# copyright file with the licence. Skipped, saying why, without Debian's
# package tools.
set -uo pipefail
cpack=$1 build=$2 version=$3
for tool in dpkg-deb dpkg-shlibdeps; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed (apt-get install dpkg-dev)"
    exit 77
  fi
done
set -e
work=$(mktemp -d /tmp/mdxdebXXXXXX)
trap 'rm -rf "$work"' EXIT

. "$(dirname "$0")/package_from_build.sh"
make_package "$cpack" "$build" "$work/out"

. "$(dirname "$0")/expect.sh"
field() { dpkg-deb -f "$deb" "$1"; }
expect "package mirdax" test "$(field Package)" = mirdax
expect "version $version" test "$(field Version)" = "$version"
depends=$(field Depends)
# The binary links the C and C++ run times and terminfo.
for lib in libc6 libstdc++6 libtinfo6; do
  expect "depends on $lib ($depends)" grep -q "\b$lib\b" <<<"$depends"
done

root=$work/root
dpkg-deb -x "$deb" "$root"
expect "usr/bin/mirdax" test -x "$root/usr/bin/mirdax"
expect "usr/share/doc/mirdax/README.md" test -f "$root/usr/share/doc/mirdax/README.md"

# gzip -9n: the header's flags (byte 3) name no file, its time stamp (bytes
# 4 to 7) is zero, so the same text always packs to the same bytes, and byte
# 8 says maximum compression.
header() { od -An -tu1 -N9 "$1" | tr -s ' ' | sed 's/^ //'; }
page=$root/usr/share/man/man1/mirdax.1.gz
changelog=$root/usr/share/doc/mirdax/changelog.gz
for gz in "$page" "$changelog"; do
  expect "${gz#"$root"/} is gzip without name or time stamp ($(header "$gz"))" \
    test "$(header "$gz")" = "31 139 8 0 0 0 0 0 2"
done
expect "the changelog's newest entry is $version" \
  grep -q "^mirdax ($version) " <(gzip -dc "$changelog" | head -1)

copyright=$root/usr/share/doc/mirdax/copyright
source_dir=$(dirname "$0")/../..
expect "the copyright file is machine-readable" \
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright"
expect "the copyright file names the authors" grep -qx 'Copyright: 2026 the MIRDAX authors' "$copyright"
# The file ends with the licence's permission notice as LICENSE gives it,
# every line indented and every empty line a lone dot.
notice=$(sed -n '/^Permission is hereby granted/,$p' "$source_dir/LICENSE" | sed 's/^$/./; s/^/ /')
expect "the copyright file ends with the licence of LICENSE" \
  test "$(tail -n "$(wc -l <<<"$notice")" "$copyright")" = "$notice"

# The packaged demo is read-only where it is installed: search a copy.
cp -r "$root/usr/share/doc/mirdax/demo" "$work/demo"
chmod -R u+w "$work/demo"
status=0
(cd "$work/demo" && printf 'printf\r\nn\r\n' | setsid --wait "$root/usr/bin/mirdax" >"$work/out.txt" 2>"$work/err.txt") ||
  status=$?
expect "exit status 0 (was $status)" test $status -eq 0
expect "nothing on standard error" test ! -s "$work/err.txt"

stars=$(printf '%54s' '' | tr ' ' '*')
dashes=$(printf '%54s' '' | tr ' ' '-')
printf '%s\r\n' "$stars" "Searching for: printf" "$stars" "" \
  'Found "printf" in: main.hc(7)' 'Found "printf" in: report.hc(7)' \
  'Found "printf" in: report.hc(9)' 'Found "printf" in: parser~1.hc(12)' \
  "" "$dashes" "End of search for: printf" "$dashes" "" >"$work/expected.txt"
expect "the demo's search log" cmp "$work/expected.txt" "$work/demo/mirdax.txt"
expect "an empty side file" test -f "$work/demo/ents.txt" -a ! -s "$work/demo/ents.txt"
exit $fail
