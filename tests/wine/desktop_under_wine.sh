#!/usr/bin/env bash
# The Windows desktop program driven by keys, as a user would, under Wine on a private Xvfb
# screen with no window manager, against bootsim on COM5:
#
#   tests/wine/desktop_under_wine.sh WIN_BUILD LINUX_BUILD [SCENARIO...]
#
# Scenarios (all by default): guided410 guided880 guided640 manual silent pulled cancel link
# held density endsession.
# WIN_BUILD holds ktr_ldr.exe and wine_probe.exe (the Windows build with tests), LINUX_BUILD
# bootsim and mkfirmware. Keys go in through xdotool; what the windows show is read back with
# wine_probe. Each run of the program must end by itself within its time limit. When a step is
# not reached in time, a FAIL line says which one, followed by the probe's listing of every
# visible window. Nothing is left behind: the screen, the prefix and every process end with the
# script.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 2 ] || { echo "usage: $0 WIN_BUILD LINUX_BUILD [SCENARIO...]" >&2; exit 64; }
# shellcheck source=lib.sh
. "$here/lib.sh"
wine_builds "$1" "$2"
shift 2
only=" $* "
for name in "$@"; do
  case $name in
  guided410 | guided880 | guided640 | manual | silent | pulled | cancel | link | held | density |\
    endsession) ;;
  *) echo "no scenario $name" >&2 && exit 64 ;;
  esac
done
need "$app_exe" "$probe_exe" "$bootsim" "$mkfirmware"
need_tools Xvfb xdotool
link_text='Click here to get scanner firmware from Corvane site.'

wine_scratch desktop desktop updates
desktop_screen || exit 2
prefix_make
prefix_desktop 96
echo "prefix and screen :${DISPLAY#:} made in $(since "$started") s"
# The program in a folder of its own: its settings file is written beside it.
mkdir -p "$work/app"
cp "$app_exe" "$work/app/ktr_ldr.exe"

# A scanner that answers nothing: the error box names the communication error, and after it the
# guided program ends by itself.
silent() {
  local t0
  scenario="silent scanner"
  t0=$(now_ms)
  firmware "$work/silent" KTN42 || return 1
  start_sim --family 880 --model KTN42 --silent || { fail "bootsim"; return 1; }
  guided_to_start "'L/O' and '6'" || return 1
  confirm_start || return 1
  await Error 'Communication Error!!\nCheck the following :' 30 || return 1
  press Return
  ends_normally || return 1
  stop_sim
  pass "\"Communication Error!!\" read back, the program ended, $(since "$t0") s"
}

# guided_data_phase DIR: a guided update of a KLR880V (32 KiB, against bootsim at the line's
# pace) by keys into its data phase; the bar's position and range in pos.
guided_data_phase() {
  firmware "$1" KLR880V --bytes 32768 || return 1
  start_sim --family 880 --model KLR880V --pace || { fail "bootsim"; return 1; }
  guided_to_start "'L/O' and '6' at the same time." || return 1
  confirm_start || return 1
  data_phase
}

# The cable pulled in the data phase (bootsim killed): "Communication Error!!" shows within a
# second or so, and the program ends after it.
pulled() {
  local t0 t1 after
  scenario="cable pulled in the data phase"
  t0=$(now_ms)
  guided_data_phase "$work/pulled" || return 1
  kill -KILL "$sim_pid"
  wait "$sim_pid" 2>/dev/null
  sim_pid=""
  t1=$(now_ms)
  await Error 'Communication Error!!\nCheck the following :' 10 || return 1
  after=$(since "$t1")
  [ "${after%.*}" -lt 3 ] || fail "\"Communication Error!!\" only $after s after the cable was pulled"
  press Return
  ends_normally || return 1
  pass "\"Communication Error!!\" $after s after the cable was pulled at line ${pos% *} of ${pos#* }, the program ended, $(since "$t0") s"
}

# lines_received: how many lines bootsim has logged so far.
lines_received() { grep -c ' <- "' "$work/sim.err"; }

# quiet SECONDS: waits until bootsim's log has not grown for half a second.
quiet() {
  local t0 count last=-1
  t0=$(now_ms)
  while [ $(($(now_ms) - t0)) -lt $(($1 * 1000)) ]; do
    count=$(lines_received)
    [ "$count" -eq "$last" ] && return 0
    last=$count
    sleep 0.5
  done
  return 1
}

# data_phase: waits until the update dialog's data phase has begun (the progress bar's range is
# the number of lines then); "LINE LINES" in $pos.
data_phase() {
  local deadline=$(($(now_ms) + 30000))
  while :; do
    probe list KTR_LDR 1000 >"$work/window"
    pos=$(sed -n 's/.*class=msctls_progress32 .* pos=\([0-9]*\) range=0\.\.\([0-9]*\).*/\1 \2/p' \
      "$work/window")
    [ -n "$pos" ] && [ "${pos#* }" -gt 100 ] && [ "${pos% *}" -gt 0 ] && return 0
    [ "$(now_ms)" -lt $deadline ] && app_running || { stuck "the data phase did not begin"; return 1; }
    sleep 0.2
  done
}

# Cancel once the data phase runs: the dialog closes, the program ends, and nothing reaches
# bootsim after the cancel. bootsim reads at the line's pace (57600 bit/s, the guided preset),
# so the data phase of a larger file lasts a while; what the pseudo-terminal already held when
# Cancel was pressed (some 20 kB, under 4 s at that rate) still arrives, and after that nothing.
cancel() {
  local t0 pos
  scenario="cancel in the data phase"
  t0=$(now_ms)
  guided_data_phase "$work/cancel" || return 1
  # Escape and Enter leave the update running; the dialog gives no control the focus: Tab, then
  # Space on Cancel.
  press Escape Return
  sleep 1
  probe gone KTR_LDR 0 >/dev/null && { fail "Escape or Enter closed the update dialog"; return 1; }
  press Tab
  await KTR_LDR 'text="Cancel" focus=1' 5 || return 1
  press space
  local t1 closed_after
  t1=$(now_ms)
  probe gone KTR_LDR 5000 >/dev/null || { stuck "the dialog did not close after Cancel"; return 1; }
  closed_after=$(since "$t1")
  ends_normally || return 1
  quiet 8 || fail "bootsim still receiving 8 s after the cancel"
  local at_cancel later
  at_cancel=$(lines_received)
  sleep 1
  later=$(lines_received)
  stop_sim
  [ "$at_cancel" -eq "$later" ] ||
    fail "bootsim received $((later - at_cancel)) lines in the second after the cancel"
  if ! sim_first || [ "$sim_state" != cut ] || [ "$sim_data_lines" -ge "${pos#* }" ]; then
    fail "bootsim saw the whole update: $sim_state, $sim_data_lines data lines"
  fi
  pass "at line ${pos% *} of ${pos#* }, closed $closed_after s after Cancel, $at_cancel lines then and 1 s later, $(since "$t0") s"
}

# The download link by keys: Tab from the file box reaches it and shows the focus, Enter opens
# the page and so does Space, once each, and Tab goes on to the file box. The prefix's handler
# for web addresses writes each address it gets to a file instead of starting a browser.
link() {
  local t0 urls=$WINEPREFIX/drive_c/urls.txt
  scenario="download link by keys"
  t0=$(now_ms)
  rm -f "$urls"
  wine reg add 'HKCR\http\shell\open\command' /ve /t REG_SZ \
    /d 'C:\windows\system32\cmd.exe /c echo %1>>C:\urls.txt' /f >/dev/null 2>&1 </dev/null
  start_app -MAN
  await "$main_title" 'class=Edit' 20 || return 1
  grep -q 'class=Edit .*focus=1' "$work/window" || fail "the file box does not start with the focus"
  press Tab
  await "$main_title" "text=\"$link_text\" focus=1" 10 || return 1
  local key n=0
  for key in Return space; do
    press "$key"
    n=$((n + 1))
    local deadline=$(($(now_ms) + 10000))
    until [ "$(grep -c 'rn_productsupport_downloads' "$urls" 2>/dev/null)" = $n ]; do
      [ "$(now_ms)" -lt $deadline ] || { stuck "$key on the link opened $(grep -c . "$urls" 2>/dev/null || echo no) pages, want $n"; return 1; }
      sleep 0.2
    done
    # The page opened in another program: a click on the splash picture brings the user back,
    # and the keyboard is on the link again. On a busy machine the console that opened the page
    # may still be going when the click comes, and take it: the click is tried again.
    local try
    for try in 1 2 3; do
      xdotool mousemove --window "$(xdotool search --onlyvisible --name "^$main_title\$" | head -1)" \
        300 350 click 1
      [ $try -lt 3 ] || break
      shows "$main_title" "text=\"$link_text\" focus=1" 4 && break
    done
    await "$main_title" "text=\"$link_text\" focus=1" 10 || return 1
  done
  press Tab
  await "$main_title" 'class=Edit' 10 || return 1
  grep -q 'class=Edit .*focus=1' "$work/window" || fail "Tab from the link does not reach the file box"
  menu f e
  ends_normally || return 1
  [ "$(grep -c . "$urls")" -eq 2 ] || { fail "$(grep -c . "$urls") pages opened in all, want 2"; return 1; }
  pass "Tab to the link, Enter and Space opened $(tr -d '\r' <"$urls" | sort -u | tr '\n' ' ')once each, Tab to the file box, $(since "$t0") s"
}

# A log-off or shut-down in manual mode after a file was chosen: the settings file holds its
# folder, though the program is ended without its window's normal close.
endsession() {
  local t0
  scenario="end of the session"
  t0=$(now_ms)
  firmware "$work/endsession" LTX-508 || return 1
  rm -f "$settings"
  start_app -MAN
  await "$main_title" 'class=Edit' 20 || return 1
  press ctrl+o
  await "$open_title" 'File &name:' 10 || return 1
  xdotool type --delay 5 "$(winpath "$firmware")"
  press Return
  await "$main_title" "text=\"$(winpath "$firmware" | sed 's/\\/\\\\/g')\"" 10 || return 1
  [ -e "$settings" ] && fail "the settings file was written before the session ended"
  wineboot --end-session >"$work/wineboot.out" 2>&1 </dev/null
  local wineboot_rc=$?
  app_ends 10 || return 1
  [ "$wineboot_rc" -eq 0 ] || fail "wineboot --end-session: exit code $wineboot_rc (the program refused the end)"
  local folder
  folder=$(winpath "$(dirname "$firmware")/")
  grep -qixF "INIFOLDER=$folder" <(settings_text) || {
    fail "the settings file does not hold INIFOLDER=$folder: $(settings_text | tr '\n' ' ')"
    return 1
  }
  pass "wineboot --end-session ended the program (exit $app_rc), the settings file holds the folder, $(since "$t0") s"
}

# A log-off or shut-down asked for in the data phase of a manual update is refused (wineboot
# exits 1) and the update goes on to "Update was completed."; asked for again once that box is
# dismissed, it ends the program.
held() {
  local t0 pos rc
  scenario="session end held off during the update"
  t0=$(now_ms)
  firmware "$work/held" KLR880V --bytes 32768 || return 1
  start_sim --family 880 --model KLR880V --pace || { fail "bootsim"; return 1; }
  manual_with_firmware || return 1
  menu o c
  await "COM Port" 'Select COM port' 10 || return 1
  choose_com5 || return 1
  press Return
  await "$main_title" 'class=Edit' 10 || return 1
  menu a s
  data_phase || return 1
  wineboot --end-session >"$work/wineboot.out" 2>&1 </dev/null
  rc=$?
  [ $rc -eq 1 ] || fail "wineboot --end-session in the data phase: exit $rc, want 1 (refused)"
  app_running || { fail "the program ended in the data phase"; return 1; }
  await Information "text=\"$completed\"" 120 Error || return 1
  press Return
  await "$main_title" 'class=Edit' 10 || return 1
  wineboot --end-session >"$work/wineboot.out" 2>&1 </dev/null
  rc=$?
  [ $rc -eq 0 ] || fail "wineboot --end-session after the update: exit $rc, want 0"
  app_ends 10 || return 1
  sim_sessions 1 || return 1
  pass "refused at line ${pos% *} of ${pos#* }, the update completed ($sim_lines), then the program ended by the same request, $(since "$t0") s"
}

# The manual window at 96, 144 and 192 dots an inch: the FILE NAME label (in the box's font) on
# the line of the box's text, and that text inset from the box's border by 4 pixels at 96.
density() {
  local dpi label box text want
  for dpi in 96 144 192; do
    scenario="file box at $dpi DPI"
    prefix_dpi "$dpi"
    start_app -MAN
    await "$main_title" 'class=Edit' 20 || return 1
    label=$(probe rect "$main_title" 303) && box=$(probe rect "$main_title" 304 | sed -n 1p) &&
      text=$(probe rect "$main_title" 304 | sed -n 's/^text //p') || { fail "no rectangles"; return 1; }
    stop_app
    want=$(((4 * dpi + 48) / 96))
    # shellcheck disable=SC2086 # rectangles as words
    set -- $label $box $text
    if [ "$2" -ne "${10}" ]; then
      fail "the label's top at $2, the box's text at ${10} (box $box)"
    elif [ $(($9 - $5)) -lt $((want + 2)) ]; then
      fail "the text $(($9 - $5)) px inside the box's outer edge, want its border and $want"
    else
      pass "label and text both at y $2, the text $(($9 - $5)) px inside the box ($box)"
    fi
  done
  prefix_dpi 96
}

# run NAME FUNCTION ARGS...
run() {
  [ "$only" = "  " ] || [[ "$only" == *" $1 "* ]] || return 0
  shift
  "$@"
  stop_app
  stop_sim
}

text_a="'L/O' and '6' at the same time."
text_c="'L/O' 'SCAN' and '6' (3 keys)"
text_d='Turn off the Remote Head.'
run guided410 guided 410 MX410K "$text_c" no
run guided880 guided 880 KLR880V "$text_a" yes
run guided640 guided 640 MX-QK52 "$text_d" no
run manual manual
run silent silent
run pulled pulled
run cancel cancel
run link link
run held held
run density density
# Last: the end of the session closes every window of the prefix.
run endsession endsession
summary
