// SPDX-License-Identifier: GPL-3.0-or-later
#include "attempts/AttemptLog.h"

#include "access/shared_pref_work.h"
#include "store/PreferenceStore.h"

#include <QDateTime>
#include <QDir>

#include <QCoro/QCoroFuture>

using namespace Qt::StringLiterals;

namespace AttemptLog {

namespace {

QString listKey()
{
    return PrefKey::studentList;
}

// A key no student key can take (those hold three "-") and no earlier kept list holds.
QString keptKey(const PreferenceStore& store)
{
    const QString base =
        QString::fromUtf16(keptListPrefix) + QDateTime::currentDateTimeUtc().toString(u"yyyyMMdd'T'HHmmss'Z'"_s);
    QString key = base;
    for (int n = 2; store.contains(key) || store.unreadableKeys().contains(key); ++n)
        key = base + u'.' + QString::number(n);
    return key;
}

} // namespace

QCoro::Task<Recorded> record(QString key, QString scoreText)
{
    Recorded recorded;
    recorded.score = co_await saveSharedPref(key, scoreText);
    if (!recorded.score)
        co_return recorded;
    // Obtained after the wait, as each access routine does: the store of the run is read anew.
    PreferenceStore* const store = co_await getPreferenceStore();
    if (!store)
        co_return recorded;
    QStringList attempts = co_await getStudentlList();
    attempts.append(key); // even when the key is listed already: each finished test counts
    if (store->unreadableKeys().contains(listKey())) {
        const QString kept = keptKey(*store);
        recorded.list = co_await store->setListKeepingOld(listKey(), attempts, kept);
    } else
        recorded.list = co_await saveStudentlList(attempts);
    co_return recorded;
}

QCoro::Task<Unreadable> unreadable()
{
    Unreadable result;
    PreferenceStore* const store = co_await getPreferenceStore();
    if (!store)
        co_return result;
    const QString prefix = QString::fromUtf16(keptListPrefix);
    for (const QString& key : store->unreadableKeys())
        if (key == listKey() || key.startsWith(prefix))
            result.keys.append(key);
    result.keys.sort();
    result.filePath = store->filePath();
    co_return result;
}

QString unreadableMessage(const Unreadable& unreadable)
{
    if (unreadable.keys.isEmpty())
        return {};
    QStringList quoted;
    for (const QString& key : unreadable.keys)
        quoted.append(u'"' + key + u'"');
    QString keys = quoted.constLast();
    if (quoted.size() > 1)
        keys = quoted.first(quoted.size() - 1).join(u", "_s) + u" and "_s + keys;
    return u"Earlier attempts could not be read and are not listed. They are kept unchanged in %1 under the %2 %3."_s
        .arg(QDir::toNativeSeparators(unreadable.filePath), quoted.size() == 1 ? u"key"_s : u"keys"_s, keys);
}

} // namespace AttemptLog
