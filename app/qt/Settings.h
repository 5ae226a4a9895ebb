#pragma once
// Where the settings file lives, and its one key (app/IniFolder.h) for the Qt program's QString
// paths.
#include <QString>

namespace ktr::app {

// The program file's path with its extension replaced by ".ini". When the program's folder cannot
// be written, or is the folder the program is installed into (KTR_INSTALLED_PROGRAM_FOLDER), the
// same file name in the per-user configuration folder, which is created when needed: there the
// file can be read and written alike.
QString SettingsFilePath();
// The same rule for a given program file.
QString SettingsFilePathFor(const QString &programPath);

// The file-open dialog's folder; when none is stored, the program's own folder with a separator
// at its end.
QString ReadIniFolder(const QString &iniPath);
// Stores the folder of the dialog's file name; see app/IniFolder.h.
void WriteIniFolder(const QString &iniPath, const QString &openDialogFileName);

} // namespace ktr::app
