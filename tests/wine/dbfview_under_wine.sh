#!/usr/bin/env bash
# dbfview.exe's structure window under Wine on a private Xvfb screen with no window manager, for
# a table in a folder with a Japanese name, once in each locale:
#
#   tests/wine/dbfview_under_wine.sh WIN_BUILD [--locale LANG]... [--folder NAME] [--screenshot PNG]
#
# WIN_BUILD holds dbfview.exe and wine_probe.exe (the Windows build with tests). Each locale
# (ja_JP.UTF-8 and en_US.UTF-8 by default; Wine takes its code pages from LANG) gets a prefix of
# its own. In each, `dbfview.exe TABLE --structure-window` must show the window titled
# "DBFファイルの構造" whose memo holds what `dbfview.exe TABLE --structure` prints, with the
# table's path (folder NAME, "ダウンロード" by default) intact, and the "&OK" button as the
# default; Enter closes it, and dbfview ends by itself with exit code 0 and prints nothing.
# --screenshot keeps a picture of the window (first locale, 96 dots an inch) in PNG.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
usage() {
  echo "usage: $0 WIN_BUILD [--locale LANG]... [--folder NAME] [--screenshot PNG]" >&2
  exit 64
}
[ $# -ge 1 ] || usage
# shellcheck source=lib.sh
. "$here/lib.sh"
wine_builds "$1"
shift
locales=()
folder=ダウンロード
screenshot=""
while [ $# -gt 0 ]; do
  case $1 in
  --locale) [ $# -ge 2 ] || usage; locales+=("$2"); shift 2 ;;
  --folder) [ $# -ge 2 ] || usage; folder=$2; shift 2 ;;
  --screenshot) [ $# -ge 2 ] || usage; screenshot=$(realpath -m "$2"); shift 2 ;;
  *) usage ;;
  esac
done
[ ${#locales[@]} -gt 0 ] || locales=(ja_JP.UTF-8 en_US.UTF-8)
table_src=$here/../data/dbf
need "$dbfview_exe" "$probe_exe"
need_tools Xvfb xdotool wine
[ -z "$screenshot" ] || need_tools import
title=DBFファイルの構造
memo_id=100

wine_scratch dbfview desktop

# shot PNG: the window of the last `await`, cut from the screen.
shot() {
  local xid X Y WIDTH HEIGHT
  xid=$(sed -n '1s/.* xid=\([0-9]*\).*/\1/p' "$work/window")
  sleep 0.3 # drawn
  [ -n "$xid" ] && eval "$(xdotool getwindowgeometry --shell "$xid")"
  mkdir -p "$(dirname "$1")"
  if [ -n "$xid" ] && import -window root -crop "${WIDTH}x$HEIGHT+$X+$Y" +repage "$1"; then
    echo "     screenshot $1: $(identify -format '%wx%h' "$1")"
  else
    fail "no screenshot"
  fi
}

# One locale: a prefix of its own, the listing as printed, the window, Enter.
run_locale() {
  local t0 listing
  scenario="$1"
  t0=$(now_ms)
  export LANG=$1
  unset LC_ALL "${!LC_@}"
  export WINEPREFIX=$work/prefix-$1
  prefix_make
  prefix_desktop 96
  # The title bar's bold Tahoma is a face of its own for Wine's font links: without its own link
  # a Japanese title shows as boxes in an English locale.
  local cjk='ipag.ttf,IPAGothic'
  [ -e /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf ] || cjk='NotoSansCJK-Regular.ttc,Noto Sans CJK JP'
  prefix_reg 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' 'Tahoma Bold' \
    REG_MULTI_SZ "$cjk"
  # The table with its memo file in the folder, on drive C: so that the path is the same in
  # every run (and in the screenshot).
  mkdir -p "$WINEPREFIX/drive_c/$folder"
  cp "$table_src/RADIO.DBF" "$table_src/RADIO.DBT" "$WINEPREFIX/drive_c/$folder/"
  table="C:\\$folder\\RADIO.DBF"

  # What the window must show: the listing that --structure prints ahead of the records.
  if ! wine "$dbfview_exe" "$table" --structure --order 0 >"$work/printed" 2>"$work/printed.err" \
    </dev/null; then
    fail "dbfview --structure: $(tr -d '\r' <"$work/printed.err")"
    return 1
  fi
  listing=$(tr -d '\r' <"$work/printed" | sed '/^詳細:/q')
  [ "$(head -1 <<<"$listing")" = "データベース: $table" ] ||
    fail "the listing names the table as \"$(head -1 <<<"$listing" | cut -c1-120)\""

  timeout -k 5 60 wine "$dbfview_exe" "$table" --structure-window >"$work/app.out" \
    2>"$work/app.err" </dev/null &
  app_pid=$!
  await "$title" 'text="&OK"' 20 || return 1
  grep -q "^window .* title=\"$title\" .*default=1" "$work/window" ||
    fail "the window's default button is not OK: $(head -1 "$work/window")"
  grep -q "^control .* id=1 class=Button visible=1 enabled=1 text=\"&OK\" focus=1" "$work/window" ||
    fail "no focused \"&OK\" button: $(grep 'class=Button' "$work/window")"
  grep -q "^control .* id=$memo_id class=Edit visible=1" "$work/window" || fail "no memo"
  local shown
  shown=$(probe text "$title" $memo_id 2000 | tr -d '\r')
  if [ "$shown" != "$listing" ]; then
    fail "the memo differs from the printed listing:"
    diff <(echo "$listing") <(echo "$shown") | head -20 | sed 's/^/    /'
  fi
  [ -n "$screenshot" ] && [ "$1" = "${locales[0]}" ] && shot "$screenshot"

  press Return
  probe gone "$title" 5000 >/dev/null || { stuck "Enter did not close the window"; return 1; }
  app_ends 10 || return 1
  [ "$app_rc" -eq 0 ] || fail "exit code $app_rc"
  [ -s "$work/app.out" ] && fail "printed: $(head -3 "$work/app.out")"
  [ -s "$work/app.err" ] && fail "reported: $(tr -d '\r' <"$work/app.err" | head -3)"
  pass "\"$title\" with the listing of $table ($(wc -l <<<"$listing") lines), Enter closed it, exit 0, $(since "$t0") s"
}

desktop_screen || exit 2
for loc in "${locales[@]}"; do
  run_locale "$loc"
  stop_app
  prefix_cleanup
done
summary
