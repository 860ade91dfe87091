#!/usr/bin/env bash
# Builds the Debian package from a built tree, unpacks it into a temporary
# root and runs the unpacked programs from there: nothing of the source or
# build tree may be needed at run time.
#   package_e2e.sh BUILD_DIR WITH_GUI(ON|OFF)
set -euo pipefail

build_dir=$1
with_gui=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/tagwright-package.XXXXXX")
sim_pid=
cleanup() {
  if [ -n "$sim_pid" ]; then kill -TERM "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build_dir/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; fail "cpack"; }
debs=("$work"/out/tagwright_*.deb)
[ -f "${debs[0]}" ] || fail "no package in $work/out"
dpkg-deb --field "${debs[0]}" Package > "$work/package-name.txt"
[ "$(cat "$work/package-name.txt")" = tagwright ] || fail "package metadata"
dpkg -x "${debs[0]}" "$work/root"
root=$work/root/usr

programs=(tagwright-cli tagwright-sim tagwright-efw quillon-regsvr quillon-host)
[ "$with_gui" = ON ] && programs+=(tagwright)
quillon=$(find "$root/lib" -name libquillon.so -print -quit)
[ -n "$quillon" ] || fail "missing libquillon.so"
expected=(
  share/applications/tagwright.desktop
  share/icons/hicolor/scalable/apps/tagwright.svg
  share/doc/tagwright/copyright
)
for p in "${programs[@]}"; do
  expected+=("bin/$p" "share/man/man1/$p.1")
done
[ "$with_gui" = ON ] && expected+=(share/tagwright/manual/index.html)
for f in "${expected[@]}"; do
  [ -s "$root/$f" ] || fail "missing $f"
done

# Every program and the control resolve their libraries without help.
for f in "${programs[@]/#/$root/bin/}" "$quillon"; do
  if env -u LD_LIBRARY_PATH ldd "$f" | grep -q "not found"; then fail "unresolved library in $f"; fi
done

# The manual the program finds beside its binary: ../share/tagwright/manual.
if [ "$with_gui" = ON ]; then
  [ -s "$root/bin/../share/tagwright/manual/index.html" ] || fail "manual not found relative to the program"
fi

cd "$work"
env -u LD_LIBRARY_PATH "$root/bin/tagwright-cli" --help > help.txt || fail "tagwright-cli --help exit status"
grep -q "usage: tagwright-cli" help.txt || fail "tagwright-cli --help text"

# The unpacked simulator serves a pseudo-terminal, and the unpacked CLI
# identifies the reader on it.
env -u LD_LIBRARY_PATH "$root/bin/tagwright-sim" --reader family=polyvant-1.1,baud=57600 --card mifare1k \
  --control "$work/sim.ctl" > sim.out 2> sim.err &
sim_pid=$!
for _ in $(seq 1 100); do
  grep -q "^ready " sim.out && break
  kill -0 "$sim_pid" 2>/dev/null || { cat sim.err >&2; fail "tagwright-sim ended"; }
  sleep 0.1
done
tty=$(sed -n 's/^ready //p' sim.out)
[ -n "$tty" ] || fail "tagwright-sim did not report its pseudo-terminal"
env -u LD_LIBRARY_PATH "$root/bin/tagwright-cli" --port "$tty" --baud 57600 info > info.txt 2> info.err ||
  { cat info.err >&2; fail "tagwright-cli info"; }
grep -q "^version=Polyvant" info.txt || fail "tagwright-cli info output: $(cat info.txt)"

# The unpacked control registers itself into a private registry.
XDG_CONFIG_HOME="$work/config" env -u LD_LIBRARY_PATH "$root/bin/quillon-regsvr" "$quillon" \
  > regsvr.txt || fail "quillon-regsvr"
grep -q "succeeded" regsvr.txt || fail "quillon-regsvr output"
echo "package ok: ${debs[0]##*/}"
