// SPDX-License-Identifier: GPL-3.0-or-later
#include "lab/ServerCheck.h"
#include "lab/EarlierQueue.h"
#include "lab/LabSetting.h"
#include "lab/PgConnection.h"
#include "store/Outbox.h"
#include "store/PreferenceStore.h"
#include "store/SqliteConnection.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace Qt::StringLiterals;

namespace ServerCheck {

namespace {

// A console gets the line as UTF-16, which it shows whatever its code page; a pipe or a file gets
// UTF-8. Neither goes through the ANSI code page, which cannot hold every profile folder's name
// ("Zoë Łukasiewicz").
void print(const QString& line)
{
    const QString text = line + u'\n';
#ifdef Q_OS_WIN
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (out != nullptr && out != INVALID_HANDLE_VALUE && GetConsoleMode(out, &mode)) {
        std::fflush(stdout);
        DWORD written = 0;
        WriteConsoleW(out, reinterpret_cast<const wchar_t*>(text.utf16()), DWORD(text.size()), &written, nullptr);
        return;
    }
#endif
    std::fputs(text.toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// How many records wait to be handed in: in the store's outbox, and in the file an earlier
// version kept them in until the program's next start moves them. Read without making a file.
int waitingRecords(const QString& storePath)
{
    const int earlier = EarlierQueue::waiting(storePath);
    if (earlier < 0)
        return -1;
    if (!QFile::exists(storePath))
        return earlier;
    SqliteConnection store;
    if (!store.open(storePath, SqliteConnection::Mode::ReadOnly))
        return -1;
    SqliteStatement outbox(store, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'outbox'");
    if (!outbox.step())
        return earlier; // a store of an older layout, upgraded at the program's next start
    const int marked = Outbox::count(store);
    return marked < 0 ? -1 : earlier + marked;
}

} // namespace

int run()
{
    QCoreApplication::setApplicationName(u"Tallyfern"_s); // the data folder the program itself uses
    const QString storePath = PreferenceStore::defaultFilePath();
    const LabSetting setting = LabSetting::read();
    if (!setting.isSet()) {
        print(u"Store: this computer's file %1 (no lab server is set)"_s.arg(storePath));
        return 0;
    }
    print(u"Store: the lab server %1, through this computer's file %2"_s.arg(setting.connection, storePath));
    if (!setting.teacher.isEmpty())
        print(u"Teacher: %1"_s.arg(setting.teacher));
    const int waiting = waitingRecords(storePath);
    print(waiting < 0 ? u"Waiting: the waiting records cannot be read"_s
                      : u"Waiting: %1 record(s) to hand in"_s.arg(waiting));
    QString error;
    const std::unique_ptr<PgConnection> server = PgConnection::open(setting.connection, &error);
    if (!server) {
        print(u"Server: does not answer: %1"_s.arg(error.simplified()));
        return 1;
    }
    const PgResult set = server->exec("SELECT subject, imported_at FROM tallyfern.current_question_set()");
    print(u"Server: answers, as %1, %2"_s.arg(server->user(), server->usesTls() ? u"over TLS"_s : u"without TLS"_s));
    if (!set.ok())
        print(u"Question set: cannot be read: %1"_s.arg(set.error().simplified()));
    else if (set.rowCount() == 0)
        print(u"Question set: none imported yet"_s);
    else
        print(u"Question set: %1, imported %2"_s.arg(set.text(0, 0), set.text(0, 1)));
    return 0;
}

} // namespace ServerCheck
