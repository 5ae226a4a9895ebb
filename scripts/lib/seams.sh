# shellcheck shell=bash
# Sourced by scripts/test and scripts/test-all: `seams` checks that each layer includes only what
# it may (a grep of the tree, well under a second); false, naming the lines, when one does not.
#
#   app/ and tools/  boxes and file dialogs only through app/qt/Dialogs.h (AppDialogs, ShowBox)
#   below the views  standard C++: Qt only in a qt/ folder (app/qt/, components/qt/)

seams() {
  if grep -rnE '<(QMessageBox|QFileDialog|QDesktopServices)>|(QMessageBox|QFileDialog|QDesktopServices)(::| *[*&(])' \
    app tools --include='*.cpp' --include='*.h' |
    grep -v '^app/qt/QtDialogs\.'; then
    echo "use app/qt/Dialogs.h (AppDialogs, ShowBox) instead" >&2
    return 1
  fi
  if grep -rnE '#include <Q[A-Za-z]*>' app base codec comm update components cli \
    --include='*.cpp' --include='*.h' | grep -v '^[a-z]*/qt/'; then
    echo "move toolkit code to a qt/ folder; the layers below the views are standard C++" >&2
    return 1
  fi
}
