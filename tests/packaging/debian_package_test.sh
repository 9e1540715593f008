#!/usr/bin/env bash
# The Debian package: made from the build with cpack, it names its version
# and the shared libraries the binary needs; unpacked with dpkg-deb as dpkg
# would, its binary searches a copy of the packaged demo with redirected
# input, in a session of its own (no terminal), and leaves the log a search
# of the demo leaves. Skipped, saying why, without Debian's package tools.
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

"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "no single .deb made"; cat "$work/cpack.log"; exit 1; }
deb=${debs[0]}
echo "made $(basename "$deb")"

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
expect "usr/share/man/man1/mirdax.1" test -f "$root/usr/share/man/man1/mirdax.1"
expect "usr/share/doc/mirdax/README.md" test -f "$root/usr/share/doc/mirdax/README.md"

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
