# Sourced after desktop.sh: whole updates of the desktop program by keys against bootsim, shared
# by the scripts that drive it.
#
#   guided FAMILY MODEL INSTRUCTION BAUD_BOX [FOLDER]
#                      the guided sequence to "Update was completed."; the settings file then
#                      holds the firmware's folder
#   manual [FOLDER [UPDATES]]
#                      manual mode: Open, COM Port and UPDATES (default 2) updates of a 508 from
#                      the menus, Exit
#   guided_to_start INSTRUCTION / confirm_start / ends_normally
#                      the steps, for scenarios of the caller's own
#   firmware DIR MODEL MKFIRMWARE_ARGS...   a firmware file made in DIR, its path in $firmware
#   settings_text      the settings file's lines, as the program reads them
#   type_firmware      the file chosen in the open dialog by keys (open_walk: folder, then name)
#
# FOLDER is the host folder in which the firmware file is made and from which its path is typed
# (a folder in $work by default); a folder in the prefix's drive_c is typed as C:\.... The
# caller sets mkfirmware (lib.sh's wine_builds); steps are reported with lib.sh's fail and pass
# for $scenario. The prefix's locale (prefix.sh) is the one the program runs in.
version=$(sed -n 's/^project(ktr_ldr VERSION \([0-9.]*\).*/\1/p' \
  "$(dirname "${BASH_SOURCE[0]}")/../../CMakeLists.txt")
main_title="KTR_LDR Firmware Update Loader Ver.$version"
open_title='Select the Scanner firmware file (*.scn)'
# Texts as the probe lists them: \n for a line break, \" for a quote.
completed='Update was completed.\nPlease turn off the power and remove the cable.'
confirm='text="Press \"OK\" to start updating."'
welcome="text=\"$main_title\\n\\n  Press \\\"OK\\\" and select the Scanner firmware file (*.scn) .\""
settings=$app_dir/ktr_ldr.ini

# The settings file's lines as the system's profile functions read them: UTF-16 after a
# byte-order mark (a new file is UTF-16 under Wine), else the ANSI code page.
settings_text() {
  "$python" -c '
import sys
data = open(sys.argv[1], "rb").read()
bom = data[:2] in (b"\xff\xfe", b"\xfe\xff")
text = data.decode("utf-16") if bom else data.decode("cp" + sys.argv[2], "replace")
print(text.replace("\r", ""))' "$settings" "${prefix_acp:-1252}" 2>/dev/null
}

# menu LETTER ITEM: opens a menu of the menu bar with Alt and its letter, then picks an item.
menu() {
  press "alt+$1"
  sleep 0.3
  press "$2"
}

# firmware DIR MODEL MKFIRMWARE_ARGS...: makes a firmware file in DIR, path in $firmware.
firmware() {
  local dir=$1 model=$2
  shift 2
  mkdir -p "$dir"
  firmware=$("$mkfirmware" --model "$model" "$@" -d "$dir") || { fail "mkfirmware"; return 1; }
}

# OK in the COM port dialog, then OK in the confirmation box: the update starts.
confirm_start() {
  press Return
  await Information "$confirm" 10 || return 1
  press Return
}

# The program ends by itself within 10 s, with exit code 0.
ends_normally() {
  app_ends 10 || return 1
  [ "$app_rc" -eq 0 ] || fail "exit code $app_rc"
}

# The firmware file chosen in the file-open dialog by typing its path; with open_walk set, by
# typing its folder's path first (Enter walks into it), then its name.
type_firmware() {
  # The box by its id: the dialog's own texts are in the system's language.
  await "$open_title" 'id=1148 class=Edit' 10 || return 1
  if [ -n "${open_walk:-}" ]; then
    type_into "$open_title" "$(winpath "$(dirname "$firmware")")" || return 1
    press Return
    await "$open_title" 'id=1148 class=Edit visible=1 enabled=1 text="" focus=1' 10 || return 1
    type_into "$open_title" "$(basename "$firmware")" || return 1
  else
    type_into "$open_title" "$(winpath "$firmware")" || return 1
  fi
  press Return
}

# Manual mode with $firmware chosen by Open (Ctrl+O) and shown in the file box.
manual_with_firmware() {
  start_app -MAN
  await "$main_title" 'class=Edit' 20 || return 1
  press ctrl+o
  type_firmware || return 1
  await "$main_title" "text=\"$(winpath "$firmware" | sed 's/\\/\\\\/g')\"" 10
}

# The guided sequence up to the confirmation: welcome, file, instructions, port, and OK.
guided_to_start() {
  local instruction=$1
  start_app
  await KTR_LDR "$welcome" 20 || return 1
  press Return
  type_firmware || return 1
  await Information "$instruction" 10 || return 1
  grep -qF 'WARNING!!' "$work/window" || fail "no warning under the instructions"
  press Return
  await "COM Port" 'Select COM port' 10 || return 1
  choose_com5 || return 1
}

# guided FAMILY MODEL INSTRUCTION_TEXT BAUD_BOX [FOLDER]: the whole sequence by keys to "Update
# was completed.", after which the program ends by itself with exit code 0 and the settings
# file holds the firmware's folder. BAUD_BOX: whether the port dialog shows the rate box (57600).
guided() {
  local family=$1 model=$2 instruction=$3 baud=$4 dir=${5:-$work/guided$1} t0
  scenario="guided $family"
  t0=$(now_ms)
  firmware "$dir" "$model" || return 1
  start_sim --family "$family" --model "$model" || { fail "bootsim"; return 1; }
  rm -f "$settings"
  guided_to_start "$instruction" || return 1
  if [ "$baud" = yes ]; then
    grep -q 'class=ComboBox visible=1 .*items=" 38400| 57600|115200" selected=1' "$work/window" ||
      fail "the rate box is not shown with \" 57600\" chosen"
  elif grep -q 'class=ComboBox visible=1 .*items=" 38400' "$work/window"; then
    fail "the rate box is shown for family $family"
  fi
  confirm_start || return 1
  await Information "text=\"$completed\"" 120 Error || return 1
  press Return
  ends_normally || return 1
  local folder
  folder=$(winpath "$(dirname "$firmware")/")
  grep -qixF "INIFOLDER=$folder" <(settings_text) ||
    fail "the settings file does not hold INIFOLDER=$folder: $(settings_text | tr '\n' ' ')"
  sim_sessions 1 || return 1
  pass "keys to \"Update was completed.\", exit 0, settings written, $sim_lines, $(since "$t0") s"
}

# manual [FOLDER [UPDATES]]: Open (Ctrl+O), COM Port (menu by keys), Start UPDATES times (twice
# by default: the program stays open after one), each to its completed box, then Exit from the
# menu; the program ends.
manual() {
  local dir=${1:-$work/manual} updates=${2:-2} t0
  scenario="manual 508"
  t0=$(now_ms)
  firmware "$dir" LTX-508 || return 1
  start_sim --family 508 --model LTX-508 --repeat || { fail "bootsim"; return 1; }
  # Another port ahead of COM5 in the list (each open makes a new pseudo-terminal), so that
  # COM5 has to be chosen by keys.
  ln -sfn /dev/ptmx "$WINEPREFIX/dosdevices/com3"
  manual_with_firmware || return 1
  menu o c
  await "COM Port" 'Select COM port' 10 || return 1
  grep -q 'class=ComboBox visible=1 .*items=" 38400| 57600|115200" selected=2' "$work/window" ||
    fail "the rate box is not shown with \"115200\" chosen"
  choose_com5 || return 1
  press Return
  for _ in $(seq "$updates"); do
    await "$main_title" 'class=Edit' 10 || return 1
    menu a s
    await Information "text=\"$completed\"" 120 Error || return 1
    press Return
  done
  await "$main_title" 'class=Edit' 10 || return 1
  menu f e
  ends_normally || return 1
  rm -f "$WINEPREFIX/dosdevices/com3"
  sim_sessions "$updates" || return 1
  pass "COM5 chosen by keys from ${ports_listed//|/ }, $([ "$updates" -eq 1 ] && echo "one update" || echo "$updates updates") from the menu, Exit, $sim_lines, $(since "$t0") s"
}
