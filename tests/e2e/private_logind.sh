# Sourced by the end-to-end scripts: a logind of the test's own, on a private system bus
# (dbus-daemon) served by python3-dbusmock's logind template, so that an update's inhibitor lock
# can be seen without touching the machine's own.
#
#   logind_available             dbus-daemon and python3-dbusmock are here
#   logind_start DIR             the bus (its socket in DIR) and logind; exports DBUS_SYSTEM_BUS_ADDRESS
#   logind_stop_logind           ends logind only (the bus stays: "no logind")
#   logind_stop                  ends both
#   inhibitors                   logind's ListInhibitors, as dbus-send prints it
#   held                         our inhibitor is listed
#   wait_until CMD... / not CMD  polls CMD for 3 s / negates it
logind_bus_pid="" logind_mock_pid=""
logind_why='Updating scanner firmware: do not turn off the computer'

logind_available() {
  command -v dbus-daemon >/dev/null && /usr/bin/python3 -c 'import dbusmock' 2>/dev/null
}

logind_start() {
  local dir=$1 bus
  cat >"$dir/bus.conf" <<EOF2
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:tmpdir=$dir</listen>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
EOF2
  bus=$(dbus-daemon --config-file="$dir/bus.conf" --fork --print-address=1 --print-pid=1) || return 1
  export DBUS_SYSTEM_BUS_ADDRESS=$(sed -n 1p <<<"$bus")
  logind_bus_pid=$(sed -n 2p <<<"$bus")
  /usr/bin/python3 -m dbusmock --system -t logind >"$dir/logind.log" 2>&1 &
  logind_mock_pid=$!
  wait_until logind_up
}
logind_up() { inhibitors >/dev/null; }

logind_stop_logind() {
  [ -n "$logind_mock_pid" ] || return 0
  kill "$logind_mock_pid" 2>/dev/null || true
  wait "$logind_mock_pid" 2>/dev/null || true
  logind_mock_pid=""
}

logind_stop() {
  logind_stop_logind
  [ -z "$logind_bus_pid" ] || kill "$logind_bus_pid" 2>/dev/null || true
  logind_bus_pid=""
}

# Each query bounded: a bus that never answers fails the test instead of hanging it.
inhibitors() {
  dbus-send --system --print-reply --reply-timeout=2000 --dest=org.freedesktop.login1 \
    /org/freedesktop/login1 org.freedesktop.login1.Manager.ListInhibitors 2>/dev/null
}
held() { inhibitors | grep -qF "\"$logind_why\""; }
# Logind drops an inhibitor when its descriptor closes, a moment later.
wait_until() {
  for _ in $(seq 60); do "$@" && return 0; sleep 0.05; done
  return 1
}
not() { ! "$@"; }
