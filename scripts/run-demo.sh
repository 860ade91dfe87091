#!/usr/bin/env bash
# `make run`: starts a simulated Polyvant 1.1 reader with a Mifare card in the
# field (replies take their time on the line, as on a real one), then
# Tagwright with that reader in its device list.
#
# `run-demo.sh --pcsc [BUILD_DIR]`: starts a private pcscd with the simulated
# PC/SC reader and a card with a small file system, then Tagwright with that
# reader in its device list (without a display: tagwright-cli).
set -euo pipefail

if [ "${1:-}" = "--pcsc" ]; then
  shift
  exec "$(dirname "$0")/run-pcsc-demo.sh" "$@"
fi

build_dir=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
sim="$root/$build_dir/sim/tagwright-sim"
app="$root/$build_dir/app/tagwright"
cli="$root/$build_dir/cli/tagwright-cli"

work=$(mktemp -d "${TMPDIR:-/tmp}/tagwright-demo.XXXXXX")
cleanup() {
  [ -n "${sim_pid:-}" ] && kill "$sim_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$sim" --link "$work/ttySIM0" --control "$work/ttySIM0.ctl" \
  --reader family=polyvant-1.1 --card mifare1k --line-timing > "$work/sim.out" &
sim_pid=$!
for _ in $(seq 1 100); do
  grep -q '^ready ' "$work/sim.out" 2>/dev/null && break
  sleep 0.05
done
port=$(sed -n 's/^ready //p' "$work/sim.out")
if [ -z "$port" ]; then
  echo "run-demo: the reader simulator did not start" >&2
  exit 1
fi
echo "Simulated Polyvant 1.1 reader on $port (control: $work/ttySIM0.ctl)"

if [ -x "$app" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  cd "$root"
  TAGWRIGHT_PORTS="$port" "$app"
else
  [ -x "$app" ] && echo "run-demo: no display; showing the reader with tagwright-cli instead" >&2
  "$cli" --port "$port" info
  "$cli" --port "$port" exec "(Read UID)select" "version" "read register:0A"
fi
