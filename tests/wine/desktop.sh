# Sourced after prefix.sh (lib.sh's wine_scratch NAME desktop) by the scripts that drive the
# Windows desktop program: a private Xvfb screen, the program started under a time limit, keys
# through xdotool, and its windows read back with wine_probe ($probe_exe). The program runs from
# $app_dir/ktr_ldr.exe ($work/app unless the caller sets another folder, and with it settings,
# after sourcing), so that its settings file is written there.
#
#   desktop_screen              starts Xvfb on a free display and exports DISPLAY (before
#                               prefix_make: Wine's desktop process keeps the display it starts on)
#   start_app ARGS / app_ends S / stop_app
#   await TITLE TEXT S [OTHER]  waits for a window and a control text; listing in $work/window
#   press KEYS...               keys to the window that has the focus
#   type_into TITLE TEXT        types TEXT into the focused box of window TITLE, and reads it back
#   choose_com5                 in the COM port dialog just awaited, COM5 chosen by keys
#   winpath PATH                the Windows path of a host path (C: inside the prefix, else Z:)
#   desktop_cleanup             ends the program and the screen
#
# A step that does not come in time calls `stuck`, which reports it through lib.sh's `fail` with
# the listing of every visible window.
app_dir=$work/app
xvfb_pid=""
app_pid=""

desktop_screen() {
  unset WAYLAND_DISPLAY
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  [ -s "$work/display" ] || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=:$(cat "$work/display")
}

desktop_cleanup() {
  stop_app
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=""
}

# Windows paths of host paths: drive C: is the prefix's drive_c, drive Z: the host's root.
winpath() {
  local p=$1 c=$WINEPREFIX/drive_c
  [[ $p == "$c" || $p == "$c"/* ]] && p=C:${p#"$c"} || p=Z:$p
  echo "${p//\//\\}"
}

# probe ARGS...: wine_probe's output, without carriage returns.
probe() {
  wine "$probe_exe" "$@" >"$work/probe.out" 2>/dev/null </dev/null
  local rc=$?
  tr -d '\r' <"$work/probe.out"
  return $rc
}

# A step that did not happen: what is on the screen, then the caller gives up.
stuck() {
  fail "$*"
  echo "  visible windows:"
  probe windows | sed 's/^/    /'
  return 1
}

# await TITLE TEXT SECONDS [OTHER]: waits for a window titled TITLE that takes input (no modal
# window over it) and shows a control whose listing holds TEXT (as the probe escapes it, line
# breaks as \n alone, since a static control shows CR LF); the listing is left in $work/window.
# A window titled OTHER (an error box in place of the one awaited) ends the wait at once.
await() {
  local title=$1 text=$2 limit=$3 other=${4:-} came=""
  shows "$title" "$text" "$limit" "$other" && return 0
  [ -n "$came" ] || came=" within $limit s$(app_running || echo ' (the program had ended)')"
  stuck "\"$title\" showing \"$text\" not reached$came"
}

# As await, but quietly: false when the window did not show the text in time (`came` then says
# why, where another window came instead).
shows() {
  local title=$1 text=$2 limit=$3 other=${4:-} t0
  t0=$(now_ms)
  while [ $(($(now_ms) - t0)) -lt $((limit * 1000)) ]; do
    if probe list "$title" 1000 | sed 's/\\r\\n/\\n/g' >"$work/window" &&
      head -1 "$work/window" | grep -q ' enabled=1' && grep -qF -- "$text" "$work/window"; then
      x_focus_settles
      return 0
    fi
    app_running || return 1
    if [ -n "$other" ] && probe find "$other" 0 >/dev/null; then
      came=" (\"$other\" came instead)"
      return 1
    fi
    sleep 0.1
  done
  return 1
}

press() { xdotool key --clearmodifiers "$@"; }

# X keys go to the X window with the input focus. Wine gives it to one of the program's X
# windows (the awaited window's, or its owner's, whose keys Wine passes on to the window with the
# focus) a moment after the window takes the focus itself; until then the focus is the screen's
# (none or the root window, which has no name) and keys sent are lost, on a busy machine for a
# long moment. Waits up to 3 s for a named window to hold it, then a little for the window to
# settle its focus.
x_focus_settles() {
  for _ in $(seq 30); do
    [ -n "$(xdotool getwindowfocus getwindowname 2>/dev/null)" ] && break
    sleep 0.1
  done
  sleep 0.2
}

# type_into TITLE TEXT: TEXT typed into the box that has the focus in window TITLE, read back
# and typed anew, more slowly each time (up to three times), when the box does not hold it.
# xdotool types a character that no key gives (Japanese, accents) by remapping a spare key for
# it, and a program that reads that key after the mapping has gone back gets nothing: such text
# goes slowly, and more slowly still on a busy machine.
type_into() {
  local title=$1 text=$2 delays="5 30 100" delay want
  [ -n "$(printf %s "$text" | LC_ALL=C tr -d '\000-\177')" ] && delays="80 250 600"
  want="text=\"$(sed 's/\\/\\\\/g; s/"/\\"/g' <<<"$text")\""
  for delay in $delays; do
    press End shift+Home BackSpace
    xdotool type --delay "$delay" "$text"
    sleep 0.2
    probe list "$title" 1000 | grep -F ' focus=1' | grep -qF -- "$want" && return 0
  done
  stuck "\"$title\" does not take the text \"$text\" by keys"
}

# Launches the program with ARGS under a time limit; the limit's own exit code is 124.
start_app() {
  LD_PRELOAD=$prefix_shim timeout -k 5 150 wine "$(winpath "$app_dir/ktr_ldr.exe")" "$@" \
    >"$work/app.out" 2>&1 </dev/null &
  app_pid=$!
}
app_running() { [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; }
# app_ends SECONDS: the program has ended by itself in time; its exit code is in app_rc.
app_ends() {
  local t0
  t0=$(now_ms)
  while app_running && [ $(($(now_ms) - t0)) -lt $(($1 * 1000)) ]; do sleep 0.1; done
  if app_running; then
    stuck "the program did not end within $1 s"
    stop_app
    return 1
  fi
  wait "$app_pid"
  app_rc=$?
  app_pid=""
}
stop_app() {
  [ -n "$app_pid" ] || return 0
  kill "$app_pid" 2>/dev/null
  wait "$app_pid" 2>/dev/null
  app_pid=""
}

# The first combo box of the COM port dialog ends on COM5, chosen by keys when another port
# comes first.
choose_com5() {
  local line items index
  line=$(grep -m1 'class=ComboBox .*items=' "$work/window")
  items=$(sed 's/.* items="\([^"]*\)".*/\1/' <<<"$line")
  ports_listed=$items
  index=$(tr '|' '\n' <<<"$items" | grep -nx COM5 | cut -d: -f1)
  [ -n "$index" ] || { stuck "COM5 is not in the port list ($items)"; return 1; }
  [ "$(sed 's/.* selected=\([-0-9]*\).*/\1/' <<<"$line")" = $((index - 1)) ] && return 0
  grep -q 'class=ComboBox .*focus=1' "$work/window" || press Tab
  press Home
  for _ in $(seq 2 "$index"); do press Down; done
  await "COM Port" 'text="COM5"' 5
}
