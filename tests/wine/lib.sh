# shellcheck shell=bash disable=SC2034 # its variables are for the scripts that source it
# Sourced first by every script that runs the Windows build under Wine (tests/wine/*_under_wine.sh,
# scripts/screenshots-win): where the programs are, a scratch folder with the layers the script
# drives, one result line per case and bootsim's report.
#
#   wine_builds WIN_BUILD [LINUX_BUILD]  win and linux, absolute, and the programs in them:
#                                        cli_exe app_exe dbfview_exe probe_exe serial_test;
#                                        bootsim mkfirmware cli dbfview
#   need FILE... / need_tools TOOL...    exit 2 naming the first that is missing
#   wine_scratch NAME [desktop] [updates]
#                                        $work, a new folder for the run, with prefix.sh (the
#                                        prefix, bootsim on COM5) sourced for it, and desktop.sh
#                                        (screen, keys, probe) and desktop_updates.sh as named;
#                                        wine_end, on exit, ends their processes and removes $work
#   fail MESSAGE / pass MESSAGE          a FAIL or PASS line for the case ($scenario); PASS only
#                                        for a case that met no FAIL
#   summary                              the last line: "all passed" or "N failed", the time since
#                                        $started (when this was sourced); true when none failed
#   sim_report / sim_first / sim_sessions N
#                                        bootsim's report, one line per session; its first
#                                        session; N whole sessions or a FAIL
#   now_ms / since MS                    the clock, and seconds since MS with one decimal
python=/usr/bin/python3
failures=0
scenario=""
failed_case=""

now_ms() { echo $(($(date +%s%N) / 1000000)); }
since() {
  local ms=$(($(now_ms) - $1))
  printf '%d.%d' $((ms / 1000)) $((ms % 1000 / 100))
}
started=$(now_ms)

wine_builds() {
  win=$(realpath "$1")
  cli_exe=$win/cli/ktr_ldr_cli.exe
  app_exe=$win/app/win32/ktr_ldr.exe
  [ -x "$app_exe" ] || app_exe=$(find "$win" -name ktr_ldr.exe -print -quit 2>/dev/null)
  app_exe=${app_exe:-ktr_ldr.exe in $win}
  dbfview_exe=$win/tools/dbfview/dbfview.exe
  probe_exe=$win/tests/wine/probe/wine_probe.exe
  serial_test=$win/tests/comm/comm_serial_win32_test.exe
  [ $# -ge 2 ] || return 0
  linux=$(realpath "$2")
  bootsim=$linux/tools/bootsim/bootsim
  mkfirmware=$linux/tools/mkfirmware/mkfirmware
  cli=$linux/cli/ktr_ldr_cli
  dbfview=$linux/tools/dbfview/dbfview
}

need() {
  local f
  for f in "$@"; do
    [ -x "$f" ] || { echo "missing: $f" >&2; exit 2; }
  done
}

need_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "missing: $tool (scripts/install-deps)" >&2; exit 2; }
  done
}

# Sourced here, the layers' variables and functions are the script's own.
wine_scratch() {
  local name=$1 dir layer
  dir=$(dirname "${BASH_SOURCE[0]}")
  shift
  work=$(mktemp -d "${TMPDIR:-/tmp}/ktr-$name.XXXXXX")
  # shellcheck source=prefix.sh
  . "$dir/prefix.sh"
  for layer in "$@"; do
    case $layer in
    desktop)
      # shellcheck source=desktop.sh
      . "$dir/desktop.sh"
      ;;
    updates)
      # shellcheck source=desktop_updates.sh
      . "$dir/desktop_updates.sh"
      ;;
    *) echo "wine_scratch: no layer $layer" >&2 && exit 64 ;;
    esac
  done
  trap wine_end EXIT
}

wine_end() {
  if declare -F stop_app >/dev/null; then stop_app; fi
  prefix_cleanup
  if declare -F desktop_cleanup >/dev/null; then desktop_cleanup; fi
  rm -rf "$work"
}

# case_label: how a result line names its case; a script may name its cases otherwise.
case_label() { printf '%s' "$scenario"; }

fail() {
  failed_case=$(case_label)
  echo "FAIL  $failed_case: $*"
  failures=$((failures + 1))
}

pass() {
  local label
  label=$(case_label)
  [ "$label" = "$failed_case" ] || echo "PASS  $label: $*"
}

summary() {
  echo "$([ "$failures" -eq 0 ] && echo "all passed" || echo "$failures failed") in $(since "$started") s"
  [ "$failures" -eq 0 ]
}

# sim_report: bootsim's report ($work/report.json, written when bootsim ends), one line per
# session, the fields parted by tabs: STATE DATA_LINES LAST_COMMAND WHY. STATE is whole (complete
# and correct, every data line sound, the sums agreeing), wrong (complete, not whole) or cut (it
# stopped before its end); WHY is what bootsim found wrong. False when there is no report.
sim_report() {
  "$python" - "$work/report.json" <<'PY'
import json, sys
try:
    sessions = json.load(open(sys.argv[1]))["sessions"]
except (OSError, ValueError, KeyError) as e:
    sys.exit(f"no report: {e}")
for s in sessions:
    whole = s["correct"] and not s["corrupt_lines"] and s["image_sum"] == s["header_sum"]
    why = [f"corrupt lines {s['corrupt_lines']}, sums {s['image_sum']}/{s['header_sum']}"
           ] if s["complete"] and not whole else []
    print("whole" if whole else "wrong" if s["complete"] else "cut", s["data_lines"],
          s["commands"][-1]["command"] if s["commands"] else "-", "; ".join(why + s["problems"]),
          sep="\t")
PY
}

# sim_first: the first session of the report in sim_state, sim_data_lines, sim_last and sim_why.
sim_first() {
  local report
  if ! report=$(sim_report 2>&1); then
    sim_state=none sim_data_lines=0 sim_last=- sim_why=$report
    return 1
  fi
  IFS=$'\t' read -r sim_state sim_data_lines sim_last sim_why <<<"$report"
}

# sim_sessions N: bootsim (stopped here) saw N sessions, each whole; "K data lines" is left in
# sim_lines. Otherwise a FAIL says what it saw, and the result is false.
sim_sessions() {
  local report count whole
  stop_sim
  report=$(sim_report 2>&1) || { fail "bootsim's report: $report"; return 1; }
  count=$(grep -c . <<<"$report")
  whole=$(grep -c '^whole' <<<"$report")
  sim_lines="$(awk -F'\t' '{ n += $2 } END { print n + 0 }' <<<"$report") data lines"
  [ "$count" -eq "$1" ] && [ "$whole" -eq "$1" ] && return 0
  fail "bootsim's report: $count sessions, want $1 whole; $(grep -v '^whole' <<<"$report" |
    cut -f1,4 | tr '\t' ' ' | paste -sd '|')"
  return 1
}
