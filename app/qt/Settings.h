#pragma once
// Where the settings file lives (app/SettingsPath.h) and its one key (app/IniFolder.h) for the Qt
// program's QString paths.
#include <QString>

namespace ktr::app {

// The settings file of this program, where app/SettingsPath.h says, with Qt's per-user
// configuration folder; the program counts as installed where its desktop entry was installed
// beside it. `besideProgram`: see SettingsFiles.
QString SettingsFilePath(QString *besideProgram = nullptr);
// The same rule for a given program file.
QString SettingsFilePathFor(const QString &programPath, QString *besideProgram = nullptr);

// The file-open dialog's folder; when none is stored, the program's own folder with a separator
// at its end. While iniPath does not exist, read from `besideProgram` where one is given.
QString ReadIniFolder(const QString &iniPath, const QString &besideProgram = {});
// Stores the folder; see app/IniFolder.h.
void WriteIniFolder(const QString &iniPath, const QString &folder);

} // namespace ktr::app
