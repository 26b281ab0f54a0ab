#!/usr/bin/env bash
# The desktop game left on its main menu in a real window: CPU time over a
# fixed run and resident memory, from the kernel's own accounting (/proc).
# The window is 1920x1080 on an X server of that size (Xvfb), drawn by SDL's
# software renderer, as on a machine without a graphics driver.
#
#   bench/idle_menu.sh GAME_BINARY [SECONDS]      (default 20 seconds)
#
# The game reports to a statistics server that refuses the connection, so its
# HTTP client has started; STATS_URL= (empty) runs it with none, as the game
# starts by default.
#
# Prints one line: cpu_percent (of one core); resident memory in KiB as the
# kernel counts it, and in MiB and MB; of it, anonymous memory, mapped files
# (libraries and the program) and shared memory (the window's picture, shared
# with the X server); the peak resident.
# Needs xvfb-run (Debian's xvfb) and xdotool.
set -euo pipefail
game="$(realpath "${1:?usage: idle_menu.sh GAME_BINARY [SECONDS]}")"
seconds="${2:-20}"
for tool in xvfb-run xdotool; do
  command -v "$tool" >/dev/null || { echo "idle_menu.sh: needs $tool" >&2; exit 1; }
done
work="$(mktemp -d "${TMPDIR:-/tmp}/vessamire-idle-XXXXXX")"
trap 'rm -rf "$work"' EXIT

export GAME="$game" SECONDS_RUN="$seconds" WORK="$work" STATS_URL="${STATS_URL-http://127.0.0.1:9/}"
xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
  set -euo pipefail
  SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy "$GAME" --window 1920x1080 --data-dir "$WORK/data" \
    --stats-url "$STATS_URL" >"$WORK/log" 2>&1 &
  pid=$!
  sleep 2
  # Past the intro: a click, then its 90-frame fade into the menu.
  xdotool mousemove 960 540 click 1 >/dev/null 2>&1 || true
  xdotool mousemove 1900 1060 >/dev/null 2>&1 || true
  sleep 3
  ticks() { awk "{print \$14 + \$15}" /proc/$pid/stat; }
  hz=$(getconf CLK_TCK)
  t0=$(ticks); s0=$(date +%s.%N)
  sleep "$SECONDS_RUN"
  t1=$(ticks); s1=$(date +%s.%N)
  field() { awk -v f="$1:" "\$1 == f {print \$2}" /proc/$pid/status; }
  rss=$(field VmRSS); hwm=$(field VmHWM); anon=$(field RssAnon); file=$(field RssFile); shmem=$(field RssShmem)
  kill -TERM $pid; wait $pid || true
  awk -v t0=$t0 -v t1=$t1 -v hz=$hz -v s0=$s0 -v s1=$s1 -v rss=$rss -v hwm=$hwm -v anon=$anon -v file=$file -v shmem=$shmem \
    "BEGIN { printf \"cpu_percent %.2f resident_KiB %d resident_MiB %.1f resident_MB %.1f anon_KiB %d file_KiB %d shmem_KiB %d peak_resident_MiB %.1f\n\", 100 * (t1 - t0) / hz / (s1 - s0), rss, rss / 1024, rss * 1.024 / 1000, anon, file, shmem, hwm / 1024 }"
'
