/*
 * Filters the shortcut events of a menu bar. On each one, it walks the bar's menus in order and
 * opens the first visible, enabled menu whose caption marks the pressed letter.
 */
#include "app/qt/MenuMnemonics.h"

#include <QAction>
#include <QKeySequence>
#include <QMenuBar>
#include <QShortcutEvent>

namespace ktr::app {
namespace {

class FirstMenuOnMnemonic final : public QObject {
public:
    using QObject::QObject;

    // The bar's only shortcuts are its menus' mnemonics.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::Shortcut) return false;
        auto *bar = static_cast<QMenuBar *>(watched);
        const QKeySequence key = static_cast<QShortcutEvent *>(event)->key();
        for (QAction *menu : bar->actions()) {
            if (menu->isVisible() && menu->isEnabled() &&
                QKeySequence::mnemonic(menu->text()) == key) {
                bar->setActiveAction(menu);
                break;
            }
        }
        // The event is consumed whether or not a menu matched, so Qt's own handling never gets to
        // cycle to another menu with the same letter.
        return true; // a hidden menu's letter opens nothing
    }
};

} // namespace

void OpenFirstMenuOnMnemonic(QMenuBar *bar) {
    // The bar is the filter's parent, so the filter is deleted with the bar.
    bar->installEventFilter(new FirstMenuOnMnemonic(bar));
}

} // namespace ktr::app
