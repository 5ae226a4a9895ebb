# shellcheck shell=bash
# Sourced by scripts/test and scripts/test-all: `seams` checks that each layer includes only what
# it may (a grep of the tree, well under a second); false, naming the lines, when one does not.
#
#   app/ and tools/  boxes and file dialogs only through app/qt/Dialogs.h (AppDialogs, ShowBox)
#   app/             standard C++: the toolkit only in app/qt/

seams() {
  if grep -rnE '<(QMessageBox|QFileDialog|QDesktopServices)>|(QMessageBox|QFileDialog|QDesktopServices)(::| *[*&(])' \
    app tools --include='*.cpp' --include='*.h' |
    grep -v '^app/qt/QtDialogs\.'; then
    echo "use app/qt/Dialogs.h (AppDialogs, ShowBox) instead" >&2
    return 1
  fi
  if grep -rnE '#include <Q[A-Za-z]*>' app --include='*.cpp' --include='*.h' | grep -v '^app/qt/'; then
    echo "move toolkit code to app/qt/; app/ is standard C++" >&2
    return 1
  fi
}
