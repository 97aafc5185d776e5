#include "InstallDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QVariant>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <QSettings>
#endif

namespace {

// HKEY_LOCAL_MACHINE\Software\ЖУВЕ\ТИМРА\1.0, value InstallDir; elsewhere the group [1.0] of
// the system settings file ЖУВЕ/ТИМРА.conf under the first XDG config directory (default
// /etc/xdg), or else under the program's own prefix (cmake/SettingsFolder.cmake).
const QString Organization = QStringLiteral("ЖУВЕ");
const QString Application = QStringLiteral("ТИМРА");
const QString Version = QStringLiteral("1.0");
const QString ValueName = QStringLiteral("InstallDir");

} // namespace

#ifdef Q_OS_WIN

QString ReadInstallDir() {
    // Opened for reading only, so the key is never created (QSettings would create it). The
    // 64-bit view, where the installer writes it, whatever view this program would get.
    const QString path =
        QStringLiteral("Software\\%1\\%2\\%3").arg(Organization, Application, Version);
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, reinterpret_cast<const wchar_t*>(path.utf16()), 0,
                      KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return {};
    const auto name = reinterpret_cast<const wchar_t*>(ValueName.utf16());
    // A string, expandable or not, taken as it stands; any other type is no directory.
    const DWORD strings = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
    QString dir;
    DWORD bytes = 0;
    LSTATUS status = RegGetValueW(key, nullptr, name, strings, nullptr, nullptr, &bytes);
    while (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
        QList<wchar_t> buffer(static_cast<qsizetype>(bytes / sizeof(wchar_t) + 1));
        bytes = static_cast<DWORD>(static_cast<std::size_t>(buffer.size()) * sizeof(wchar_t));
        status = RegGetValueW(key, nullptr, name, strings, nullptr, buffer.data(), &bytes);
        if (status == ERROR_SUCCESS) {
            dir = QString::fromWCharArray(buffer.data());
            break;
        }
    }
    RegCloseKey(key);
    return dir;
}

#else

namespace {

QString RecordIn(const QSettings& settings) {
    const QVariant value = settings.value(Version + QLatin1Char('/') + ValueName);
    if (value.typeId() != QMetaType::QString)
        return {};
    return value.toString();
}

} // namespace

QString ReadInstallDir() {
    const QString system = RecordIn(
        QSettings(QSettings::NativeFormat, QSettings::SystemScope, Organization, Application));
    if (!system.isEmpty())
        return system;
    // An installation below a prefix of its own (a user's ~/.local) keeps its settings file
    // there, beside the program's folder.
    const QString own =
        QCoreApplication::applicationDirPath() +
        QStringLiteral("/" TCODER_PREFIX_SETTINGS "/%1/%2.conf").arg(Organization, Application);
    if (!QFile::exists(own))
        return {};
    return RecordIn(QSettings(own, QSettings::IniFormat));
}

#endif

QString HelpFileIn(const QString& installDir) {
    return installDir + QDir::toNativeSeparators(QStringLiteral("/Help/Help.hlp"));
}

QString ProgramHelpFile() {
    const QString recorded = ReadInstallDir();
    if (recorded.isEmpty()) {
        const QString beside =
            HelpFileIn(QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));
        if (QFile::exists(beside))
            return beside;
    }
    return HelpFileIn(recorded);
}
