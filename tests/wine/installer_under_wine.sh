#!/usr/bin/env bash
# The Windows installer under Wine, as a user without administrator rights meets it:
#
#   tests/wine/installer_under_wine.sh WIN_BUILD LINUX_BUILD
#
# WIN_BUILD is the Windows build with tests (the programs, their icon and wine_probe.exe),
# LINUX_BUILD holds bootsim and mkfirmware. The installer is made from WIN_BUILD by
# scripts/make-msi, as scripts/package makes it, once at the project's version and once at an
# older one. In one prefix, on a private Xvfb screen:
#   install    msiexec /i /qn exits 0; the programs in %LOCALAPPDATA%\Programs\KTR_LDR; the two
#              Start menu shortcuts read back (target, -MAN on the manual one, icon); one entry
#              under Apps with name, version, publisher, folder, icon and uninstall; the installed
#              ktr_ldr_cli.exe answers (its help: it has no --version)
#   guided     the installed ktr_ldr.exe, a guided update by keys against bootsim on COM5
#   downgrade  the older installer (basic UI) refused with its box, the installed one untouched
#   uninstall  msiexec /x /qn exits 0; programs, shortcuts and Apps entry gone; the settings file
#              and the update records still there
#   upgrade    the older installer, then this one: one copy installed, one Apps entry, and
#              msiexec /x /qn then leaves no entry
# Each prints its msiexec commands with their exit codes and a PASS line, or a FAIL line for each
# fault; a FAIL in a step the next ones need ends the run.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -eq 2 ] || { echo "usage: $0 WIN_BUILD LINUX_BUILD" >&2; exit 64; }
# shellcheck source=lib.sh
. "$here/lib.sh"
wine_builds "$1" "$2"
need "$probe_exe" "$bootsim" "$mkfirmware"
need_tools Xvfb xdotool wixl

wine_scratch installer desktop updates
older=0.9.0.0
msi=$work/ktr-ldr-$version-win64.msi
old_msi=$work/ktr-ldr-$older-win64.msi
"$here/../../scripts/make-msi" "$win" "$msi" || exit 2
"$here/../../scripts/make-msi" "$win" "$old_msi" "$older" || exit 2
desktop_screen || exit 2
prefix_make
prefix_desktop 96

# hostpath VARIABLE: the host path of a folder of the Windows environment (LOCALAPPDATA ...).
hostpath() {
  realpath -m "$(winepath -u "$(wine cmd /c echo "%$1%" 2>/dev/null </dev/null | tr -d '\r')" 2>/dev/null </dev/null)"
}
local_app_data=$(hostpath LOCALAPPDATA)
app_data=$(hostpath APPDATA)
[ -d "$local_app_data" ] && [ -d "$app_data" ] || { echo "no LOCALAPPDATA or APPDATA in the prefix" >&2; exit 2; }
# The program runs from where it is installed (desktop.sh starts $app_dir/ktr_ldr.exe) and writes
# its settings file beside itself there.
app_dir=${local_app_data%/}/Programs/KTR_LDR
settings=$app_dir/ktr_ldr.ini
menu_dir="${app_data%/}/Microsoft/Windows/Start Menu/Programs/KTR_LDR"
records=${local_app_data%/}/KTR_LDR/records
programs="ktr_ldr.exe ktr_ldr_cli.exe dbfview.exe README.txt"
echo "installers, prefix and screen :${DISPLAY#:} made in $(since "$started") s"

# msiexec ARGS...: the Windows Installer, quietly; its exit code, also shown with the command.
# Unix keeps the low 8 bits of Windows' code: 1603 (a fatal error) comes as 67.
msiexec() {
  wine msiexec "$@" >"$work/msiexec.out" 2>&1 </dev/null
  local rc=$?
  echo "  \$ msiexec $*: exit $rc"
  return $rc
}

# apps: the Apps entries of KTR_LDR, one line each: version, publisher, folder, uninstall
# command, icon.
# Windows keeps a per-user product's entry under HKCU, Wine under HKLM: both are read. The icon
# is the one the installer registered for the product (ProductIcon), which Apps shows.
apps() {
  local root
  for root in HKCU HKLM; do
    wine reg query "$root\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall" /s 2>/dev/null </dev/null
  done | tr -d '\r' >"$work/uninstall.reg"
  wine reg query 'HKCU\Software\Microsoft\Installer\Products' /s 2>/dev/null </dev/null |
    tr -d '\r' >"$work/products.reg"
  "$python" - "$work/uninstall.reg" "$work/products.reg" <<'PY'
import re, sys

def keys(path):
    out, key = {}, None
    for line in open(path, encoding="utf-8", errors="replace"):
        if line.startswith("HKEY_"):
            key = line.strip()
            out[key] = {}
        elif key and (m := re.match(r"    (.*?)    (REG_\w+)    ?(.*)$", line)):
            out[key][m[1]] = m[3]
    return out

icons = [v["ProductIcon"] for v in keys(sys.argv[2]).values() if v.get("ProductName") == "KTR_LDR"]
for key, v in keys(sys.argv[1]).items():
    if v.get("DisplayName") == "KTR_LDR":
        print(f"version={v.get('DisplayVersion')} publisher={v.get('Publisher')} "
              f"location={v.get('InstallLocation')} uninstall={v.get('UninstallString')} "
              f"icon={'|'.join(icons)}")
PY
}

# shortcuts: the Start menu folder's shortcuts read back, one line each (lnk.py).
shortcuts() {
  [ -d "$menu_dir" ] && "$python" "$here/lnk.py" "$menu_dir"/*.lnk
}

# run [-needed] SCENARIO ARGS...: one scenario; -needed: the ones after it cannot run when it
# failed, and the run ends there.
run() {
  local needed=0
  [ "$1" = -needed ] && needed=1 && shift
  began=$failures
  "$@"
  stop_app
  stop_sim
  [ $needed -eq 0 ] || [ "$failures" -eq "$began" ] || {
    echo "the scenarios after $scenario need it: not run"
    exit 1
  }
}

install() {
  local t0 entry line
  scenario="install"
  t0=$(now_ms)
  msiexec /i "$(winpath "$msi")" /qn
  local rc=$?
  [ $rc -eq 0 ] || { fail "msiexec /i $(basename "$msi") /qn: exit code $rc"; return 1; }
  local f missing=""
  for f in $programs; do [ -f "$app_dir/$f" ] || missing+=" $f"; done
  [ -z "$missing" ] || fail "not in $(winpath "$app_dir"):$missing"
  shortcuts >"$work/shortcuts" 2>&1 || fail "no Start menu folder $(winpath "$menu_dir"): $(cat "$work/shortcuts")"
  sed 's/^/  /' "$work/shortcuts"
  local exe
  exe=$(winpath "$app_dir/ktr_ldr.exe")
  for line in "KTR_LDR.lnk	target=$exe	arguments=	" \
    "KTR_LDR (manual mode).lnk	target=$exe	arguments=-MAN	"; do
    grep -qiF "$line" "$work/shortcuts" || fail "no shortcut reading \"$line\""
  done
  [ "$(wc -l <"$work/shortcuts")" -eq 2 ] || fail "$(wc -l <"$work/shortcuts") shortcuts, want 2"
  local icon
  while read -r icon; do
    [ -f "$(winepath -u "$icon" 2>/dev/null </dev/null)" ] || fail "a shortcut's icon is missing: $icon"
  done < <(sed -n 's/.*\ticon=//p' "$work/shortcuts")
  apps >"$work/apps"
  sed 's/^/  Apps: /' "$work/apps"
  entry=$(cat "$work/apps")
  [ "$(grep -c . "$work/apps")" -eq 1 ] || fail "$(grep -c . "$work/apps") Apps entries, want 1"
  [[ $entry == "version=$version publisher=Corvane Inc. location=$(winpath "$app_dir")\\ uninstall=MsiExec.exe /X{"*"} icon="?* ]] ||
    fail "the Apps entry reads \"$entry\""
  icon=$(sed -n 's/.* icon=//p' <<<"$entry")
  [ -f "$(winepath -u "$icon" 2>/dev/null </dev/null)" ] || fail "the Apps entry's icon is missing: $icon"
  # The installed command line says its version, the installer's.
  wine "$(winpath "$app_dir/ktr_ldr_cli.exe")" --version >"$work/version.out" 2>&1 </dev/null
  rc=$?
  echo "  ktr_ldr_cli.exe --version: exit $rc, $(tr -d '\r' <"$work/version.out" | head -1)"
  [ $rc -eq 0 ] && [ "$(tr -d '\r' <"$work/version.out" | head -1)" = "ktr_ldr_cli $version" ] ||
    fail "the installed ktr_ldr_cli.exe --version: exit $rc, \"$(tr -d '\r' <"$work/version.out" | head -3)\""
  pass "msiexec /i /qn exit 0, $(echo $programs | wc -w) files in $(winpath "$app_dir"), 2 shortcuts, one Apps entry, the installed ktr_ldr_cli.exe answers, $(since "$t0") s"
}

# The older installer over this one, with the basic interface a double-click gives: its box
# says why, and it ends with 1603 (67 here) having changed nothing.
downgrade() {
  local t0 text='A newer version of KTR_LDR is already installed.'
  scenario="downgrade"
  t0=$(now_ms)
  timeout -k 5 60 wine msiexec /i "$(winpath "$old_msi")" /qb >"$work/msiexec.out" 2>&1 </dev/null &
  app_pid=$!
  await 'Install Failed' "$text" 30 || return 1
  echo "  the box: $(grep -o 'text="A newer[^"]*"' "$work/window")"
  press Return
  app_ends 20 || return 1
  echo "  \$ msiexec /i $(winpath "$old_msi") /qb: exit $app_rc"
  [ "$app_rc" -eq 67 ] || fail "msiexec /i $(basename "$old_msi") /qb: exit code $app_rc, want 67 (1603)"
  apps >"$work/apps"
  [ "$(grep -c . "$work/apps")" -eq 1 ] && grep -q "^version=$version " "$work/apps" ||
    fail "after the refused downgrade the Apps entries read: $(tr '\n' ' ' <"$work/apps")"
  pass "$(basename "$old_msi") refused with \"$text ...\", exit 1603, $version still installed, $(since "$t0") s"
}

uninstall() {
  local t0 f left=""
  scenario="uninstall"
  t0=$(now_ms)
  # The update records: kept per user outside the program's folder, the installer knows nothing of them.
  mkdir -p "$records" && echo '{}' >"$records/kept.json"
  [ -f "$settings" ] || { fail "no settings file $(winpath "$settings") to keep"; return 1; }
  cp "$settings" "$work/settings.before"
  msiexec /x "$(winpath "$msi")" /qn
  local rc=$?
  [ $rc -eq 0 ] || { fail "msiexec /x $(basename "$msi") /qn: exit code $rc"; return 1; }
  for f in $programs; do [ -e "$app_dir/$f" ] && left+=" $f"; done
  [ -z "$left" ] || fail "left in $(winpath "$app_dir"):$left"
  [ -e "$menu_dir" ] && fail "the Start menu folder is still there: $(ls "$menu_dir" | tr '\n' ' ')"
  apps >"$work/apps"
  [ -s "$work/apps" ] && fail "Apps entries left: $(tr '\n' ' ' <"$work/apps")"
  cmp -s "$settings" "$work/settings.before" || fail "the settings file $(winpath "$settings") is gone or changed"
  [ -f "$records/kept.json" ] || fail "the update records are gone"
  echo "  left in $(winpath "$app_dir"): $(ls "$app_dir" 2>/dev/null | tr '\n' ' ')($(settings_text | grep -i '^INIFOLDER=')), in $(winpath "$records"): $(ls "$records")"
  pass "msiexec /x /qn exit 0, programs, shortcuts and Apps entry gone, settings file and records kept, $(since "$t0") s"
}

upgrade() {
  local t0 rc copies
  scenario="upgrade"
  t0=$(now_ms)
  msiexec /i "$(winpath "$old_msi")" /qn
  rc=$?
  [ $rc -eq 0 ] || { fail "msiexec /i $(basename "$old_msi") /qn: exit code $rc"; return 1; }
  apps >"$work/apps"
  sed 's/^/  Apps: /' "$work/apps"
  grep -q "^version=$older " "$work/apps" || fail "$older installed, the Apps entries read: $(tr '\n' ' ' <"$work/apps")"
  msiexec /i "$(winpath "$msi")" /qn
  rc=$?
  [ $rc -eq 0 ] || { fail "msiexec /i $(basename "$msi") /qn over $older: exit code $rc"; return 1; }
  apps >"$work/apps"
  sed 's/^/  Apps: /' "$work/apps"
  [ "$(grep -c . "$work/apps")" -eq 1 ] && grep -q "^version=$version " "$work/apps" ||
    fail "after the upgrade the Apps entries read: $(tr '\n' ' ' <"$work/apps")"
  copies=$(find "$WINEPREFIX/drive_c" -iname ktr_ldr_cli.exe | wc -l)
  [ "$copies" -eq 1 ] || fail "$copies copies of ktr_ldr_cli.exe installed"
  [ "$(shortcuts | wc -l)" -eq 2 ] || fail "$(shortcuts | wc -l) shortcuts after the upgrade, want 2"
  cmp -s "$settings" "$work/settings.before" || fail "the upgrade lost the settings file"
  msiexec /x "$(winpath "$msi")" /qn
  rc=$?
  apps >"$work/apps"
  [ $rc -eq 0 ] && [ ! -s "$work/apps" ] && [ ! -e "$app_dir/ktr_ldr.exe" ] ||
    fail "msiexec /x after the upgrade: exit code $rc, Apps entries: $(tr '\n' ' ' <"$work/apps")"
  pass "$older then $version: one copy, one Apps entry ($version), settings kept; removed again, $(since "$t0") s"
}

run -needed install
run guided 880 KLR880V "'L/O' and '6' at the same time." yes
run downgrade
run -needed uninstall
run upgrade
summary
