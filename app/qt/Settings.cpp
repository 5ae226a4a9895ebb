#include "app/qt/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "app/IniFolder.h"
#include "app/SettingsPath.h"
#include "app/qt/QtText.h"

namespace ktr::app {

QString SettingsFilePathFor(const QString &programPath) {
    SettingsPlaces places;
    places.installedProgramFolder = KTR_INSTALLED_PROGRAM_FOLDER;
    places.perUserFolder =
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).toStdString();
    return QString::fromStdString(SettingsFilePathFor(programPath.toStdString(), places));
}

QString SettingsFilePath() {
    return SettingsFilePathFor(QCoreApplication::applicationFilePath());
}

QString ReadIniFolder(const QString &iniPath) {
    QString programFolder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    if (!programFolder.endsWith(QDir::separator()))
        programFolder += QDir::separator(); // "/", "C:\"
    return QString::fromStdString(
        app::ReadIniFolder(SystemPath(iniPath), programFolder.toStdString()));
}

void WriteIniFolder(const QString &iniPath, const QString &openDialogFileName) {
    app::WriteIniFolder(SystemPath(iniPath), openDialogFileName.toStdString());
}

} // namespace ktr::app
