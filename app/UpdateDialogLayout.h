#pragma once
// The update dialog's geometry and fonts, the one table the four families' dialogs of both views
// lay out from (see FormLayout.h for the units): a raised panel with the blinking label, the
// warning, the progress bar and the status line, Cancel below it.
#include "app/FormLayout.h"

namespace ktr::app::update_dialog_layout {

inline constexpr int kClientWidth = 472;
inline constexpr int kClientHeight = 159;
inline constexpr FormFont kFont{kArial, 12};

inline constexpr Box96 kPanel1{0, 0, 472, 121};
// In the panel, from its corner.
inline constexpr Point96 kLabel1{179, 16}; // "Updating firmware...."
inline constexpr Point96 kLabel2{68, 48};  // the warning
inline constexpr Box96 kProgressBar1{15, 68, 441, 25};
inline constexpr int kProgressMaximum = 100; // from 0, until the worker sets its own range
// The panel's free strip below the bar: percent, rate and time left of the data phase.
inline constexpr Box96 kStatusLine{15, 99, 441, 16};
inline constexpr FormFont kStatusFont{kArial, 11};

inline constexpr Box96 kButton1{198, 128, 75, 25}; // Cancel

} // namespace ktr::app::update_dialog_layout
