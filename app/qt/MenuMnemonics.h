#pragma once
// Alt and a letter open the first menu of the bar whose caption marks that letter, every time,
// as on Windows. Qt instead cycles through the menus that share the letter ("&Actions" and
// "&About" both mark "A"), so the same keys would open a different menu each time.
class QMenuBar;

namespace ktr::app {

void OpenFirstMenuOnMnemonic(QMenuBar *bar);

} // namespace ktr::app
