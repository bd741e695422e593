// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <optional>

#ifdef Q_OS_LINUX
class QDBusVariant;
#endif

// The operating system's light or dark setting.
//
// Qt >= 6.5: QStyleHints::colorScheme(). Qt 6.4 on Linux: the desktop portal's
// org.freedesktop.appearance color-scheme, read asynchronously over D-Bus (light until an answer
// says dark; no answer means light), and followed through its SettingChanged signal. Windows: the
// registry's AppsUseLightTheme. Tests override the answer with setOverride().
class SystemColorScheme final : public QObject {
    Q_OBJECT
#ifdef Q_OS_LINUX
    Q_MOC_INCLUDE(<QDBusVariant>)
#endif
    Q_DISABLE_COPY_MOVE(SystemColorScheme)

public:
    static SystemColorScheme* instance();

    bool isDark() const;

    // Replaces the system's answer (nullopt restores it). Emits changed when the answer changes.
    void setOverride(std::optional<bool> dark);

signals:
    void changed(bool dark);

private:
    SystemColorScheme();
    void setDetected(bool dark);
#ifdef Q_OS_LINUX
    void queryPortal();

private slots:
    void onPortalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);
#endif

private:
    bool m_detected = false;
    std::optional<bool> m_override;
};
