#!/bin/sh
# Starts a pcscd of its own that knows only the simulated PC/SC reader, in
# the foreground, isolated from any pcscd of the system:
#
#   private-pcscd.sh WORKDIR DRIVER [READER-NAME]
#
# pcscd always listens on /run/pcscd/pcscd.comm and loads every driver it
# finds in /usr/lib/pcsc/drivers. It therefore runs in a private mount
# namespace with a tmpfs on /run/pcscd and an empty directory over the
# driver folder, so it can neither take over nor remove a system pcscd's
# socket. Clients reach it through PCSCLITE_CSOCK_NAME set to
# /proc/PID/root/run/pcscd/pcscd.comm, PID being this script's (which
# becomes pcscd's). The reader's control socket is WORKDIR/reader.ctl.
# Stop it with SIGTERM.
set -eu

work=$1
driver=$2
name=${3:-Tagwright Simulated Reader}

mkdir -p "$work/reader.conf.d" "$work/no-drivers"
# DEVICENAME contains ":" so that pcscd does not look for a serial device
# file of that name.
cat > "$work/reader.conf.d/tagwright-sim" <<CONF
FRIENDLYNAME "$name"
DEVICENAME tagwright:$work/reader.ctl
LIBPATH $driver
CHANNELID 0
CONF

# A driver built with AddressSanitizer (make test-asan-core) needs the
# sanitizer runtime loaded first in pcscd, which is not built with it. Leak
# checking stays off there: what pcscd itself holds at exit is not ours.
asan_runtime=$(ldd "$driver" 2>/dev/null | awk '/libasan\.so/ { print $3; exit }')
if [ -n "$asan_runtime" ]; then
  export LD_PRELOAD="$asan_runtime${LD_PRELOAD:+ $LD_PRELOAD}"
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
fi

if [ "$(id -u)" -eq 0 ]; then
  namespace="--mount"
else
  namespace="--user --map-root-user --mount"
fi

# Where /run/pcscd does not exist, the tmpfs goes on /run itself (inside the
# namespace only) and /run/pcscd is made there.
# shellcheck disable=SC2086
exec unshare $namespace --propagation private -- sh -c '
  if [ -d /run/pcscd ]; then
    mount -t tmpfs tmpfs /run/pcscd
  else
    mount -t tmpfs tmpfs /run && mkdir /run/pcscd
  fi
  if [ -d /usr/lib/pcsc/drivers ]; then
    mount --bind "$1/no-drivers" /usr/lib/pcsc/drivers
  fi
  exec pcscd --foreground --config "$1/reader.conf.d"
' private-pcscd "$work"
