#!/bin/sh
# CPU of the game window at the table during the local user's turn, on a virtual X display (Xvfb, software
# GL) of the window's size. Arguments go to turn_cpu_bench (--seconds N, --width W, --height H).
#
#   bench/table/turn-cpu.sh [--width 1280 --height 720] [--seconds 10]
set -eu
here=$(dirname "$0")
bench=${TURN_CPU_BENCH:-$here/../../build/default/bench/table/turn_cpu_bench}
width=1280
height=720
prev=""
for arg in "$@"; do
  case "$prev" in
    --width) width=$arg ;;
    --height) height=$arg ;;
  esac
  prev=$arg
done
exec xvfb-run -a -s "-screen 0 ${width}x${height}x24" "$bench" "$@"
