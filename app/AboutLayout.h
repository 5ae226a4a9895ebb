#pragma once
// The About box's geometry and fonts, the one table both views lay out from (see FormLayout.h
// for the units): a bevelled panel with the picture, the version and the copyright notices, and
// the OK button below it.
#include "app/FormLayout.h"

namespace ktr::app::about_layout {

inline constexpr int kClientWidth = 325;
inline constexpr int kClientHeight = 191;
inline constexpr FormFont kFont{kArial, 12};

inline constexpr Box96 kPanel1{8, 8, 309, 143};
// In the panel, from its corner.
inline constexpr Box96 kProgramIcon{8, 8, 65, 57};
inline constexpr Box96 kVersion{88, 16, 210, 20};
inline constexpr FormFont kVersionFont{kArial, 13};
inline constexpr Box96 kLabel1{88, 44, 210, 36};
inline constexpr Box96 kComments{8, 84, 293, 48};

inline constexpr Box96 kOKButton{125, 159, 75, 25};

} // namespace ktr::app::about_layout
