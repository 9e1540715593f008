#!/usr/bin/env bash
# The layering rule: search/ includes only run-time headers (of each run-time
# folder only its main header, and the record that joins them), runtime/ only
# the machine interface, and only platform/host/ touches the operating system.
set -u
root=${1:-.}
cd "$root" || exit 2
fail=0
os_headers='<(unistd|fcntl|termios|dirent|signal|poll|term|curses|ncurses)\.h>|<sys/'
check() {  # dir, pattern of forbidden includes, what it means
  local hits
  hits=$(grep -rnE "^#include ($2)" "$1" --include='*.cpp' --include='*.h' || true)
  if [ -n "$hits" ]; then
    echo "$3:"; echo "$hits"; fail=1
  fi
}
check search '"(platform|app|search/../runtime)/|'"$os_headers" "search/ may include only runtime/ headers"
# Each run-time folder shows the tool one header, named after the folder.
main_headers='"runtime/(runtime_state\.h|strings/strings\.h|files/files\.h|names/names\.h|console/console\.h|errors/errors\.h|startup/startup\.h)"'
hits=$(grep -rnE '^#include "runtime/' search --include='*.cpp' --include='*.h' | grep -vE "$main_headers" || true)
if [ -n "$hits" ]; then
  echo "search/ may include only the main header of each run-time folder:"; echo "$hits"; fail=1
fi
check runtime '"platform/(host|sim)/|"search/|"app/|'"$os_headers" "runtime/ may include only the machine interface"
check platform/sim '"platform/host/|"runtime/|"search/|'"$os_headers" "platform/sim/ stays off the operating system"
check platform/machine.h '"runtime/|"search/|'"$os_headers" "the machine interface is self-contained"
exit $fail
