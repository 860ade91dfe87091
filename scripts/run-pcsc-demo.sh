#!/usr/bin/env bash
# Tagwright with the simulated PC/SC reader, for a person without hardware:
# a pcscd of its own (in a private mount namespace, see
# sim/pcsc/private-pcscd.sh) that knows only the simulated reader, with a
# storage card in the field. Cards are changed while it runs with
#   echo "insert t0" | socat - UNIX-CONNECT:WORK/reader.ctl
# (kinds: t1 t0 inverse files empty oversized; "remove" takes it away).
set -euo pipefail

build_dir=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
driver="$root/$build_dir/sim/pcsc/libtagwright_ifd_sim.so"
app="$root/$build_dir/app/tagwright"
cli="$root/$build_dir/cli/tagwright-cli"
reader="Tagwright Simulated Reader"

work=$(mktemp -d "${TMPDIR:-/tmp}/tagwright-pcsc-demo.XXXXXX")
cleanup() {
  [ -n "${pcscd_pid:-}" ] && kill -TERM "$pcscd_pid" 2>/dev/null && wait "$pcscd_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

if [ ! -f "$driver" ]; then
  echo "run-demo: build the project first (the driver $driver is missing)" >&2
  exit 1
fi
"$root/sim/pcsc/private-pcscd.sh" "$work" "$driver" "$reader" > "$work/pcscd.log" 2>&1 &
pcscd_pid=$!
export PCSCLITE_CSOCK_NAME="/proc/$pcscd_pid/root/run/pcscd/pcscd.comm"
control() { printf '%s\n' "$1" | socat - "UNIX-CONNECT:$work/reader.ctl"; }

for _ in $(seq 1 200); do
  [ -S "$work/reader.ctl" ] && "$cli" readers 2>/dev/null | grep -q "^$reader" && break
  sleep 0.05
done
name=$("$cli" readers 2>/dev/null | grep "^$reader" | head -n 1 || true)
if [ -z "$name" ]; then
  echo "run-demo: the private pcscd did not start; its log:" >&2
  cat "$work/pcscd.log" >&2
  exit 1
fi
control "insert files" > /dev/null
echo "Simulated PC/SC reader \"$name\" (control: $work/reader.ctl)"

if [ -x "$app" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  cd "$root"
  "$app"
else
  [ -x "$app" ] && echo "run-demo: no display; showing the reader with tagwright-cli instead" >&2
  sleep 0.5
  "$cli" --pcsc "$name" info
  "$cli" --pcsc "$name" exec "(Select)00A4 0000 02 2F00" "00B0 0000 18" "FFCA000000"
fi
