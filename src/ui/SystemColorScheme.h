// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <optional>

class QDBusVariant;

// The operating system's light or dark setting.
//
// Qt >= 6.5: QStyleHints::colorScheme(). Qt 6.4 on Linux: the desktop portal's
// org.freedesktop.appearance color-scheme, read asynchronously over D-Bus (light until an answer
// says dark; no answer means light), and followed through its SettingChanged signal. Windows: the
// registry's AppsUseLightTheme. Tests override the answer with setOverride().
class SystemColorScheme final : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE(<QDBusVariant>)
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
    void queryPortal();

private slots:
    void onPortalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    bool m_detected = false;
    std::optional<bool> m_override;
};
