// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SystemColorScheme.h"

#include <QGuiApplication>
#include <QStyleHints>

#ifdef Q_OS_LINUX
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#endif
#ifdef Q_OS_WIN
#include <QSettings>
#endif

using namespace Qt::StringLiterals;

SystemColorScheme* SystemColorScheme::instance()
{
    // Created on first use, with no parent, and never deleted.
    static SystemColorScheme* scheme = new SystemColorScheme; // lives for the whole run
    return scheme;
}

SystemColorScheme::SystemColorScheme()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    // Only Dark counts as dark; the Light and Unknown schemes both read as light.
    m_detected = QGuiApplication::styleHints()->colorScheme() == Qt::ColorScheme::Dark;
    connect(QGuiApplication::styleHints(), &QStyleHints::colorSchemeChanged, this,
            [this](Qt::ColorScheme scheme) { setDetected(scheme == Qt::ColorScheme::Dark); });
#elif defined(Q_OS_WIN)
    const QSettings personalize(
        u"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"_s,
        QSettings::NativeFormat);
    // The value 0 means apps use the dark theme. A missing value defaults to 1, which is light.
    m_detected = personalize.value(u"AppsUseLightTheme"_s, 1).toInt() == 0;
#elif defined(Q_OS_LINUX)
    // The reply is asynchronous, so isDark() reads light (m_detected false) until setDetected() is
    // called with the answer.
    queryPortal();
#endif
}

#ifdef Q_OS_LINUX
void SystemColorScheme::queryPortal()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return; // no session bus: light
    // The connection below matches the signal's arguments to the slot's by type name; until the
    // type is registered under its name, QtDBus refuses the slot and the signal never arrives.
    qRegisterMetaType<QDBusVariant>();
    // Subscribing comes before the Read call, so a change made while the call is pending still
    // arrives through onPortalSettingChanged().
    bus.connect(u"org.freedesktop.portal.Desktop"_s, u"/org/freedesktop/portal/desktop"_s,
                u"org.freedesktop.portal.Settings"_s, u"SettingChanged"_s, this,
                SLOT(onPortalSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage call =
        QDBusMessage::createMethodCall(u"org.freedesktop.portal.Desktop"_s, u"/org/freedesktop/portal/desktop"_s,
                                       u"org.freedesktop.portal.Settings"_s, u"Read"_s);
    call << u"org.freedesktop.appearance"_s << u"color-scheme"_s;
    // The call times out after 2000 ms. A timeout comes back as an error reply and leaves the
    // answer light.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        // The watcher deletes itself once finished, whatever the reply.
        w->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *w;
        if (reply.isError())
            return; // no portal, or no such setting: light
        // Read() wraps the value in one more variant.
        QVariant value = reply.value().variant();
        if (value.canConvert<QDBusVariant>())
            value = value.value<QDBusVariant>().variant();
        setDetected(value.toUInt() == 1); // 1 = prefer dark, 2 = prefer light, 0 = no preference
    });
}

void SystemColorScheme::onPortalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    // Every portal setting change arrives here; only the appearance group's color-scheme key is
    // used. The value comes wrapped once, unlike Read()'s reply.
    if (group == u"org.freedesktop.appearance"_s && key == u"color-scheme"_s)
        setDetected(value.variant().toUInt() == 1);
}
#endif

bool SystemColorScheme::isDark() const
{
    // When an override is set it wins; otherwise the detected answer is used.
    return m_override.value_or(m_detected);
}

void SystemColorScheme::setDetected(bool dark)
{
    // Change is judged on the effective answer. While an override is set, a new detection is
    // stored without a signal, and it takes effect when the override is cleared.
    const bool before = isDark();
    m_detected = dark;
    if (isDark() != before)
        emit changed(isDark());
}

void SystemColorScheme::setOverride(std::optional<bool> dark)
{
    const bool before = isDark();
    // Example: detected dark with setOverride(false) emits changed(false). A later
    // setOverride(std::nullopt) emits changed(true), and setting the same override twice emits
    // nothing.
    m_override = dark;
    if (isDark() != before)
        emit changed(isDark());
}
