#pragma once
// Where the settings file lives (app/SettingsPath.h) and its one key (app/IniFolder.h) for the Qt
// program's QString paths.
#include <QString>

namespace ktr::app {

// The settings file of this program, where app/SettingsPath.h says, with Qt's per-user
// configuration folder; the program counts as installed where its desktop entry was installed
// beside it.
QString SettingsFilePath();
// The same rule for a given program file.
QString SettingsFilePathFor(const QString &programPath);

// The file-open dialog's folder; when none is stored, the program's own folder with a separator
// at its end.
QString ReadIniFolder(const QString &iniPath);
// Stores the folder of the dialog's file name; see app/IniFolder.h.
void WriteIniFolder(const QString &iniPath, const QString &openDialogFileName);

} // namespace ktr::app
