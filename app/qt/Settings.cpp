#include "app/qt/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <filesystem>

#include "app/IniFolder.h"
#include "app/SettingsPath.h"
#include "app/qt/QtText.h"

namespace ktr::app {
namespace {

// The folder a package installed this program into: its desktop entry lies where `install` puts
// it, KTR_INSTALLED_DESKTOP_ENTRY from the program's folder. Found here rather than compiled in,
// because the prefix is chosen when packaging. Asked of the system, which follows "bin" where it
// is a link before it goes up.
std::string InstalledProgramFolder(const QString &programPath) {
    const std::string entry = KTR_INSTALLED_DESKTOP_ENTRY;
    if (entry.empty()) return {};
    const QString folder = QFileInfo(programPath).absolutePath();
    std::error_code error;
    if (!std::filesystem::is_regular_file(SystemPath(folder + '/' + FromStd(entry)), error))
        return {};
    return SystemPath(folder);
}

} // namespace

QString SettingsFilePathFor(const QString &programPath, QString *besideProgram) {
    SettingsPlaces places;
    places.installedProgramFolder = InstalledProgramFolder(programPath);
    places.perUserFolder =
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).toStdString();
    const SettingsFiles files = SettingsFilesFor(programPath.toStdString(), places);
    if (besideProgram) *besideProgram = QString::fromStdString(files.besideProgram);
    return QString::fromStdString(files.path);
}

QString SettingsFilePath(QString *besideProgram) {
    return SettingsFilePathFor(QCoreApplication::applicationFilePath(), besideProgram);
}

QString ReadIniFolder(const QString &iniPath, const QString &besideProgram) {
    QString programFolder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    if (!programFolder.endsWith(QDir::separator()))
        programFolder += QDir::separator(); // "/", "C:\"
    const SettingsFiles files{SystemPath(iniPath),
                              besideProgram.isEmpty() ? "" : SystemPath(besideProgram)};
    return QString::fromStdString(app::ReadIniFolder(files, programFolder.toStdString()));
}

void WriteIniFolder(const QString &iniPath, const QString &folder) {
    app::WriteIniFolder(SystemPath(iniPath), folder.toStdString());
}

} // namespace ktr::app
