// SPDX-License-Identifier: GPL-3.0-or-later
#include "lab/LabQuestionSet.h"

#include "access/shared_pref_work.h"
#include "lab/PgConnection.h"
#include "lab/TeacherConnection.h"
#include "questions/QuestionSetStore.h"
#include "store/PreferenceStore.h"
#include "text/JsonRows.h"

#include <QCoro/QCoroFuture>
#include <QCryptographicHash>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The result that fetchNow hands back from its worker thread; outcome starts as Failed, so every
// early return without a set reports failure, with reason filled when one is known.
struct Fetched {
    enum class Outcome { Failed, NoSet, Unchanged, New } outcome = Outcome::Failed;
    QByteArray questions; // New: the server's set, checked to decode as question rows
    QString subject;
    QString reason;
};

// Runs on a worker thread with a connection of its own, opened and closed per fetch, so it shares
// no state with the GUI thread.
Fetched fetchNow(const QString& conninfo, const QByteArray& stored)
{
    Fetched fetched;
    std::unique_ptr<PgConnection> connection = PgConnection::open(conninfo, &fetched.reason);
    if (!connection)
        return fetched;
    // The set travels only when it differs from the copy held here.
    const QByteArray storedHash = QCryptographicHash::hash(stored, QCryptographicHash::Sha256).toHex();
    // The server leaves questions NULL when its sha256 equals the hex SHA-256 of the stored bytes,
    // so an unchanged set costs only the subject.
    const PgResult current = connection->exec("SELECT subject, CASE WHEN sha256 = $1 THEN NULL ELSE questions END "
                                              "FROM tallyfern.current_question_set()",
                                              {storedHash});
    if (!current.ok()) {
        fetched.reason = current.error();
        return fetched;
    }
    // No row means the server holds no current set; the stored copy is kept.
    if (current.rowCount() == 0) {
        fetched.outcome = Fetched::Outcome::NoSet;
        return fetched;
    }
    fetched.subject = current.text(0, 0);
    fetched.questions = current.value(0, 1);
    // A NULL column, as the query above gives it, marks the set as the one already stored, yet its
    // subject may still differ.
    if (fetched.questions.isNull()) {
        fetched.outcome = Fetched::Outcome::Unchanged;
        return fetched;
    }
    // A set the quiz could not read is not stored over one it can.
    if (!JsonRows::decodeRows(fetched.questions)) {
        fetched.reason = u"the server's question set cannot be read"_s;
        fetched.questions.clear();
        return fetched;
    }
    fetched.outcome = Fetched::Outcome::New;
    return fetched;
}

SharedQuestionSet::Published importNow(const std::shared_ptr<TeacherConnection>& teacher, const QByteArray& questions,
                                       const QString& subject)
{
    if (!teacher)
        return {false, u"the teacher is not logged in on the server"_s};
    // Sent again after a dropped connection: harmless, the newest stored is the current one.
    PgResult result;
    // The lambda's bool tells run whether the statement succeeded; result is read after run
    // returns.
    teacher->run([&](PgConnection& connection) {
        result = connection.exec("SELECT tallyfern.import_question_set($1, $2)", {questions, subject.toUtf8()});
        return result.ok();
    });
    if (!result.ok())
        return {false, result.error()};
    return {true, {}};
}

} // namespace

LabQuestionSet::LabQuestionSet(const QString& conninfo, QObject* parent) : QObject(parent), m_conninfo(conninfo)
{
    // The timer fires refresh every checkIntervalMs from construction on.
    m_timer.setInterval(checkIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &LabQuestionSet::refresh);
    m_timer.start();
}

LabQuestionSet::~LabQuestionSet() = default;

void LabQuestionSet::refresh()
{
    // While a fetch runs, another request only sets the flag, so one fetch runs at a time and any
    // number of requests collapse into one follow-up.
    if (m_fetching)
        m_fetchAgain = true;
    else
        fetch(); // not waited for
}

QCoro::Task<SharedQuestionSet::Published> LabQuestionSet::publish(QByteArray questions, QString subject)
{
    // Counted before the import starts, so a fetch already under way sees the count change.
    ++m_imports;
    co_return co_await QtConcurrent::run(importNow, m_teacher, std::move(questions), std::move(subject));
}

QCoro::Task<> LabQuestionSet::fetch()
{
    m_fetching = true;
    QPointer<LabQuestionSet> self(this);
    PreferenceStore* store = co_await getPreferenceStore();
    if (!self)
        co_return;
    // Without a store both flags clear and refreshed() is not emitted.
    if (!store) {
        m_fetching = false;
        m_fetchAgain = false;
        co_return;
    }
    const QByteArray stored = store->textUtf8(PrefKey::ques).value_or(QByteArray());
    const QString storedSubject = store->text(PrefKey::subject).value_or(QString());
    const quint64 importsBefore = m_imports;
    const Fetched fetched = co_await QtConcurrent::run(fetchNow, m_conninfo, stored);
    if (!self)
        co_return;
    bool replace = false;
    // Example: a fetch begins with m_imports at 2, a publish meanwhile makes it 3; what the fetch
    // read may predate that import, so nothing is stored.
    if (m_imports == importsBefore) {
        // Unchanged with another subject rewrites the stored questions under the server's subject.
        replace = fetched.outcome == Fetched::Outcome::New ||
                  (fetched.outcome == Fetched::Outcome::Unchanged && fetched.subject != storedSubject);
    }
    bool replaced = false;
    if (replace) {
        const QByteArray json = fetched.outcome == Fetched::Outcome::New ? fetched.questions : stored;
        const QuestionSetStore::Written written = co_await QuestionSetStore::storeJson(json, fetched.subject);
        if (!self)
            co_return;
        replaced = written.ok();
    }
    // Cleared before the signal, so a slot that calls refresh() starts a fetch at once instead of
    // only setting the flag.
    m_fetching = false;
    Q_EMIT refreshed(replaced);
    if (std::exchange(m_fetchAgain, false))
        refresh();
}
