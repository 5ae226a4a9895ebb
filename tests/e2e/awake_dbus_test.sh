#!/usr/bin/env bash
# The system kept awake by ktr_ldr_cli update, against a logind and a desktop portal of its own
# (private buses with python3-dbusmock, private_logind.sh), bootsim on COM7. While the data phase
# runs, logind lists our inhibitor with its reason, and the portal was asked to hold off log-out
# and suspend; after completion, Ctrl-C, an error and SIGTERM the inhibitor is gone and the
# portal's request closed. With the portal alone the update is held by it; with neither, the
# update completes and says once that the computer is not kept awake.
# usage: awake_dbus_test.sh KTR_LDR_CLI BOOTSIM MKFIRMWARE
set -euo pipefail
cli=$1 bootsim=$2 mkfirmware=$3
work=$(mktemp -d)
sim_pid=""
cleanup() {
  [ -z "$sim_pid" ] || kill "$sim_pid" 2>/dev/null || true
  logind_stop
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for f in cli.out cli.err sim.out logind.log portal.log; do
    [ -s "$work/$f" ] && { echo "--- $f" >&2; tail -15 "$work/$f" >&2; }
  done
  exit 1
}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}

# shellcheck source=private_logind.sh
. "$(dirname "$0")/private_logind.sh"
logind_start "$work" || fail "the private bus or the mock logind did not start"

# portal_asked: the portal had one more Inhibit call (log-out and suspend, our reason) since the
# last look, and every request it handed out is closed.
portal_calls=0
portal_asked() {
  local inhibits closes
  inhibits=$(grep -c "Inhibit \"\" 5 .*$logind_why" "$work/portal.log")
  closes=$(grep -c ' Close$' "$work/portal.log")
  [ "$inhibits" = $((portal_calls + 1)) ] && [ "$closes" = "$inhibits" ] || return 1
  portal_calls=$inhibits
}

mkdir -p "$work/ports" "$work/fw"
export KTR_LDR_PORTS=$work/ports
small=$("$mkfirmware" --model MX410K --bytes 2000 -d "$work/fw")
large=$("$mkfirmware" --model MX410K --bytes 60000 --seed 2 -o "$work/fw/MX410K_V2_00.scn")

# run SIM_ARGS... : bootsim on COM7 and ktr_ldr_cli update in the background (cli_pid).
run() {
  local file=$1; shift
  "$bootsim" --family 410 --model MX410K --link "$work/ports/com7" --pace "$@" >"$work/sim.out" 2>&1 &
  sim_pid=$!
  wait_until test -e "$work/ports/com7" || fail "bootsim made no COM7"
  "$cli" update "$file" --port COM7 --yes >"$work/cli.out" 2>"$work/cli.err" &
  cli_pid=$!
}
# Waits for the update; rc is its exit code.
finish() {
  rc=0
  wait "$cli_pid" || rc=$?
  kill "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
  sim_pid=""
}

held && fail "an inhibitor before any update"

# Completion: held while the data go out, let go after.
run "$small"
wait_until held || fail "completion: no inhibitor listed during the update"
inhibitors | grep -q '"sleep:shutdown:idle"' || fail "completion: not sleep, shut-down and idle"
inhibitors | grep -q '"KTR_LDR"' || fail "completion: not ours"
echo "     listed: $(inhibitors | grep -E '^ *(string|uint32)' | awk '{$1=""; print}' | paste -sd ' ')"
finish
[ "$rc" = 0 ] || fail "completion: the update failed (exit $rc)"
wait_until not held || fail "completion: the inhibitor outlived the update"
portal_asked || fail "completion: the portal was not asked for log-out and suspend"
echo "PASS  completed: held during the update, gone after; the portal's request closed"

# Ctrl-C and SIGTERM in the data phase.
for signal in INT TERM; do
  run "$large"
  wait_until held || fail "SIG$signal: no inhibitor listed"
  sleep 0.5
  kill -"$signal" "$cli_pid"
  finish
  case $signal in INT) [ "$rc" = 130 ] ;; TERM) [ "$rc" = 143 ] ;; esac ||
    fail "SIG$signal: exit $rc"
  wait_until not held || fail "SIG$signal: the inhibitor outlived the cancelled update"
  echo "PASS  SIG$signal: exit $rc, gone after"
done

# An error: a scanner of another model.
run "$small" --wrong-model
finish
[ "$rc" = 4 ] || fail "wrong model: exit $rc"
wait_until not held || fail "wrong model: the inhibitor outlived the failed update"
echo "PASS  wrong model: exit 4, gone after"

# No logind, a desktop portal: held by the portal alone, and nothing said.
logind_stop_logind
portal_calls=$(grep -c "Inhibit " "$work/portal.log") # the updates since the first
run "$small"
finish
[ "$rc" = 0 ] || fail "portal alone: the update failed (exit $rc)"
grep -q 'not kept awake' "$work/cli.err" && fail "portal alone: a warning though the portal held"
portal_asked || fail "portal alone: the portal was not asked, or its request not closed"
echo "PASS  portal alone: completed, held by the portal, nothing said"

# Neither: the update goes on, and says so once.
logind_stop_portal
run "$small"
finish
[ "$rc" = 0 ] || fail "neither: the update failed (exit $rc)"
[ "$(grep -c 'not kept awake during the update' "$work/cli.err")" = 1 ] ||
  fail "neither: the warning is not there once"
echo "PASS  neither: completed, warned once"
