#!/usr/bin/env bash
# Makes the README's screenshot: `make run` under a virtual X server, F5 to
# open the simulated reader, "select" typed into the terminal.
# Needs Xvfb (installed by install-deps.sh), xdotool and ImageMagick.
set -euo pipefail

build_dir=${1:-build}
out=${2:-docs/images/tagwright.png}
root=$(cd "$(dirname "$0")/.." && pwd)
missing=()
for tool in xdotool import; do command -v "$tool" >/dev/null || missing+=("$tool"); done
if [ ${#missing[@]} -gt 0 ]; then
  echo "make-screenshot: needs xdotool and ImageMagick (apt-get install xdotool imagemagick)" >&2
  exit 1
fi

display=:97
Xvfb "$display" -screen 0 1400x900x24 >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "${demo_pid:-}" "$xvfb_pid" 2>/dev/null || true' EXIT
export DISPLAY=$display
sleep 1

"$root/scripts/run-demo.sh" "$build_dir" >/dev/null 2>&1 &
demo_pid=$!
main=""
for _ in $(seq 1 50); do
  main=$(xdotool search --name " Tagwright Version" 2>/dev/null | head -1 || true)
  [ -n "$main" ] && break
  sleep 0.2
done
[ -n "$main" ] || { echo "make-screenshot: Tagwright did not start" >&2; exit 1; }

xdotool windowfocus --sync "$main"
xdotool key F5
sleep 5
terminal=$(xdotool search --name "^Terminal$" | head -1)
xdotool mousemove --window "$terminal" 150 40 click 1
xdotool type --delay 30 "(Read UID)select"
xdotool key Return
sleep 1
import -window root png:- | convert - -trim +repage "$root/$out"
echo "make-screenshot: wrote $out"
