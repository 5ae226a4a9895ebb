# Sourced by the Wine test scripts (lib.sh's wine_scratch): a throw-away Wine prefix with one
# long-lived wineserver, the modem-control shim, and COM5 of the prefix linked to bootsim's
# pseudo-terminal.
#
#   $work                        the caller's scratch folder; everything below goes inside it
#   prefix_make [NAME=TARGET...] creates $work/prefix and starts its wineserver (exit 2 on failure),
#                                with dosdevices/NAME links to TARGET made before the session starts
#                                (such as a COM port that cannot be opened); prefix_acp is then the
#                                prefix's ANSI code page
#   prefix_desktop [DPI]         settings for the desktop program (call after prefix_make)
#   start_sim ARGS... / stop_sim bootsim on a new pty linked as COM5, reporting to $work/report.json
#                                (lib.sh reads it); stop_sim leaves bootsim's exit code in sim_rc
#                                (0: every session whole)
#   sim_ends TRACE               what the trace and bootsim saw last (after a failed update)
#   prefix_cleanup               ends bootsim and every process of the prefix
#
# DISPLAY is taken as the caller leaves it: unset for console programs, an Xvfb display for
# windows (Wine's desktop process starts with the first program and keeps that display).
# So is LANG, from which Wine takes the ANSI and OEM code pages (ja_JP.UTF-8: 932, en_US.UTF-8:
# 1252): the prefix is made, and every program in it runs, in that one locale.

export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEARCH=win64
# One locale for the whole prefix: a stray LC_* would give some programs other code pages.
export LANG=${LANG:-C.UTF-8}
unset LC_ALL "${!LC_@}"
# Wine puts its server's folder under TMPDIR and leaves it there: ours goes with $work.
export TMPDIR=$work/tmp
mkdir -p "$TMPDIR"
# No Mono or Gecko installer, no menu entries or file associations on the host.
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
prefix_shim=$work/modem_shim.so
com5=$WINEPREFIX/dosdevices/com5
sim_pid=""
# bootsim's wait for a byte, also the first: that one comes once Wine has started the program
# (seconds on a busy machine) or, in the desktop program, once a person has gone through the
# steps. The scripts end bootsim themselves (stop_sim); this is for a run left behind.
sim_idle_ms=30000

# shellcheck disable=SC2120 # the links are optional
prefix_make() {
  local here
  here=$(dirname "${BASH_SOURCE[0]}")
  cc -shared -fPIC -O2 -o "$prefix_shim" "$here/modem_shim.c" -ldl || exit 2
  # Without the C library's locale Wine reads every name as ASCII and mangles it.
  if [ -n "$(LC_ALL=$LANG locale 2>&1 >/dev/null)" ]; then
    echo "the locale $LANG is not installed (scripts/install-deps)" >&2
    exit 2
  fi
  "$here/fresh-prefix" >"$work/wineboot.log" 2>&1 </dev/null
  [ -d "$WINEPREFIX/drive_c" ] || { echo "could not make the Wine prefix" >&2; exit 2; }
  # The session lists only the COM links that were there when it started.
  local link
  for link in "$@"; do ln -sfn "${link#*=}" "$WINEPREFIX/dosdevices/${link%%=*}"; done
  # One Wine session for every run: a session that starts anew also starts Wine's device
  # manager again, which rewrites the COM links of dosdevices while a run may be opening COM5.
  wineserver -p >/dev/null 2>&1 </dev/null
  wine cmd /c exit >/dev/null 2>&1 </dev/null
  prefix_acp=$(wine reg query 'HKLM\System\CurrentControlSet\Control\Nls\CodePage' /v ACP \
    2>/dev/null </dev/null | tr -d '\r' | sed -n 's/.*REG_SZ *//p')
}

# The desktop program's needs: windows that Wine places itself (there is no window manager;
# without this there are no title bars and every close waits about 2 s), Wine's own fonts (Tahoma,
# Marlett: Debian's Wine does not find them where they are installed), a Japanese font behind the
# dialog fonts, and the screen's density (96 by default, 192 for double density). The settings
# are read by each program when it starts.
prefix_desktop() {
  local dpi=${1:-96}
  cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null
  local link='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink'
  local cjk='ipag.ttf,IPAGothic'
  [ -e /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf ] || cjk='NotoSansCJK-Regular.ttc,Noto Sans CJK JP'
  prefix_reg 'HKCU\Software\Wine\X11 Driver' Managed REG_SZ N
  prefix_reg "$link" Tahoma REG_MULTI_SZ "$cjk"
  prefix_reg "$link" 'MS Shell Dlg' REG_MULTI_SZ "$cjk"
  prefix_reg "$link" 'MS Shell Dlg 2' REG_MULTI_SZ "$cjk"
  prefix_dpi "$dpi"
}

prefix_dpi() {
  prefix_reg 'HKCU\Control Panel\Desktop' LogPixels REG_DWORD "$1"
  prefix_reg 'HKCC\Software\Fonts' LogPixels REG_DWORD "$1"
}

# prefix_reg KEY NAME TYPE DATA
prefix_reg() {
  wine reg add "$1" /v "$2" /t "$3" /d "$4" /f >/dev/null 2>&1 </dev/null ||
    echo "could not set $1\\$2" >&2
}

# start_sim ARGS...: bootsim on a new pty linked as COM5, its log in $work/sim.out and sim.err.
# It ends after $sim_idle_ms ms without a byte, also before the first.
start_sim() {
  local bootsim=${bootsim:?}
  rm -f "$work/report.json" "$com5"
  "$bootsim" --link "$com5" --report "$work/report.json" --verbose --idle-timeout "$sim_idle_ms" "$@" \
    >"$work/sim.out" 2>"$work/sim.err" &
  sim_pid=$!
  for _ in $(seq 100); do [ -L "$com5" ] && return 0; sleep 0.05; done
  echo "bootsim did not start" >&2
  return 1
}

stop_sim() {
  [ -n "$sim_pid" ] || return 0
  kill -TERM "$sim_pid" 2>/dev/null
  wait "$sim_pid" 2>/dev/null
  sim_rc=$?
  sim_pid=""
}

# sim_ends TRACE: the last lines of the program's trace file TRACE and of bootsim's log, what
# each end of the line saw last, for the reader of a failed update.
sim_ends() {
  echo "  the trace's end: $(tr -d '\r' <"$1" 2>/dev/null | tail -n 4 | tr '\n' '|')"
  echo "  bootsim's end (exit ${sim_rc:-?}): $(tail -n 4 "$work/sim.err" 2>/dev/null | tr '\n' '|')"
}

prefix_cleanup() {
  stop_sim
  wineserver -k >/dev/null 2>&1 </dev/null
  wineserver --wait >/dev/null 2>&1 </dev/null
}
