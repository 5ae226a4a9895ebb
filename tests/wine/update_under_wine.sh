#!/usr/bin/env bash
# Whole updates by the Windows build under Wine against bootsim, one family after another:
#
#   tests/wine/update_under_wine.sh WIN_BUILD LINUX_BUILD
#
# WIN_BUILD holds ktr_ldr_cli.exe (and, when built, the Win32 serial test), LINUX_BUILD bootsim,
# mkfirmware and ktr_ldr_cli. COM5 of a throw-away Wine prefix is a link to bootsim's pty; a
# small LD_PRELOAD library answers the modem-control ioctls that a pty lacks (test tooling only).
# Each run must end by itself within its time limit: a loader that does not exit fails.
# What bootsim received after "*PRG" is checked byte for byte against what `ktr_ldr_cli convert`
# says the family sends, with bootsim's report (complete, correct, sums).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -eq 2 ] || { echo "usage: $0 WIN_BUILD LINUX_BUILD" >&2; exit 64; }
# shellcheck source=lib.sh
. "$here/lib.sh"
wine_builds "$1" "$2"
need "$cli_exe" "$bootsim" "$mkfirmware" "$cli"
unset DISPLAY WAYLAND_DISPLAY
wine_scratch wine

prefix_make
echo "prefix made in $(since "$started") s"

# wine_run LIMIT_S EXE ARGS...: runs a Windows program, output to $work/out and $work/err (files:
# Wine's helpers keep a pipe open); sets rc (124 when it had to be killed) and secs.
wine_run() {
  local limit=$1
  shift
  local t0
  t0=$(now_ms)
  LD_PRELOAD=$prefix_shim timeout -k 5 "$limit" wine "$@" >"$work/out" 2>"$work/err" </dev/null
  rc=$?
  secs=$(since "$t0")
}

# received_whole DIR: what bootsim received after "*PRG" is DIR/expected.txt line for line, and
# its report shows a whole session of that many data lines; otherwise a FAIL says where not.
received_whole() {
  local want received
  want=$(grep -c '' "$1/expected.txt")
  received=$(sed -n 's/.* <- "\(.*\)"$/\1/p' "$work/sim.err" | sed -n '/^\*PRG$/,$p')
  [ -n "$received" ] || { fail "bootsim received no *PRG"; return 1; }
  if ! diff <(tr -d '\r' <"$1/expected.txt") <(tail -n +2 <<<"$received" | head -n "$want") \
    >"$1/received.diff"; then
    fail "bootsim received other data lines: $(head -4 "$1/received.diff" | tr '\n' ' ')"
    return 1
  fi
  sim_first
  if [ "$sim_state" != whole ] || [ "$sim_data_lines" -ne "$want" ]; then
    fail "bootsim: $sim_state, $sim_data_lines data lines of $want; $sim_why"
    return 1
  fi
}

# update_case NAME FAMILY MODEL MKFIRMWARE_ARGS CLI_ARGS
update_case() {
  local name=$1 family=$2 model=$3 mkargs=$4 cliargs=$5
  local dir=$work/$name
  scenario=$name
  mkdir -p "$dir"
  # shellcheck disable=SC2086
  local firmware
  firmware=$("$mkfirmware" --model "$model" $mkargs -d "$dir") || { fail "mkfirmware"; return; }
  "$cli" convert "$firmware" -o "$dir/expected.txt" >/dev/null || { fail "convert"; return; }
  start_sim --family "$family" --model "$model" || { fail "bootsim"; return; }
  # shellcheck disable=SC2086
  wine_run 60 "$cli_exe" update "Z:$firmware" --port COM5 --yes --trace "Z:$dir/trace.log" $cliargs
  stop_sim
  if [ "$rc" -ne 0 ]; then
    fail "exit code $rc after $secs s$([ "$rc" -eq 124 ] && echo ' (did not end)')"
    tail -5 "$work/out"
    sim_ends "$dir/trace.log"
    return
  fi
  grep -q "^Update was completed\.\$" <(tr -d '\r' <"$work/out") || fail "no completion message"
  received_whole "$dir" || return
  pass "$(wc -l <"$dir/expected.txt") lines byte for byte, exit 0, $secs s"
}

# failure_case NAME FAMILY MODEL FAULT EXIT_CODE
failure_case() {
  local name=$1 family=$2 model=$3 fault=$4 want=$5
  local dir=$work/$name firmware
  scenario=$name
  mkdir -p "$dir"
  firmware=$("$mkfirmware" --model "$model" -d "$dir") || { fail "mkfirmware"; return; }
  start_sim --family "$family" --model "$model" "$fault" || { fail "bootsim"; return; }
  wine_run 60 "$cli_exe" update "Z:$firmware" --port COM5 --yes
  stop_sim
  if [ "$rc" -ne "$want" ]; then
    fail "exit code $rc, want $want ($secs s)"
    tail -5 "$work/out"
  elif ! grep -q "^Error:" "$work/out"; then
    fail "no error message"
  else
    pass "exit $rc, $secs s"
  fi
}

# await_trace DIR TEXT: until the running update's trace in DIR (under its temporary name until
# the update ends) holds TEXT, for up to 15 s.
await_trace() {
  for _ in $(seq 300); do cat "$1"/.trace.log.ktr-*.tmp 2>/dev/null | grep -q "$2" && return; sleep 0.05; done
}

# loader_ends WHAT: waits up to 15 s for the loader in the background ($loader) to end by itself
# after WHAT; its exit code in rc.
loader_ends() {
  for _ in $(seq 300); do kill -0 "$loader" 2>/dev/null || break; sleep 0.05; done
  if kill -0 "$loader" 2>/dev/null; then
    kill -KILL "$loader"
    fail "the loader did not end within 15 s of $1"
  fi
  wait "$loader"
  rc=$?
}

update_case f410 410 MX410K "" ""
update_case f508 508 LTX-508 "" ""
update_case f508_mot 508 MR-317V "--mot" ""
update_case f640 640 MX-QK52 "" ""
update_case f880_115200 880 KLR880V "" ""
update_case f880_38400 880 KTN42 "" "--baud 38400"
update_case f880_bigger 880 PKLR880V "--bytes 65536" "--baud 115200"
failure_case silent_880 880 KLR880V --silent 3
failure_case wrong_model_880 880 KLR880V --wrong-model 4
failure_case wrong_model_410 410 MX410K --wrong-model 4

# info and convert read the firmware through the Windows file functions: the same family, and
# the same converted file byte for byte, as on Linux.
scenario="info, convert"
dir=$work/convert
mkdir -p "$dir"
firmware=$("$mkfirmware" --model MX410K --bytes 8192 -d "$dir")
"$cli" convert "$firmware" -o "$dir/linux.txt" >/dev/null
wine_run 60 "$cli_exe" convert "Z:$firmware" -o "Z:$dir/windows.txt"
if [ "$rc" -ne 0 ] || ! cmp -s "$dir/linux.txt" "$dir/windows.txt"; then
  fail "convert: exit $rc, or the file differs from Linux's"
  tail -5 "$work/err"
else
  wine_run 60 "$cli_exe" info "Z:$firmware"
  if [ "$rc" -eq 0 ] && grep -q "^Family: *410" <(tr -d '\r' <"$work/out"); then
    pass "family 410, $(wc -l <"$dir/linux.txt") lines as on Linux"
  else
    fail "info: exit $rc"
    cat "$work/out"
  fi
fi

# Ctrl-C (SIGINT, which Wine turns into the console's CTRL_C_EVENT) in the data phase: the
# update is cancelled with exit code 130 and the program ends.
scenario=ctrl_c
dir=$work/ctrl_c
mkdir -p "$dir"
firmware=$("$mkfirmware" --model MX-QK52 --bytes 32768 -d "$dir")
start_sim --family 640 --model MX-QK52 --pace
t0=$(now_ms)
LD_PRELOAD=$prefix_shim wine "$cli_exe" update "Z:$firmware" --port COM5 --yes \
  --trace "Z:$dir/trace.log" >"$work/out" 2>"$work/err" </dev/null &
loader=$!
await_trace "$dir" "> S1"
kill -INT "$loader"
loader_ends Ctrl-C
stop_sim
secs=$(since "$t0")
if [ "$rc" -ne 130 ] || ! grep -q "^Cancelled\." "$work/out"; then
  fail "exit code $rc, want 130 with \"Cancelled.\""
  tail -5 "$work/out"
elif ! sim_first || [ "$sim_state" != cut ] || [ "$sim_last" != "*PRG" ]; then
  fail "bootsim saw more than the start of the data phase: $sim_state, last $sim_last"
else
  pass "exit 130 in the data phase, $secs s"
fi

# The cable pulled in the data phase (bootsim killed): the loader says "Communication Error!!"
# within a second or so and exits 3; its trace lists only part of the data lines, not the rest
# as sent in one instant.
scenario=pulled
dir=$work/pulled
mkdir -p "$dir"
firmware=$("$mkfirmware" --model KLR880V --bytes 65536 -d "$dir")
start_sim --family 880 --model KLR880V --pace
LD_PRELOAD=$prefix_shim wine "$cli_exe" update "Z:$firmware" --port COM5 --yes \
  --trace "Z:$dir/trace.log" >"$work/out" 2>"$work/err" </dev/null &
loader=$!
await_trace "$dir" "> S3"
kill -KILL "$sim_pid"
wait "$sim_pid" 2>/dev/null
sim_pid=""
t0=$(now_ms)
loader_ends "the cable pulled"
secs=$(since "$t0")
sent=$(grep -c "> S3" "$dir/trace.log" 2>/dev/null || echo 0)
total=$(grep -c "^S3" "$firmware")
if [ "$rc" -ne 3 ] || ! grep -q "Communication Error!!" "$work/out"; then
  fail "exit code $rc, want 3 with \"Communication Error!!\" ($secs s)"
  tail -5 "$work/out"
elif [ "${secs%.*}" -ge 3 ]; then
  fail "\"Communication Error!!\" only $secs s after the cable was pulled"
elif [ "$sent" -ge "$total" ]; then
  fail "the trace lists all $total data lines as sent"
else
  pass "\"Communication Error!!\", exit 3, $secs s after the cable was pulled; the trace lists $sent of $total data lines"
fi

# A second loader on COM5 while an update is in its data phase there: Windows would refuse it
# the port, Wine does not on a pty, so the loader does. The second is refused with exit code 7
# and says the port is in use by another program; the first update completes as if alone.
scenario=second_loader
dir=$work/second_loader
mkdir -p "$dir"
firmware=$("$mkfirmware" --model KLR880V --bytes 16384 -d "$dir")
"$cli" convert "$firmware" -o "$dir/expected.txt" >/dev/null
# At the line's pace (115200 bit/s) the data phase lasts about 3 s.
start_sim --family 880 --model KLR880V --pace
t0=$(now_ms)
LD_PRELOAD=$prefix_shim timeout -k 5 120 wine "$cli_exe" update "Z:$firmware" --port COM5 --yes \
  --trace "Z:$dir/trace.log" >"$dir/first.out" 2>"$dir/first.err" </dev/null &
first=$!
for _ in $(seq 200); do cat "$dir"/.trace.log.ktr-*.tmp 2>/dev/null | grep -q "> S1" && break; sleep 0.05; done
wine_run 60 "$cli_exe" update "Z:$firmware" --port COM5 --yes
second_rc=$rc
during=$(cat "$dir"/.trace.log.ktr-*.tmp 2>/dev/null | grep -c "> S1")
kill -0 "$first" 2>/dev/null && first_running=yes || first_running=no
wait "$first"
first_rc=$?
stop_sim
secs=$(since "$t0")
if [ "$second_rc" -ne 7 ] || ! grep -qF 'COM5: in use by another program' "$work/out"; then
  fail "the second loader's exit code $second_rc, want 7 with \"in use by another program\""
  cat "$work/out"
elif [ "$first_running" != yes ] || [ "$during" -eq 0 ]; then
  fail "the first update was not in its data phase when the second loader ran"
elif [ "$first_rc" -ne 0 ] || ! grep -q "^Update was completed\.\$" <(tr -d '\r' <"$dir/first.out"); then
  fail "the first update's exit code $first_rc"
  tail -5 "$dir/first.out"
elif ! received_whole "$dir"; then
  : # said why
else
  pass "refused with exit 7 at data line $during, the first update whole, $secs s"
fi

# `ports` lists COM5 while bootsim holds the pty, and its look leaves the line as it was: a
# cooked line stays cooked (Wine's SetCommState would make it raw, whatever block it is given).
scenario=ports
start_sim --family 880 --model KLR880V
line=$(readlink "$com5")
stty -F "$line" sane
line_before=$(stty -F "$line" -g)
wine_run 60 "$cli_exe" ports
line_after=$(stty -F "$line" -g)
stop_sim
if [ "$rc" -eq 0 ] && grep -qF 'COM5	\\.\COM5' <(tr -d '\r' <"$work/out") &&
  [ "$line_after" = "$line_before" ]; then
  pass "COM5 listed, its settings as they were, $secs s"
else
  fail "exit $rc, COM5 not listed, or its settings changed ($line_before -> $line_after)"
  cat "$work/out"
fi

# The version resource carries the project's version as file and product version.
scenario="version resource"
version=$(sed -n 's/^project(ktr_ldr VERSION \([0-9.]*\).*/\1/p' "$here/../../CMakeLists.txt")
if "$python" - "$cli_exe" "$version" <<'PY'; then
import struct, sys
exe, version = sys.argv[1], sys.argv[2]
data = open(exe, "rb").read()
at = data.find(struct.pack("<I", 0xFEEF04BD))  # VS_FIXEDFILEINFO
if at < 0:
    sys.exit("no version resource")
fms, fls, pms, pls = struct.unpack_from("<4I", data, at + 8)
dotted = lambda ms, ls: f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"
if dotted(fms, fls) != version or dotted(pms, pls) != version:
    sys.exit(f"version resource {dotted(fms, fls)}/{dotted(pms, pls)}, want {version}")
PY
  pass "$version"
else
  fail "not $version"
fi

# The Win32 serial port itself on a pty: time-outs, interrupts and a bounded close.
if [ -x "$serial_test" ]; then
  scenario=comm_serial_win32_test
  start_sim --family 880 --model KLR880V --silent
  KTR_TEST_COM_PORT='\\.\COM5' wine_run 120 "$serial_test"
  stop_sim
  if [ "$rc" -eq 0 ]; then
    pass "$(grep -c '^\[       OK' "$work/out") tests, $secs s"
  else
    fail "exit $rc"
    cat "$work/out" "$work/err" | grep -v '^0x' | tail -30
  fi
fi

summary
