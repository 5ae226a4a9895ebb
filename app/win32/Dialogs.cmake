# The COM port dialog and the update dialogs of ktr_ldr (app/win32/Dialogs.h), for the program's
# CMakeLists.txt: paths relative to app/win32. They need comctl32 (the progress bar), which the
# program links.
set(KTR_WIN32_DIALOG_SOURCES
  AnsiPath.cpp
  ComPortDialog.cpp
  DialogFrame.cpp
  Dialogs.cpp
  PortDetails.cpp
  UpdateDialog.cpp
  Win32Dispatcher.cpp
)
