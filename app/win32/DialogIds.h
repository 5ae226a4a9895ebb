#pragma once
// Control ids of the program's dialogs (500 to 999; the main window's are elsewhere).

namespace ktr::app::win32 {

// The COM port dialog (OK and Cancel are IDOK and IDCANCEL).
inline constexpr int kComPortGroup = 500; // GroupBox1
inline constexpr int kComPortList = 501;  // ComboBox1
inline constexpr int kRateGroup = 502;    // GroupBox2
inline constexpr int kRateList = 503;     // ComboBox2

// The update dialog.
inline constexpr int kUpdateLabel1 = 520;   // "Updating firmware...."
inline constexpr int kUpdateLabel2 = 521;   // the adaptor warning
inline constexpr int kUpdateProgress = 522; // ProgressBar1
inline constexpr int kUpdateStatus = 523;   // the status line below the bar
inline constexpr int kUpdateCancel = 524;   // Button1 "Cancel"

} // namespace ktr::app::win32
