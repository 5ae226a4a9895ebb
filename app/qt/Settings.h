#pragma once
// The settings file: one key that remembers the folder in which the file-open dialog starts.
#include <QString>

namespace ktr::app {

// The program file's path with its extension replaced by ".ini". When the program's folder cannot
// be written, or is the folder the program is installed into (KTR_INSTALLED_PROGRAM_FOLDER), the
// same file name in the per-user configuration folder, which is created when needed: there the
// file can be read and written alike.
QString SettingsFilePath();
// The same rule for a given program file.
QString SettingsFilePathFor(const QString &programPath);

// "INIFOLDER" of section "FILE"; when absent, the program's own folder with a separator at its end.
QString ReadIniFolder(const QString &iniPath);

// Stores the folder part of the file-open dialog's file name (up to and with its last "\", ":" or
// "/"; empty when it has none) as "INIFOLDER" of section "FILE". Raises ktr::Exception
// "Unable to write to <iniPath>" when the file cannot be written.
void WriteIniFolder(const QString &iniPath, const QString &openDialogFileName);

} // namespace ktr::app
