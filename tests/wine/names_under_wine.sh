#!/usr/bin/env bash
# The Windows programs with files in folders whose names are not ASCII, under Wine, once in a
# Japanese locale (ja_JP.UTF-8, code page 932) and once in an English one (en_US.UTF-8, 1252),
# each in a prefix of its own:
#
#   tests/wine/names_under_wine.sh WIN_BUILD LINUX_BUILD
#
# WIN_BUILD holds ktr_ldr_cli.exe, dbfview.exe, ktr_ldr.exe and wine_probe.exe (the Windows
# build with tests), LINUX_BUILD bootsim, mkfirmware, ktr_ldr_cli and dbfview. On drive C: of
# each prefix, in folders named ダウンロード, Bob’s files (a typographic apostrophe), café,
# 📡 firmware and one path of over 260 characters:
#   - ktr_ldr_cli.exe info (the path printed back as given, in UTF-8), convert (the same file
#     as the Linux build writes) and a whole update against bootsim with its trace in the folder
#     (bootsim saw a whole, correct update; the trace is there and no temporary file is left);
#     families 880 and 508 take turns; the update's record in %LOCALAPPDATA%\KTR_LDR\records
#     names the file as given, and `records` lists it (so does the guided update's record);
#   - dbfview.exe on a table with its memo (ダウンロード and the emoji folder): the records the
#     Linux dbfview prints;
# the console output read back: `ports` naming COM8, a port that cannot be opened (the system's
# text, Japanese in the Japanese locale), into a file and on a terminal (tmux), where it writes to
# a console, and `info` on the terminal; an update on a console of its own, read back from the
# console (the progress line shows no escape); and the desktop program, run from C:\ツール\ktr_ldr.exe
# and driven by keys on a private Xvfb screen: a guided update of a file whose path is typed into
# the file-open dialog, in ダウンロード, and a manual one in ダウンロード\café, after which the
# settings file beside the program holds that folder; and manual ones of a file whose path of 332
# characters is typed into the dialog, or walked into (the folder's path, Enter, the name).
#
# Each case prints one PASS or FAIL line: the locale, the folder, the case and what was seen.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -eq 2 ] || { echo "usage: $0 WIN_BUILD LINUX_BUILD" >&2; exit 64; }
# shellcheck source=lib.sh
. "$here/lib.sh"
wine_builds "$1" "$2"
need "$cli_exe" "$dbfview_exe" "$app_exe" "$probe_exe" "$bootsim" "$mkfirmware" "$cli" "$dbfview"
need_tools Xvfb xdotool tmux
tables=$here/../data/dbf

scratch=$(mktemp -d "${TMPDIR:-/tmp}/ktr-names.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# What the Linux build makes of the same inputs, once for both locales.
ref=$scratch/ref
mkdir -p "$ref"
for model in KLR880V LTX-508; do
  if ! "$mkfirmware" --model "$model" --bytes 2048 -d "$ref" >/dev/null ||
    ! "$cli" convert "$ref/${model}_V1_00.scn" -o "$ref/${model}_V1_00.txt" >/dev/null; then
    echo "could not make the firmware files" >&2
    exit 2
  fi
done
"$dbfview" "$tables/RADIO.DBF" --structure --memo NOTES >"$ref/RADIO.out" ||
  { echo "the Linux dbfview failed" >&2; exit 2; }

# The folders on drive C:, as Windows names them. The long one nests plain and Japanese names
# until the folder alone is over 260 characters.
long='firmware archive'
while [ ${#long} -lt 270 ]; do long+='\ダウンロードした更新ファイル\scanner updates'; done
# shellcheck disable=SC1112 # the typographic apostrophe is meant
folders=('ダウンロード' 'Bob’s files' 'café' '📡 firmware' "$long")

# One locale: its prefix, folders and cases. Runs in a subshell; its count of failures is left
# in $scratch/LOCALE.failures once every case has run.
run_locale() {
  export LANG=$1
  local loc=${1%%.*} want_acp=$2
  wine_scratch "names-$loc" desktop updates
  trap 'tmux -S "$work/tmux.sock" kill-server 2>/dev/null; wine_end' EXIT
  # The program in a folder with a Japanese name: its settings file is written beside it.
  app_dir=$WINEPREFIX/drive_c/ツール
  settings=$app_dir/ktr_ldr.ini

  local where="" t0
  failures=0
  # shellcheck disable=SC2317 # called by fail and pass
  case_label() { printf '%s  %s  %s' "$loc" "$where" "$scenario"; }

  t0=$(now_ms)
  desktop_screen || exit 2
  # COM8 is a folder, which the system refuses to open as a port: `ports` names it with the
  # system's reason.
  prefix_make com8=/
  prefix_desktop 96
  where=prefix scenario="code page"
  if [ "$prefix_acp" = "$want_acp" ]; then
    pass "ANSI code page $prefix_acp, prefix and screen made in $(since "$t0") s"
  else
    fail "ANSI code page ${prefix_acp:-unknown}, want $want_acp: the locale did not take"
  fi
  mkdir -p "$app_dir"
  cp "$app_exe" "$app_dir/ktr_ldr.exe"

  local i name dir windir model family
  for i in "${!folders[@]}"; do
    name=${folders[i]}
    dir=$WINEPREFIX/drive_c/${name//\\//}
    windir="C:\\$name"
    where=$name
    [ ${#name} -gt 100 ] && where="long path (${#windir} characters)"
    mkdir -p "$dir" || { fail "cannot make the folder"; continue; }
    if [ $((i % 2)) -eq 0 ]; then model=KLR880V family=880; else model=LTX-508 family=508; fi
    cp "$ref/${model}_V1_00.scn" "$dir/"
    cli_cases "$windir" "$dir" "$model" "$family"
  done

  where='ダウンロード'
  info_on_terminal "C:\\ダウンロード\\KLR880V_V1_00.scn"
  update_on_console "C:\\ダウンロード" KLR880V 880
  where=COM8
  ports_to_file
  ports_on_terminal

  for name in 'ダウンロード' '📡 firmware'; do
    where=$name
    dbfview_case "C:\\$name" "$WINEPREFIX/drive_c/$name"
  done

  where='ダウンロード'
  guided 410 MX410K "'L/O' 'SCAN' and '6' (3 keys)" no "$WINEPREFIX/drive_c/ダウンロード"
  stop_app
  stop_sim
  scenario="guided 410, record"
  record_case MX410K guided "C:\\ダウンロード\\MX410K_V1_00.scn"
  where='ダウンロード\café'
  manual "$WINEPREFIX/drive_c/ダウンロード/café" 1 &&
    where='ツール' && settings_case "C:\\ダウンロード\\café\\"
  stop_app
  stop_sim

  # The Open dialog with a file's path of 332 characters (a folder in the long one), typed whole
  # and walked into (the folder's path, Enter, the file's name), then an update from the menu.
  local deep="$WINEPREFIX/drive_c/${long//\\//}/scanner updates" walk file
  file="$(winpath "$deep")\\LTX-508_V1_00.scn"
  for walk in '' yes; do
    rm -rf "$deep" # made anew for each case
    where="long path (${#file} characters) $([ -n "$walk" ] && echo walked into || echo typed)"
    open_walk=$walk manual "$deep" 1
    stop_app
    stop_sim
  done

  started=$t0
  printf -- '---   %s (code page %s): ' "$loc" "${prefix_acp:-?}"
  summary
  echo "$failures" >"$scratch/$loc.failures"
}

# run_cli LIMIT_S ARGS...: ktr_ldr_cli.exe, its output in $work/out and $work/err (files: Wine's
# helpers keep a pipe open); sets rc (124 when it had to be ended).
run_cli() {
  local limit=$1
  shift
  LD_PRELOAD=$prefix_shim timeout -k 5 "$limit" wine "$cli_exe" "$@" \
    >"$work/out" 2>"$work/err" </dev/null
  rc=$?
}

# has_lines FILE LINE...: FILE is UTF-8 and holds each LINE whole (carriage returns aside);
# otherwise what it holds instead is printed and the result is false.
has_lines() {
  "$python" - "$@" <<'PY'
import sys
path, want = sys.argv[1], sys.argv[2:]
data = open(path, "rb").read()
try:
    lines = data.decode("utf-8").replace("\r", "").split("\n")
except UnicodeDecodeError as e:
    sys.exit(f"not UTF-8 ({e.reason} at byte {e.start}): {data[:300]!r}")
missing = [w for w in want if w not in lines]
if missing:
    sys.exit(f"no line {missing[0]!r} in {chr(10).join(l for l in lines if l)!r}")
PY
}

# The first lines of the error output, on one line, for a FAIL.
errors() { tr -d '\r' <"$work/err" | head -3 | tr '\n' ' '; }

# ran_to_line FILE LINE GOOD: the run just made exited 0 and FILE holds LINE (then GOOD is told).
ran_to_line() {
  local why
  if [ "$rc" -ne 0 ]; then
    fail "exit $rc: $(errors)"
  elif why=$(has_lines "$1" "$2" 2>&1); then
    pass "$3"
  else
    fail "$why"
  fi
}

# cli_cases WINDIR DIR MODEL FAMILY: info, convert and an update with its trace, on the model's
# file in the folder.
cli_cases() {
  local windir=$1 dir=$2 model=$3 family=$4
  local file="$windir\\${model}_V1_00.scn" why before
  scenario=info
  run_cli 30 info "$file"
  ran_to_line "$work/out" "File:          $file" "exit 0, the path printed back as given, in UTF-8"

  scenario=convert
  run_cli 30 convert "$file" -o "$windir\\converted.txt"
  if [ "$rc" -ne 0 ]; then
    fail "exit $rc: $(errors)"
  elif cmp -s "$ref/${model}_V1_00.txt" "$dir/converted.txt"; then
    pass "exit 0, $(wc -l <"$dir/converted.txt") lines as the Linux build converts them"
  else
    fail "converted.txt differs from what the Linux build converts"
  fi

  scenario="update $family, trace"
  before=$(ls -A "$dir")
  start_sim --family "$family" --model "$model" || { fail "bootsim did not start"; return; }
  run_cli 60 update "$file" --port COM5 --yes --trace "$windir\\trace.log"
  stop_sim
  local left
  left=$(comm -13 <(echo "$before") <(ls -A "$dir") | grep -vx trace.log | tr '\n' ' ')
  if [ "$rc" -ne 0 ]; then
    fail "exit $rc$([ "$rc" -eq 124 ] && echo ' (did not end)'): $(errors)$(tr -d '\r' <"$work/out" |
      sed -n '/^Error:/,$p' | tr '\n' ' ')"
    sim_ends "$dir/trace.log"
  elif ! grep -qx 'Update was completed\.' <(tr -d '\r' <"$work/out"); then
    fail "no \"Update was completed.\""
  elif [ "$sim_rc" -ne 0 ]; then
    fail "bootsim's exit code $sim_rc: $(tail -2 "$work/sim.err" | tr '\n' ' ')"
  elif ! sim_sessions 1; then
    :
  elif [ ! -s "$dir/trace.log" ]; then
    fail "no trace.log in the folder"
  elif [ -n "$left" ]; then
    fail "left in the folder: $left"
  else
    pass "exit 0, bootsim: one whole and correct update, $sim_lines; trace.log written, nothing else left"
  fi

  scenario="update $family, record"
  record_case "$model" CLI "$file"
}

# record_case MODEL STARTED_BY WINFILE: the newest completed update of MODEL left its record in
# %LOCALAPPDATA%\KTR_LDR\records, naming WINFILE as given, in UTF-8, and how it was started (the
# port: COM5); `records` lists it by its Windows path.
record_case() {
  local model=$1 by=$2 file=$3 records record listed why
  records=$(find "$work/prefix/drive_c/users" -type d -path '*/AppData/Local/KTR_LDR/records' |
    head -1)
  record=$(ls "$records" 2>/dev/null | grep "_${model}_completed\.txt\$" | sort | tail -1)
  if [ -z "$record" ]; then
    fail "no record *_${model}_completed.txt in ${records:-AppData/Local/KTR_LDR/records}"
    return
  elif ! why=$(has_lines "$records/$record" "Firmware:     $file" "Port:         COM5" \
    "Started by:   $by" "Outcome:      completed" 2>&1); then
    fail "$why"
    return
  fi
  run_cli 30 records
  listed=$(tr -d '\r' <"$work/out" | grep -F "$record")
  if [ "$rc" -ne 0 ]; then
    fail "records: exit $rc: $(errors)"
  elif [[ "$listed" != *$'\tCOM5\tcompleted\tC:'*'\AppData\Local\KTR_LDR\records\'"$record" ]]; then
    fail "records does not list $record: $(head -2 "$work/out" | tr '\n' ' ')"
  else
    pass "$record names the file as given; records lists it"
  fi
}

# on_terminal ARGS...: ktr_ldr_cli.exe on a terminal (tmux, 250 columns), so that it writes to
# a console; the text the terminal shows is left in $work/screen, the exit code in rc.
on_terminal() {
  local sock=$work/tmux.sock
  rm -f "$work/term.rc"
  {
    printf '%q ' wine "$cli_exe" "$@"
    printf '\necho $? >%q\nexec sleep 600\n' "$work/term.rc"
  } >"$work/term.sh"
  env -u TMUX tmux -u -S "$sock" -f /dev/null new-session -d -x 250 -y 50 "bash $(printf %q "$work/term.sh")"
  for _ in $(seq 300); do [ -s "$work/term.rc" ] && break; sleep 0.1; done
  tmux -S "$sock" capture-pane -p -J -S - >"$work/screen"
  tmux -S "$sock" kill-server 2>/dev/null
  rc=$(cat "$work/term.rc" 2>/dev/null || echo 124)
}

# update_on_console WINDIR MODEL FAMILY: a whole update by ktr_ldr_cli.exe on a console of its
# own (wine_probe console), read back from the console's screen buffer as a Windows user sees it:
# the progress line ends at 100 %, with no escape in it (a console that does not act on escapes,
# as Wine's does not, shows "\x1b[K" as "←[K"). A terminal cannot show this: Wine passes the
# escape on to it, and the terminal acts on it.
update_on_console() {
  local file="$1\\$2_V1_00.scn" progress
  scenario="update $3 on a console"
  start_sim --family "$3" --model "$2" || { fail "bootsim did not start"; return; }
  LD_PRELOAD=$prefix_shim timeout -k 5 60 wine "$probe_exe" console "$cli_exe" update "$file" \
    --port COM5 --yes >"$work/screen" 2>"$work/err" </dev/null
  rc=$?
  stop_sim
  progress=$(tr -d '\r' <"$work/screen" | grep -a '% .* lines ' | tail -1)
  if [ "$rc" -ne 0 ]; then
    fail "exit $rc: $(tr -d '\r' <"$work/screen" | grep -v '^$' | tail -3 | tr '\n' ' ')$(errors)"
  elif grep -qa $'\x1b' "$work/screen" || grep -qaF '[K' "$work/screen"; then
    fail "an escape is shown: $(grep -a $'\x1b\\|\\[K' "$work/screen" | cat -v | head -2)"
  elif ! grep -qE '^100%  ([0-9]+)/\1 lines .* remaining 0:00$' <<<"$progress"; then
    fail "the progress line does not end whole at 100 %: ${progress:-none}"
  else
    pass "exit 0, the console shows: $progress"
  fi
}

# A port that refuses to be opened as a folder does: held by another program, in the system's
# words of each locale.
refused_text() {
  case $LANG in
  ja_JP*) printf '%s\n' 'COM8: not available: \\.\COM8: in use by another program (アクセスが拒否されました)' ;;
  *) printf '%s\n' 'COM8: not available: \\.\COM8: in use by another program (Access denied)' ;;
  esac
}

# `ports` with its error output in a file: UTF-8, the refused port named with the system's text.
ports_to_file() {
  scenario="console to a file: ports"
  run_cli 30 ports
  ran_to_line "$work/err" "$(refused_text)" "the refused COM8 named in UTF-8: $(refused_text)"
}

# terminal_case WHAT LINE ARGS...: `ktr_ldr_cli.exe ARGS` on a terminal shows LINE, whatever the
# code page.
terminal_case() {
  local want=$2 why
  scenario="console on a terminal: $1"
  shift 2
  on_terminal "$@"
  if [ "$rc" -ne 0 ]; then
    fail "exit $rc: $(tr '\n' ' ' <"$work/screen")"
  elif why=$(has_lines "$work/screen" "$want" 2>&1); then
    pass "the terminal shows: $want"
  else
    fail "$why"
  fi
}
# The path as given; the refused port's line.
info_on_terminal() { terminal_case info "File:          $1" info "$1"; }
ports_on_terminal() { terminal_case ports "$(refused_text)" ports; }

# settings_case FOLDER: the settings file beside C:\ツール\ktr_ldr.exe, after the program's
# normal end, read as the system's profile functions read it, holds FOLDER with every character.
settings_case() {
  local want="INIFOLDER=$1"
  scenario="settings file"
  if [ ! -f "$settings" ]; then
    fail "no ktr_ldr.ini beside the program"
  elif grep -qxF -- "$want" <(settings_text); then
    pass "ktr_ldr.ini beside the program holds $want"
  else
    fail "ktr_ldr.ini holds: $(settings_text | tr '\n' ' ')"
  fi
}

# dbfview_case WINDIR DIR: the table and its memo in the folder; the records as the Linux
# dbfview prints them, under the structure listing that names the table by its path.
dbfview_case() {
  local windir=$1 dir=$2 why
  scenario="dbfview"
  cp "$tables/RADIO.DBF" "$tables/RADIO.DBT" "$dir/"
  LD_PRELOAD=$prefix_shim timeout -k 5 30 wine "$dbfview_exe" "$windir\\RADIO.DBF" --structure \
    --memo NOTES >"$work/out" 2>"$work/err" </dev/null
  rc=$?
  tr -d '\r' <"$work/out" | tail -n +2 >"$work/records"
  if [ "$rc" -ne 0 ]; then
    fail "exit $rc: $(errors)"
  elif ! why=$(has_lines "$work/out" "データベース: $windir\\RADIO.DBF" 2>&1); then
    fail "$why"
  elif ! cmp -s <(tail -n +2 "$ref/RADIO.out") "$work/records"; then
    fail "the records differ from the Linux dbfview's: $(diff <(tail -n +2 "$ref/RADIO.out") "$work/records" | head -4 | tr '\n' ' ')"
  else
    pass "exit 0, $(grep -c '^[0-9]' "$work/records") records with their memos as on Linux, the table named by its path"
  fi
}

for locale in ja_JP.UTF-8:932 en_US.UTF-8:1252; do
  (run_locale "${locale%:*}" "${locale#*:}")
  count=$(cat "$scratch/${locale%%.*}.failures" 2>/dev/null) ||
    { echo "FAIL  ${locale%%.*}: the prefix or the screen could not be made" && count=1; }
  failures=$((failures + count))
done
summary
