# Sourced by the end-to-end scripts: a logind of the test's own, on a private system bus
# (dbus-daemon) served by python3-dbusmock's logind template, and a desktop portal on a private
# session bus (portal_mock.py), so that an update's locks can be seen without touching the
# machine's own.
#
#   logind_available             dbus-daemon and python3-dbusmock are here
#   logind_start DIR             the buses (their sockets in DIR), logind and the portal; exports
#                                DBUS_SYSTEM_BUS_ADDRESS and DBUS_SESSION_BUS_ADDRESS; the
#                                portal's calls are logged in DIR/portal.log
#   logind_stop_logind / logind_stop_portal   ends that service only (its bus stays)
#   logind_stop                  ends both
#   inhibitors                   logind's ListInhibitors, as dbus-send prints it
#   held                         our inhibitor is listed
#   wait_until CMD... / not CMD  polls CMD for 3 s / negates it
logind_bus_pid="" logind_mock_pid="" portal_bus_pid="" portal_mock_pid=""
logind_why='Updating scanner firmware: do not turn off the computer'

logind_available() {
  command -v dbus-daemon >/dev/null && /usr/bin/python3 -c 'import dbusmock' 2>/dev/null
}

# private_bus DIR TYPE: a bus of that type with its socket in DIR; "ADDRESS\nPID" on stdout.
private_bus() {
  cat >"$1/$2.conf" <<EOF2
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>$2</type>
  <listen>unix:tmpdir=$1</listen>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
EOF2
  dbus-daemon --config-file="$1/$2.conf" --fork --print-address=1 --print-pid=1
}

logind_start() {
  local dir=$1 bus
  bus=$(private_bus "$dir" system) || return 1
  export DBUS_SYSTEM_BUS_ADDRESS=$(sed -n 1p <<<"$bus")
  logind_bus_pid=$(sed -n 2p <<<"$bus")
  bus=$(private_bus "$dir" session) || return 1
  export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus")
  portal_bus_pid=$(sed -n 2p <<<"$bus")
  /usr/bin/python3 -m dbusmock --system -t logind >"$dir/logind.log" 2>&1 &
  logind_mock_pid=$!
  /usr/bin/python3 -m dbusmock --session -t "$(dirname "${BASH_SOURCE[0]}")/portal_mock.py" \
    >"$dir/portal.log" 2>&1 &
  portal_mock_pid=$!
  wait_until logind_up && wait_until portal_up
}
portal_up() {
  dbus-send --session --print-reply --reply-timeout=2000 --dest=org.freedesktop.DBus \
    /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner \
    string:org.freedesktop.portal.Desktop 2>/dev/null | grep -q 'boolean true'
}
logind_up() { inhibitors >/dev/null; }

logind_stop_logind() {
  [ -n "$logind_mock_pid" ] || return 0
  kill "$logind_mock_pid" 2>/dev/null || true
  wait "$logind_mock_pid" 2>/dev/null || true
  logind_mock_pid=""
}
logind_stop_portal() {
  [ -n "$portal_mock_pid" ] || return 0
  kill "$portal_mock_pid" 2>/dev/null || true
  wait "$portal_mock_pid" 2>/dev/null || true
  portal_mock_pid=""
}

logind_stop() {
  logind_stop_logind
  logind_stop_portal
  local p
  for p in $portal_bus_pid $logind_bus_pid; do kill "$p" 2>/dev/null || true; done
  logind_bus_pid="" portal_bus_pid=""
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
