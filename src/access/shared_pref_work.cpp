// SPDX-License-Identifier: GPL-3.0-or-later
#include "access/shared_pref_work.h"

#include "access/PasswordHash.h"
#include "store/PreferenceStore.h"

#include <QCoro/QCoroFuture>
#include <QPointer>

using namespace Qt::StringLiterals;

// Each routine awaits getPreferenceStore, which yields the shared store main() set before any
// screen existed, then does one read or write on it. A missing store becomes the routine's
// default: empty text or list, -1, 0, false or nullopt. Reads take the store's current value at
// once. Writes are awaited for the commit's flag, except the theme. setAdminPassword chains a
// length check, a hash and the write under "admin", and followStoreReplacements ties a callback to
// the store's replaced signal.
QCoro::Task<PreferenceStore*> getPreferenceStore()
{
    // The store is opened and loaded by main() before the first screen exists.
    co_return PreferenceStore::shared();
}

QCoro::Task<QString> getSubject()
{
    PreferenceStore* store = co_await getPreferenceStore();
    // A missing store and an absent key both give "", so the caller cannot tell them apart.
    co_return store ? store->text(PrefKey::subject).value_or(u""_s) : u""_s;
}

QCoro::Task<std::optional<QuestionRows>> getQuestionsFromSharedPref()
{
    PreferenceStore* store = co_await getPreferenceStore();
    if (!store)
        co_return std::nullopt;
    // An absent key is an empty set, not a failure: only a present value that cannot be read or
    // decoded gives nullopt.
    if (!store->contains(PrefKey::ques))
        co_return QuestionRows{};
    // Straight from the UTF-8 the store holds a large set in: no UTF-16 copy of the whole text.
    const std::optional<QByteArray> json = store->textUtf8(PrefKey::ques);
    // The key exists but holds no text: this is a failed load, unlike an absent key.
    if (!json)
        co_return std::nullopt;
    co_return JsonRows::decodeRows(QByteArrayView(*json));
}

QCoro::Task<std::optional<QString>> getStudentMarks(QString studentKey)
{
    PreferenceStore* store = co_await getPreferenceStore();
    if (!store)
        co_return std::nullopt;
    // Unlike getSubject, only a missing store gives nullopt here, so the caller can tell "no
    // store" from "no marks yet".
    co_return store->text(studentKey).value_or(u""_s);
}

QCoro::Task<bool> saveSharedPref(QString key, QString value)
{
    PreferenceStore* store = co_await getPreferenceStore();
    if (!store)
        co_return false;
    co_return co_await store->setText(key, value);
}

QCoro::Task<bool> saveStudentlList(QStringList list)
{
    PreferenceStore* store = co_await getPreferenceStore();
    if (!store)
        co_return false;
    co_return co_await store->setList(PrefKey::studentList, list);
}

QCoro::Task<QStringList> getStudentlList()
{
    PreferenceStore* store = co_await getPreferenceStore();
    if (!store)
        co_return QStringList{};
    co_return store->list(PrefKey::studentList).value_or(QStringList{});
}

QCoro::Task<> saveTheme(qint64 value)
{
    PreferenceStore* store = co_await getPreferenceStore();
    // The write is started but not awaited, so the task ends before the commit and no failure
    // reaches the caller.
    if (store)
        store->setInteger(PrefKey::theme, value); // the flag is not used
}

QCoro::Task<qint64> setThemeFromHistory()
{
    PreferenceStore* store = co_await getPreferenceStore();
    if (!store)
        co_return -1;
    // -1 stands for "no theme chosen", both with no store and with no stored value.
    co_return store->integer(PrefKey::theme).value_or(-1);
}

QCoro::Task<bool> isPasswordCreated()
{
    PreferenceStore* store = co_await getPreferenceStore();
    co_return store && store->contains(PrefKey::admin);
}

QCoro::Task<std::optional<QString>> getAdminPassword()
{
    PreferenceStore* store = co_await getPreferenceStore();
    if (!store)
        co_return std::nullopt;
    // nullopt also when the key holds a value of another kind than text.
    co_return store->text(PrefKey::admin);
}

QCoro::Task<bool> saveAdminPassword(QString protectedForm)
{
    PreferenceStore* store = co_await getPreferenceStore();
    if (!store)
        co_return false;
    co_return co_await store->setText(PrefKey::admin, protectedForm);
}

QCoro::Task<qint64> getWrongPasswordCount()
{
    PreferenceStore* store = co_await getPreferenceStore();
    if (!store)
        co_return 0;
    // With no store or no stored count, there are no wrong guesses so far.
    co_return store->integer(PrefKey::wrongPasswords).value_or(0);
}

QCoro::Task<bool> saveWrongPasswordCount(qint64 count)
{
    PreferenceStore* store = co_await getPreferenceStore();
    if (!store)
        co_return false;
    co_return co_await store->setInteger(PrefKey::wrongPasswords, count);
}

QCoro::Task<bool> setAdminPassword(QString password)
{
    // Checked before hashing, so a password that is too short costs no Argon2id run.
    if (!PasswordHash::isLongEnough(password))
        co_return false;
    const QString protectedForm = co_await PasswordHash::hashAsync(std::move(password));
    // An empty form means hashing failed: nothing is written, and the earlier stored form stays.
    if (protectedForm.isEmpty())
        co_return false;
    co_return co_await saveAdminPassword(protectedForm);
}

QCoro::Task<bool> followStoreReplacements(QObject* receiver, std::function<void()> then)
{
    // The receiver may be destroyed while the store is awaited. The QPointer then reads null, and
    // no connection is made to a dead object.
    QPointer<QObject> guard(receiver);
    PreferenceStore* store = co_await getPreferenceStore();
    if (!store || !guard)
        co_return false;
    // With the guard as context, Qt drops the connection when the receiver is destroyed and calls
    // `then` on the receiver's thread.
    QObject::connect(store, &PreferenceStore::replaced, guard, std::move(then));
    co_return true;
}
