// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The access routines through which the screens reach the preference store.
// Each first obtains the store, then performs its one operation. An absent key, or a value of
// another kind than the routine reads, yields the routine's default; writes yield the commit's flag.

#include "text/JsonRows.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class PreferenceStore;
class QObject;

// The stored keys, ready to pass to the store.
namespace PrefKey {
inline const QString theme = QStringLiteral("theme");
inline const QString admin = QStringLiteral("admin");
inline const QString subject = QStringLiteral("subject");
inline const QString ques = QStringLiteral("ques");
inline const QString studentList = QStringLiteral("studentList");
inline const QString wrongPasswords = QStringLiteral("wrongPasswords");
} // namespace PrefKey

// The store of this run, or nullptr when none could be obtained.
QCoro::Task<PreferenceStore*> getPreferenceStore();

// The text under "subject", or "" when absent.
QCoro::Task<QString> getSubject();

// The stored question list decoded. An empty list when "ques" is absent; nullopt when the stored
// text is not a JSON array of arrays of strings (a failed load for the caller).
QCoro::Task<std::optional<QuestionRows>> getQuestionsFromSharedPref();

// The text under a student key, or "" when absent; nullopt only when the store cannot be obtained.
QCoro::Task<std::optional<QString>> getStudentMarks(QString key);

// Writes the text and yields the commit's flag.
QCoro::Task<bool> saveSharedPref(QString key, QString value);

// Writes the attempt list under "studentList" and yields the commit's flag.
QCoro::Task<bool> saveStudentlList(QStringList list);

// A copy of the attempt list, or an empty list when absent.
QCoro::Task<QStringList> getStudentlList();

// Starts writing the theme value under "theme"; completes without waiting for the commit.
QCoro::Task<> saveTheme(qint64 value);

// The integer under "theme", or -1 when absent.
QCoro::Task<qint64> setThemeFromHistory();

// true when "admin" holds a value (any text, the empty one included).
QCoro::Task<bool> isPasswordCreated();

// The protected password under "admin", or nullopt when absent (or no store).
QCoro::Task<std::optional<QString>> getAdminPassword();

// Writes a protected password (PasswordHash::hash) under "admin"; yields the commit's flag.
QCoro::Task<bool> saveAdminPassword(QString protectedForm);

// The wrong passwords given in a row at the prompt (see AdminLogin), 0 when absent.
QCoro::Task<qint64> getWrongPasswordCount();
// Writes that count and yields the commit's flag.
QCoro::Task<bool> saveWrongPasswordCount(qint64 count);

// Protects `password` (Argon2id with a fresh salt, off the UI thread) and writes it under "admin".
// Yields false when the password is shorter than PasswordHash::minimumLength, or the hash or the
// write fails.
QCoro::Task<bool> setAdminPassword(QString password);

// Calls `then` on `receiver`'s thread each time a restore replaces every entry of the store, for as
// long as `receiver` lives. Yields false when there is no store.
QCoro::Task<bool> followStoreReplacements(QObject* receiver, std::function<void()> then);
