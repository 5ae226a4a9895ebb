#pragma once
// The fixed texts that the windows show, once for every toolkit: the views take them from here
// and never type them. UTF-8. The texts of boxes live with the presenter that shows them.
namespace ktr::app::text {

// Buttons.
inline constexpr char kOk[] = "OK";
inline constexpr char kCancel[] = "Cancel";

// The About box names its picture.
inline constexpr char kProgramPicture[] = "Program picture";

// The main window's caption and the welcome box begin with this, the version follows.
inline constexpr char kCaption[] = "KTR_LDR Firmware Update Loader Ver.";

// The main window: the download link (also the program picture's tip and name), the file box's
// label, the toolbar's captions and the splash panel.
inline constexpr char kLink[] = "Click here to get scanner firmware from Corvane site.";
inline constexpr char kFileName[] = "FILE NAME";
inline constexpr char kOpenButton[] = "Open";
inline constexpr char kStartButton[] = "Start";
inline constexpr char kComPortButton[] = "COM Port";
inline constexpr char kExitButton[] = "Exit";
inline constexpr char kSplashPicture[] = "Splash picture";
inline constexpr char kSplashName[] = "KTR LDR";
inline constexpr char kSplashLine[] = "for firmware update of your scanner";

// The COM port dialog: its caption and its two group boxes, which also name their lists.
inline constexpr char kComPortCaption[] = "COM Port";
inline constexpr char kSelectPort[] = "Select COM port";
inline constexpr char kSelectRate[] = "Select Baudrate";

// The update dialog: the blinking label, the warning and the progress bar's name.
inline constexpr char kUpdating[] = "Updating firmware....";
inline constexpr char kAdaptorWarning[] =
    "* DO NOT unplug the AC adaptor while updating the firmware.";
inline constexpr char kProgressName[] = "Update progress";

} // namespace ktr::app::text
