#!/usr/bin/env bash
# Runs a shell command in a new window of the tmux server that bench/run.sh
# started, with the window's terminal as its screen, and returns when the
# command has ended.
#
#   bench/tmux_pane.sh SOCKET DIR COMMAND
set -euo pipefail

socket=$1
dir=$2
command=$3
channel=ended-$$
tmux -L "$socket" new-window -d -c "$dir" "$command; tmux -L '$socket' wait-for -S $channel"
tmux -L "$socket" wait-for "$channel"
