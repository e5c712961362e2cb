#!/bin/sh
# CPU of the game window at the title screen while its video button wobbles, on a virtual X display
# (Xvfb) of the window's size. Arguments go to title_cpu_bench (--seconds N, --width W, --height H).
#
#   bench/app/title-cpu.sh [--width 1280 --height 720] [--seconds 10]
here=$(dirname "$0")
TURN_CPU_BENCH=${TITLE_CPU_BENCH:-$here/../../build/default/bench/app/title_cpu_bench} exec "$here/../table/turn-cpu.sh" "$@"
