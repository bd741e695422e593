// SPDX-License-Identifier: GPL-3.0-or-later
#include "questions/QuestionSetStore.h"

#include "access/shared_pref_work.h"
#include "store/PreferenceStore.h"
#include "text/JsonRows.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace QuestionSetStore {

namespace {

QCoro::Task<Written> writeBoth(QByteArray json, std::function<QString()> subjectNow)
{
    Written written;
    // The store is obtained anew after each wait, as the access routines do.
    PreferenceStore* store = co_await getPreferenceStore();
    if (!store)
        co_return written;
    written.questions = co_await store->setTextUtf8(PrefKey::ques, json);
    store = co_await getPreferenceStore();
    if (!store)
        co_return written;
    const QString subject = subjectNow().trimmed();
    written.subject = co_await store->setText(PrefKey::subject, subject);
    co_return written;
}

} // namespace

QCoro::Task<Written> store(PackedRows rows, std::function<QString()> subjectNow)
{
    Written written;
    if (!co_await getPreferenceStore())
        co_return written;
    // Encoding a large set takes a while: off the calling thread, straight to UTF-8, stored so.
    const QByteArray json =
        co_await QtConcurrent::run([](PackedRows r) { return JsonRows::encodeRowsUtf8(r); }, std::move(rows));
    co_return co_await writeBoth(json, std::move(subjectNow));
}

QCoro::Task<Written> storeJson(QByteArray json, QString subject)
{
    std::function<QString()> subjectNow = [subject] { return subject; };
    co_return co_await writeBoth(json, std::move(subjectNow));
}

QCoro::Task<> discard()
{
    PreferenceStore* const store = co_await getPreferenceStore();
    if (!store)
        co_return;
    store->remove(PrefKey::ques); // the flags are not used
    store->remove(PrefKey::subject);
}

} // namespace QuestionSetStore
