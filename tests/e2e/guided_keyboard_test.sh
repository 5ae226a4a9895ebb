#!/usr/bin/env bash
# The desktop program as a user starts it, on a real X server (Xvfb) and driven by the keyboard
# alone: welcome, file dialog (the path typed), instructions, COM port, confirmation, update
# against bootsim on COM7, the completion box; then the program ends by itself and the settings
# file holds the firmware's folder. The simulator is "plugged in" only once the COM port dialog
# is open with an empty list: COM7 must appear there within about a second and be chosen. Then
# "-man" shows the manual window with its caption, centred on the screen. Where python3-dbusmock
# is installed, a logind of the test's own lists the update's inhibitor lock while the update's
# last box shows, and not after the program has ended. Where dbus-monitor is installed, it sees
# the program's launcher entry on the test's own session bus show the update's progress rising
# to the full bar, and hide it at the end.
# usage: guided_keyboard_test.sh KTR_LDR BOOTSIM MKFIRMWARE
set -euo pipefail
ldr=$1 bootsim=$2 mkfirmware=$3
work=$(mktemp -d)
pids=()
# shellcheck source=private_logind.sh
. "$(dirname "$0")/private_logind.sh"
cleanup() {
  logind_stop
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [ -s "$work/ldr.out" ] && tail -20 "$work/ldr.out" >&2
  [ -s "$work/xvfb.log" ] && tail -20 "$work/xvfb.log" >&2
  exit 1
}

# A program of our own in a folder of its own, so that its settings file is ours too.
mkdir -p "$work/bin" "$work/ports" "$work/fw"
cp "$ldr" "$work/bin/ktr_ldr"
export KTR_LDR_PORTS="$work/ports" XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

sample=$("$mkfirmware" --model KLR880V --bytes 4096 -d "$work/fw")
awake=""
if logind_available; then
  logind_start "$work" || fail "the private bus or the mock logind did not start"
  awake=yes
fi
# The launcher entry's signals, on the portal's session bus or one of its own.
launcher=""
if command -v dbus-monitor >/dev/null && command -v dbus-daemon >/dev/null; then
  if [ -z "$awake" ]; then
    bus=$(private_bus "$work" session) || fail "the private session bus did not start"
    DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus")
    export DBUS_SESSION_BUS_ADDRESS
    pids+=("$(sed -n 2p <<<"$bus")")
  fi
  dbus-monitor --address "$DBUS_SESSION_BUS_ADDRESS" \
    "type='signal',interface='com.canonical.Unity.LauncherEntry'" >"$work/launcher.log" 2>&1 &
  launcher=$!
  pids+=("$launcher")
  # It reports its own name first.
  for _ in $(seq 50); do [ -s "$work/launcher.log" ] && break; sleep 0.1; done
  [ -s "$work/launcher.log" ] || fail "dbus-monitor did not start"
fi
# The launcher entry's updates as "PROGRESS VISIBLE" lines, for our desktop entry only.
launcher_updates() {
  awk '/member=Update$/ { on = 1; uri = ""; next }
       /^signal / { on = 0 }
       on && /^   string / { uri = $2 }
       on && /variant +double/ { p = $NF }
       on && /variant +boolean/ { if (uri == "\"application://ktr_ldr.desktop\"") print p, $NF }' \
    "$work/launcher.log"
}
# Shown from the start, never falling, up to the full bar; hidden last.
check_launcher() {
  local updates shown
  updates=$(launcher_updates)
  shown=$(grep ' true$' <<<"$updates" | cut -d' ' -f1) || true
  [ "$(tail -1 <<<"$updates")" = "0 false" ] || fail "launcher entry not hidden at the end: $updates"
  [ "$(head -1 <<<"$updates")" = "0 true" ] || fail "launcher entry not shown at the start: $updates"
  sort -g -c <<<"$shown" || fail "launcher entry's progress fell: $updates"
  [ "$(tail -1 <<<"$shown")" = 1 ] || fail "launcher entry's progress short of the full bar: $updates"
  [ "$(sort -u <<<"$shown" | wc -l)" -ge 4 ] || fail "launcher entry's progress did not rise: $updates"
  echo "launcher entry: $(wc -l <<<"$shown") updates shown, $(tr '\n' ' ' <<<"$shown")then hidden"
}

# The update's last box: the system is still held while it shows.
completion_box() {
  [ -z "$awake" ] || held || fail "no inhibitor lock listed while the update's last box shows"
  enter
}
sim=""
# The cable goes in while the COM port dialog is open; OK once the list has had a second.
plug_in_then_ok() {
  "$bootsim" --family 880 --model KLR880V --link "$work/ports/com7" --report "$work/report.json" \
    >"$work/bootsim.out" 2>&1 &
  sim=$!
  pids+=("$sim")
  for _ in $(seq 50); do [ -e "$work/ports/com7" ] && break; sleep 0.1; done
  [ -e "$work/ports/com7" ] || fail "bootsim made no COM7: $(cat "$work/bootsim.out")"
  sleep 1.2
  xdotool key Return
}

# Xvfb picks a free display itself and writes its number when it is ready; -noreset, or the
# server resets when xdotool, its first client, lets go, and a client connecting then fails.
Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=("$!")
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=:$(head -1 "$work/display")
for _ in $(seq 100); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

"$work/bin/ktr_ldr" >"$work/ldr.out" 2>&1 &
ldr_pid=$!
pids+=("$ldr_pid")

# Waits for a window with exactly this title, focuses it and types the keys.
answer() {
  local title=$1; shift
  local w=""
  for _ in $(seq 150); do
    w=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -1) && [ -n "$w" ] && break
    sleep 0.1
  done
  [ -n "$w" ] || fail "no window \"$title\""
  xdotool windowfocus --sync "$w" 2>/dev/null || true
  sleep 0.3
  "$@"
}
enter() { xdotool key Return; }

answer "KTR_LDR" enter                                   # welcome
answer "Select the Scanner firmware file \(\*\.scn\)" \
  bash -c "xdotool type --delay 15 '$sample' && xdotool key Return"
answer "Information" enter                               # instructions
answer "COM Port" plug_in_then_ok                        # COM7 appears, the only port
answer "Information" enter                               # "Press OK to start updating."
answer "Information" completion_box                      # the update's completion box

for _ in $(seq 100); do kill -0 "$ldr_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$ldr_pid" 2>/dev/null && fail "ktr_ldr did not end by itself"
wait "$ldr_pid" || fail "ktr_ldr exit code $?: $(tail -40 "$work/ldr.out")"
[ -z "$awake" ] || wait_until not held || fail "the inhibitor lock outlived the program"
wait "$sim" || fail "bootsim saw no complete update: $(cat "$work/bootsim.out")"
grep -q '"ok": *true' "$work/report.json" || fail "bootsim report: $(cat "$work/report.json")"
grep -qx "INIFOLDER=$work/fw/" "$work/bin/ktr_ldr.ini" || fail "settings: $(cat "$work/bin/ktr_ldr.ini")"
[ -z "$launcher" ] || check_launcher

# Manual mode: the whole window, with its caption, centred; File, Exit closes it.
"$work/bin/ktr_ldr" -man >"$work/man.out" 2>&1 &
man_pid=$!
pids+=("$man_pid")
# Centred on the 1024 x 768 screen, with no window manager to place it.
centred_on_screen() {
  local w X Y WIDTH HEIGHT
  w=$(xdotool search --onlyvisible --name "^KTR_LDR Firmware Update Loader" | head -1)
  eval "$(xdotool getwindowgeometry --shell "$w")"
  local dx=$((X + WIDTH / 2 - 512)) dy=$((Y + HEIGHT / 2 - 384))
  [ "${dx#-}" -le 2 ] && [ "${dy#-}" -le 2 ] || fail "manual window at $X,$Y ${WIDTH}x$HEIGHT"
}
answer "KTR_LDR Firmware Update Loader Ver\.1\.5\.2\.0" centred_on_screen
answer "KTR_LDR Firmware Update Loader Ver\.1\.5\.2\.0" bash -c "xdotool key alt+f && sleep 0.3 && xdotool key e"
for _ in $(seq 50); do kill -0 "$man_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$man_pid" 2>/dev/null && fail "File, Exit did not close the manual window"
wait "$man_pid" || fail "ktr_ldr -man exit code $?: $(cat "$work/man.out")"
echo "guided update by keyboard${awake:+ (held awake by logind meanwhile)}${launcher:+ (its progress on the launcher entry)}, manual window: ok"
