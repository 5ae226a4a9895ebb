#include "app/qt/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include "app/IniFolder.h"
#include "app/qt/QtText.h"

namespace ktr::app {
namespace {

// Tried, not inferred from permission bits: those say nothing for root, a read-only mount or
// Windows' access lists.
bool CanCreateFilesIn(const QString &folder) {
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".ktr_ldr-probe-XXXXXX")));
    return probe.open(); // removed again when probe goes
}

// Like the file name with its extension (from the last ".") replaced.
QString IniFileName(const QString &programPath) {
    const QString name = QFileInfo(programPath).fileName();
    const auto dot = name.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? name : name.left(dot)) + QStringLiteral(".ini");
}

// The folder the program is installed into belongs to the package manager, even where it can be
// written (by root): an installed program keeps its settings in the per-user folder.
bool IsInstalledProgramFolder(const QString &folder) {
    const QString installed = QStringLiteral(KTR_INSTALLED_PROGRAM_FOLDER);
    if (installed.isEmpty()) return false;
    const QString canonical = QFileInfo(folder).canonicalFilePath(); // "/bin" is "/usr/bin"
    return !canonical.isEmpty() && canonical == QFileInfo(installed).canonicalFilePath();
}

} // namespace

QString SettingsFilePathFor(const QString &programPath) {
    const QString besideProgram = QFileInfo(programPath).absolutePath();
    QString folder = besideProgram;
    if (IsInstalledProgramFolder(besideProgram) || !CanCreateFilesIn(besideProgram)) {
        const QString perUser = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
        if (!perUser.isEmpty() && QDir().mkpath(perUser)) folder = perUser;
    }
    return QDir::toNativeSeparators(QDir(folder).filePath(IniFileName(programPath)));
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
