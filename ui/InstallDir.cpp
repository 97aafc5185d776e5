#include "InstallDir.h"

#include <QDir>
#include <QSettings>
#include <QVariant>

QString ReadInstallDir() {
    // On Windows this is the machine-wide registry key; elsewhere the system settings file
    // ЖУВЕ/ТИМРА.conf under the first XDG config directory (default /etc/xdg).
    const QSettings settings(QSettings::NativeFormat, QSettings::SystemScope,
                             QStringLiteral("ЖУВЕ"), QStringLiteral("ТИМРА"));
    const QVariant value = settings.value(QStringLiteral("1.0/InstallDir"));
    if (value.typeId() != QMetaType::QString)
        return {};
    return value.toString();
}

QString HelpFileIn(const QString& installDir) {
    return installDir + QDir::toNativeSeparators(QStringLiteral("/Help/Help.hlp"));
}
