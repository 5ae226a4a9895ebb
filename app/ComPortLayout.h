#pragma once
// The COM port dialog's geometry and font, the one table both views lay out from (see
// FormLayout.h for the units): a raised panel with the two group boxes, OK and Cancel below it.
#include "app/FormLayout.h"

namespace ktr::app::com_port_layout {

inline constexpr int kClientWidth = 245;
inline constexpr int kClientHeight = 178;
inline constexpr FormFont kFont{kArial, 12};

inline constexpr Box96 kPanel1{0, 0, 245, 145};
inline constexpr Box96 kGroupBox1{30, 12, 185, 57}; // the ports
inline constexpr Box96 kGroupBox2{30, 76, 185, 57}; // the rates
// Each list in its group box, from the box's corner; the height is the closed list's.
inline constexpr Box96 kComboBox{20, 24, 145, 22};

inline constexpr Box96 kButton1{86, 152, 75, 25};  // OK
inline constexpr Box96 kButton2{168, 152, 75, 25}; // Cancel

} // namespace ktr::app::com_port_layout
