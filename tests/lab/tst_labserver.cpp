// SPDX-License-Identifier: GPL-3.0-or-later
// The lab server's rules, checked against the test cluster (tests/lab/test-server.sh): what the
// lab machines' role and the teachers' role may and may not do, and that repeated hand-ins of one
// record leave one row.
#include "LabTestServer.h"
#include "lab/PgConnection.h"

#include <libpq-fe.h>

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <optional>

#ifdef Q_OS_WIN
#include <shlobj.h>
#include <windows.h>
#endif

using namespace Qt::StringLiterals;

namespace {

#ifdef Q_OS_WIN
// One of the account's registry values, put back as it was (or removed, if it was not there) when
// this goes.
class KeptRegistryValue final {
public:
    // Opens the value's key under HKEY_CURRENT_USER with rights to read and write it; when the key
    // cannot be opened, m_key stays null and both set() and the destructor do nothing.
    KeptRegistryValue(const wchar_t* keyPath, const wchar_t* name) : m_name(name)
    {
        if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &m_key) != ERROR_SUCCESS) {
            m_key = nullptr;
            return;
        }
        // The first query passes no buffer, so it only learns the value's type and size in bytes;
        // m_existed is true only when the value is there.
        DWORD size = 0;
        m_existed = RegQueryValueExW(m_key, name, nullptr, &m_type, nullptr, &size) == ERROR_SUCCESS;
        m_data.resize(size);
        // The second query reads the bytes into the buffer sized by the first; if it fails, the
        // value counts as absent and the destructor deletes it rather than rewriting it.
        if (m_existed)
            m_existed = RegQueryValueExW(m_key, name, nullptr, &m_type, reinterpret_cast<BYTE*>(m_data.data()),
                                         &size) == ERROR_SUCCESS;
        // Trims the buffer to the size the read reported, so the destructor writes back exactly
        // the bytes it read.
        m_data.resize(size);
    }
    // Puts the value back with its saved type and bytes, or deletes it when it was absent at
    // construction, then closes the key handle this object opened.
    ~KeptRegistryValue()
    {
        if (!m_key)
            return;
        if (m_existed)
            RegSetValueExW(m_key, m_name, 0, m_type, reinterpret_cast<const BYTE*>(m_data.constData()),
                           DWORD(m_data.size()));
        else
            RegDeleteValueW(m_key, m_name);
        RegCloseKey(m_key);
    }
    // Each object owns one open key handle and restores its value once, so a copy would close and
    // restore twice.
    Q_DISABLE_COPY_MOVE(KeptRegistryValue)

    bool set(DWORD type, const QString& text)
    {
        // Writes the text as UTF-16 with its closing null, hence size() + 1 characters of
        // sizeof(wchar_t) each, which is two bytes on Windows and matches QString's storage;
        // "C:\x" becomes 5 characters, 10 bytes.
        return m_key && RegSetValueExW(m_key, m_name, 0, type, reinterpret_cast<const BYTE*>(text.utf16()),
                                       DWORD((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the shown callers pass wide
    // string literals.
    const wchar_t* m_name;
    HKEY m_key = nullptr;
    bool m_existed = false;
    DWORD m_type = REG_NONE;
    QByteArray m_data;
};

// The account's Application Data folder (%APPDATA%), pointed elsewhere while this lives, as
// folder redirection points it, and back after it. Windows keeps the folder's last path in
// "Shell Folders" too, which lookups rewrite: that one is put back as well.
class RedirectedAppData final {
public:
    // Writes the new folder into "User Shell Folders" as REG_EXPAND_SZ; isSet() reports whether
    // that write succeeded. The "Shell Folders" member is never written here: it only records the
    // old path so it is put back.
    explicit RedirectedAppData(const QString& folder)
    {
        m_set = m_folder.set(REG_EXPAND_SZ, QDir::toNativeSeparators(folder));
    }
    Q_DISABLE_COPY_MOVE(RedirectedAppData)
    bool isSet() const { return m_set; }

private:
    // Members are destroyed in reverse order: m_folder restores the redirection first, then
    // m_lastPath undoes whatever lookups wrote to "Shell Folders" meanwhile. Declared first,
    // m_lastPath also reads its value before m_folder changes anything.
    KeptRegistryValue m_lastPath{L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", L"AppData"};
    KeptRegistryValue m_folder{L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
                               L"AppData"};
    bool m_set = false;
};

// %APPDATA% as libpq asks for it: in the ANSI code page. Empty when Windows cannot give it.
QString appDataForLibpq()
{
    // SHGetFolderPathA fills an ANSI buffer of MAX_PATH characters, so the path is decoded with
    // the local 8-bit codec and given forward slashes to compare with Qt paths.
    char path[MAX_PATH] = {};
    if (SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, path) != S_OK)
        return {};
    return QDir::fromNativeSeparators(QString::fromLocal8Bit(path));
}
#endif

// Logs why the connection failed and returns null, so callers can check the result with QVERIFY
// without losing the reason.
std::unique_ptr<PgConnection> connectAs(const QString& service)
{
    QString error;
    auto connection = PgConnection::open(u"service="_s + service, &error);
    if (!connection)
        qWarning("cannot connect as %s: %s", qPrintable(service), qPrintable(error));
    return connection;
}

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A record as a lab machine hands it in; score < 0: the started version.
QJsonObject record(const QString& id, int score, const QString& studentKey = u"7-ann-6th-maths"_s)
{
    // Every field but the result is fixed; answers has three entries to match question_count 3,
    // which is why a score of 4 is out of range in scoreOutsideTheQuestions_isRefused.
    QJsonObject object{{u"id"_s, id},
                       {u"roll_number"_s, u"7"_s},
                       {u"name"_s, u"ann"_s},
                       {u"name_typed"_s, u"Ann"_s},
                       {u"class"_s, u"6th"_s},
                       {u"subject"_s, u"maths"_s},
                       {u"student_key"_s, studentKey},
                       {u"question_set"_s, u"ab12"_s},
                       {u"started_at"_s, u"2026-03-02T09:00:00.125Z"_s},
                       {u"question_count"_s, 3},
                       {u"answers"_s, QJsonArray{0, QJsonValue::Null, 2}},
                       {u"host"_s, u"lab-pc-01"_s},
                       {u"account"_s, u"student"_s},
                       {u"carried_over"_s, false}};
    // Only a score of zero or more adds submitted_at and score; without both the server sees the
    // started version.
    if (score >= 0) {
        object[u"submitted_at"_s] = u"2026-03-02T09:05:00.500Z"_s;
        object[u"score"_s] = score;
    }
    return object;
}

// Compact JSON is sent both as a jsonb parameter and, in the teachers' data rows, spliced into SQL
// text inside single quotes.
QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// True only when the server ran hand_in_attempt without error, so a refused hand-in reads as
// false.
bool handIn(PgConnection& connection, const QJsonObject& object)
{
    return connection.exec("SELECT tallyfern.hand_in_attempt($1::jsonb)", {json(object)}).ok();
}

// One hand-in of a sequence: which machine, which version.
struct HandIn {
    // Any name other than "lab1" is handed in over a second connection to lab2.
    QString service;
    int score; // < 0: the started version
};

} // namespace

// Lets QList<HandIn> serve as a QTest data column.
Q_DECLARE_METATYPE(QList<HandIn>)

class TestLabServer : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PgConnection> m_lab;
    std::unique_ptr<PgConnection> m_teacher;
    // Handed in once in initTestCase as submitted with score 2; every refusal test then expects
    // its row still to read "1 2 lab1 t".
    QString m_knownId; // a submitted record that every refused statement must leave as it is

    // Aggregates over the rows with the id: count, highest score, machine and whether every row is
    // submitted. A missing id gives "0   " (count 0, three nulls as empty text); a started record
    // gives "1  lab1 f", its score empty.
    QString rowOf(const QString& id)
    {
        const PgResult rows = m_teacher->exec(
            "SELECT count(*), max(score), max(machine), bool_and(submitted_at IS NOT NULL) FROM tallyfern.attempts "
            "WHERE id = $1",
            {id.toUtf8()});
        return rows.ok() ? u"%1 %2 %3 %4"_s.arg(rows.text(0, 0), rows.text(0, 1), rows.text(0, 2), rows.text(0, 3))
                         : rows.error();
    }

private Q_SLOTS:
    void initTestCase()
    {
        LabTestServer::use();
        // Both connections are opened once and shared by every test function; the machine column
        // then records lab1 as the role that handed a record in.
        m_lab = connectAs(u"lab1"_s);
        m_teacher = connectAs(u"teacher"_s);
        QVERIFY(m_lab && m_teacher);
        m_knownId = newId();
        QVERIFY(handIn(*m_lab, record(m_knownId, 2)));
        QCOMPARE(rowOf(m_knownId), u"1 2 lab1 t"_s);
    }

    // What the account can put in libpq's way (a service file of its own, or PG* variables) never
    // takes a lab connection elsewhere: first libpq itself is shown to follow it, then the lab's
    // connection to the same service still reaches the test server.
    void userFilesAndVariables_areIgnored_data()
    {
        QTest::addColumn<bool>("inAccountFolder");     // the other service file lies in libpq's folder of the account
        QTest::addColumn<QByteArrayList>("variables"); // NAME=value, %1 the other file's folder; NAME= unsets
        // Each row points libpq at the other service file by a variable, or demands a read-only
        // session, so a plain libpq connection to lab1 is expected to fail.
        QTest::newRow("PGSERVICEFILE") << false << QByteArrayList{"PGSERVICEFILE=%1/pg_service.conf"};
        QTest::newRow("PGSYSCONFDIR") << false << QByteArrayList{"PGSYSCONFDIR=%1"};
        QTest::newRow("PGTARGETSESSIONATTRS") << false << QByteArrayList{"PGTARGETSESSIONATTRS=read-only"};
#ifdef Q_OS_WIN
        // Unsetting PGSERVICEFILE makes libpq look for the account's own .pg_service.conf under
        // %APPDATA%\postgresql.
        QTest::newRow("%APPDATA%\\postgresql\\.pg_service.conf") << true << QByteArrayList{"PGSERVICEFILE="};
#endif
    }

    void userFilesAndVariables_areIgnored()
    {
        QFETCH(bool, inAccountFolder);
        QFETCH(QByteArrayList, variables);
        // Calls libpq directly, outside PgConnection; the timeout bounds a failing attempt, and
        // PQfinish frees the connection whether or not it succeeded.
        const auto libpqReaches = [] {
            PGconn* raw = PQconnectdb("service=lab1 connect_timeout=10");
            const bool reached = PQstatus(raw) == CONNECTION_OK;
            PQfinish(raw);
            return reached;
        };
        // Both the lab's connection and plain libpq must reach the server before anything changes,
        // so the later failure can only come from the file or variable.
        QVERIFY(connectAs(u"lab1"_s));
        QVERIFY2(libpqReaches(), "libpq itself does not reach the test server's service lab1");

        QTemporaryDir other;
        QString folder = other.path();
#ifdef Q_OS_WIN
        // libpq asks Windows for %APPDATA% in the ANSI code page, which the test account's profile
        // folder is named beyond ("Zoë Łukasiewicz"): for the while, the account's folder is one
        // named within it, in the test server's folder (the lab tests run on Linux and in a Wine
        // prefix made for the run).
        std::optional<QTemporaryDir> appData;
        std::optional<RedirectedAppData> redirected;
        if (inAccountFolder) {
            const QString labState = QDir::fromNativeSeparators(qEnvironmentVariable("TALLYFERN_LAB_STATE"));
            QVERIFY2(!labState.isEmpty(), "TALLYFERN_LAB_STATE names no folder of the test server");
            appData.emplace(labState + u"/appdata-XXXXXX"_s);
            QVERIFY(appData->isValid());
            const QString appDataPath = appData->path();
            // A path that does not survive the local 8-bit round trip could not be handed to libpq
            // unchanged.
            QVERIFY2(QString::fromLocal8Bit(appDataPath.toLocal8Bit()) == appDataPath,
                     "the test server's folder is named beyond the ANSI code page");
            redirected.emplace(appDataPath);
            QVERIFY2(redirected->isSet(), "the account's Application Data folder cannot be set");
            // Confirms that libpq's own lookup of %APPDATA% now yields the redirected folder.
            QCOMPARE(appDataForLibpq(), appDataPath);
            folder = appDataPath + u"/postgresql"_s;
        }
#endif
        const QString file = folder + (inAccountFolder ? u"/.pg_service.conf"_s : u"/pg_service.conf"_s);
        QVERIFY(QDir().mkpath(folder));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        const auto removeFile = qScopeGuard([&out] { out.remove(); });
        // The other file's lab1 points at port 1 on the loopback address, a target the check below
        // requires libpq to fail on.
        out.write("[lab1]\nhost=127.0.0.1\nport=1\ndbname=tallyfern\nuser=lab1\nsslmode=disable\n");
        out.close();
        // Splits each entry at its first '=' and puts the folder, in native separators, in place
        // of "%1": "PGSYSCONFDIR=%1" sets PGSYSCONFDIR to the temporary folder, while
        // "PGSERVICEFILE=" unsets the variable.
        for (const QByteArray& variable : std::as_const(variables)) {
            const qsizetype equals = variable.indexOf('=');
            const QByteArray name = variable.left(equals);
            QByteArray value = variable.mid(equals + 1);
            value.replace("%1", QDir::toNativeSeparators(folder).toLocal8Bit());
            if (value.isEmpty())
                qunsetenv(name.constData());
            else
                qputenv(name.constData(), value);
        }
        // Plain libpq now failing shows that this row's file or variable does redirect it.
        QVERIFY2(!libpqReaches(), "libpq itself did not follow the account's file or variable");

        QString error;
        // The lab's own open of the same service still reaches the test server as lab1.
        const std::unique_ptr<PgConnection> lab = PgConnection::open(u"service=lab1"_s, &error);
        QVERIFY2(lab, qPrintable(error));
        QCOMPARE(lab->user(), u"lab1"_s);
#ifdef Q_OS_WIN
        QVERIFY(lab->usesTls());
#endif
        // In the PGTARGETSESSIONATTRS row the variable was set above, so this holds only if
        // opening the lab connection cleared it from the process environment.
        QVERIFY(qEnvironmentVariableIsEmpty("PGTARGETSESSIONATTRS"));
    }

    void labRole_isRefused_data()
    {
        QTest::addColumn<QByteArray>("sql");
        // The known record's id is spliced into the UPDATE and DELETE texts so that those rows aim
        // at a real row.
        const QByteArray id = m_knownId.toUtf8();
        QTest::newRow("read attempts") << QByteArray("SELECT count(*) FROM tallyfern.attempts");
        QTest::newRow("change a score") << "UPDATE tallyfern.attempts SET score = 3 WHERE id = '" + id + "'";
        QTest::newRow("delete a record") << "DELETE FROM tallyfern.attempts WHERE id = '" + id + "'";
        QTest::newRow("empty the table") << QByteArray("TRUNCATE tallyfern.attempts");
        QTest::newRow("import a question set") << QByteArray("SELECT tallyfern.import_question_set('q', 'history')");
        QTest::newRow("write a record itself")
            << QByteArray("INSERT INTO tallyfern.attempts (id, roll_number, name, name_typed, class, subject, "
                          "student_key, question_set, question_count, answers, host, account) VALUES "
                          "(gen_random_uuid(), '1', 'a', 'a', 'c', 's', 'k', '', 0, '[]', 'h', 'a')");
        QTest::newRow("read the question sets' table") << QByteArray("SELECT * FROM tallyfern.question_sets");
        QTest::newRow("read the machines") << QByteArray("SELECT * FROM tallyfern.machines");
        QTest::newRow("change a setting") << QByteArray("INSERT INTO tallyfern.settings VALUES ('a', 'b')");
        QTest::newRow("make a table") << QByteArray("CREATE TABLE public.mine (a int)");
        QTest::newRow("make a temporary table") << QByteArray("CREATE TEMPORARY TABLE mine (a int)");
        QTest::newRow("make a function in the schema")
            << QByteArray("CREATE FUNCTION tallyfern.mine() RETURNS int LANGUAGE sql AS 'SELECT 1'");
    }

    void labRole_isRefused()
    {
        QFETCH(QByteArray, sql);
        const PgResult result = m_lab->exec(sql.constData());
        QVERIFY2(!result.ok(), "the lab role was allowed it");
        QCOMPARE(result.sqlState(), QByteArray("42501")); // insufficient_privilege
        // Each refusal must also leave the known record exactly as handed in.
        QCOMPARE(rowOf(m_knownId), u"1 2 lab1 t"_s);
    }

    void teacherRole_changesNoRecord_data()
    {
        QTest::addColumn<QByteArray>("sql");
        const QByteArray id = m_knownId.toUtf8();
        QTest::newRow("change a score") << "UPDATE tallyfern.attempts SET score = 3 WHERE id = '" + id + "'";
        QTest::newRow("delete a record") << "DELETE FROM tallyfern.attempts WHERE id = '" + id + "'";
        QTest::newRow("empty the table") << QByteArray("TRUNCATE tallyfern.attempts");
        // Even a well-formed record handed in through the teachers' role must be refused as
        // lacking the privilege.
        QTest::newRow("hand in as a lab machine")
            << "SELECT tallyfern.hand_in_attempt('" + json(record(newId(), 1)) + "'::jsonb)";
    }

    void teacherRole_changesNoRecord()
    {
        QFETCH(QByteArray, sql);
        const PgResult result = m_teacher->exec(sql.constData());
        QVERIFY2(!result.ok(), "the teachers' role was allowed it");
        QCOMPARE(result.sqlState(), QByteArray("42501"));
        QCOMPARE(rowOf(m_knownId), u"1 2 lab1 t"_s);
    }

    void repeatedHandIns_leaveOneRecord_data()
    {
        QTest::addColumn<QList<HandIn>>("handIns");
        QTest::addColumn<QString>("row"); // count, score, machine, submitted
        const QString lab1 = u"lab1"_s;
        const QString lab2 = u"lab2"_s;
        // The expected text is rowOf's: count, score, machine, submitted. A submitted record keeps
        // its first score, a later started version changes nothing, and a record started on lab1
        // stays started when lab2 sends a submitted version.
        QTest::newRow("started three times") << QList<HandIn>{{lab1, -1}, {lab1, -1}, {lab1, -1}} << u"1  lab1 f"_s;
        QTest::newRow("submitted three times") << QList<HandIn>{{lab1, 2}, {lab1, 2}, {lab1, 2}} << u"1 2 lab1 t"_s;
        QTest::newRow("started, then submitted") << QList<HandIn>{{lab1, -1}, {lab1, 3}} << u"1 3 lab1 t"_s;
        QTest::newRow("submitted, then started again") << QList<HandIn>{{lab1, 1}, {lab1, -1}} << u"1 1 lab1 t"_s;
        QTest::newRow("a second score for a submitted record")
            << QList<HandIn>{{lab1, 1}, {lab1, 3}} << u"1 1 lab1 t"_s;
        QTest::newRow("another machine completes a started record")
            << QList<HandIn>{{lab1, -1}, {lab2, 3}} << u"1  lab1 f"_s;
    }

    void repeatedHandIns_leaveOneRecord()
    {
        QFETCH(QList<HandIn>, handIns);
        QFETCH(QString, row);
        const QString id = newId();
        std::unique_ptr<PgConnection> lab2 = connectAs(u"lab2"_s);
        QVERIFY(lab2);
        // The loop variable hides the free function, hence the qualified ::handIn.
        for (const HandIn& handIn : handIns)
            QVERIFY(::handIn(handIn.service == u"lab1" ? *m_lab : *lab2, record(id, handIn.score)));
        QCOMPARE(rowOf(id), row);
    }

    // The started version counted the set the machine held when the test started; the submitted
    // one counts the questions answered, and its score is checked against those.
    void submittedVersion_bringsItsQuestionCount()
    {
        const QString id = newId();
        QJsonObject started = record(id, -1);
        // The started version claims no questions; the submitted version's count of 3 must replace
        // it for a score of 3 to be accepted.
        started[u"question_count"_s] = 0;
        QVERIFY(handIn(*m_lab, started));
        QVERIFY(handIn(*m_lab, record(id, 3)));
        QCOMPARE(rowOf(id), u"1 3 lab1 t"_s);
        QCOMPARE(
            m_teacher->exec("SELECT question_count FROM tallyfern.attempts WHERE id = $1", {id.toUtf8()}).text(0, 0),
            u"3"_s);
    }

    void oneBatch_withBothVersionsOfAnId_keepsTheSubmittedOne()
    {
        const QString id = newId();
        // One batch carries the submitted and started versions of one id plus a second record; the
        // server reports 2 rows stored, and the same batch again stores 0.
        const QByteArray batch =
            QJsonDocument(QJsonArray{record(id, 3), record(id, -1), record(newId(), 0)}).toJson(QJsonDocument::Compact);
        const PgResult stored = m_lab->exec("SELECT tallyfern.hand_in_attempts($1::jsonb)", {batch});
        QVERIFY2(stored.ok(), qPrintable(stored.error()));
        QCOMPARE(stored.text(0, 0), u"2"_s);
        QCOMPARE(rowOf(id), u"1 3 lab1 t"_s);
        QCOMPARE(m_lab->exec("SELECT tallyfern.hand_in_attempts($1::jsonb)", {batch}).text(0, 0), u"0"_s);
    }

    void startAttempt_leavesTheResultOut()
    {
        const QString id = newId();
        // The record passed in carries a score and submission time, yet only its started form is
        // stored: score empty, not submitted.
        QVERIFY(m_lab->exec("SELECT tallyfern.start_attempt($1::jsonb)", {json(record(id, 3))}).ok());
        QCOMPARE(rowOf(id), u"1  lab1 f"_s);
    }

    void scoreOutsideTheQuestions_isRefused()
    {
        const QString id = newId();
        // Score 4 exceeds the three questions, so the hand-in fails and no row is left: "0   ".
        QVERIFY(!handIn(*m_lab, record(id, 4))); // 3 questions
        QCOMPARE(rowOf(id), u"0   "_s);
    }

    void importedSet_isTheLabsCurrentSet()
    {
        // The trailing " é" makes the text no longer valid JSON and non-ASCII, and the lab still
        // gets back the exact text with the hex SHA-256 of its UTF-8 bytes.
        const QString questions = u"[[\"Two and two?\",\"3\",\"4\",\"5\",\"6\",\"4\"]] é"_s;
        const PgResult imported = m_teacher->exec("SELECT tallyfern.import_question_set($1, $2)",
                                                  {questions.toUtf8(), QByteArrayLiteral("Maths")});
        QVERIFY2(imported.ok(), qPrintable(imported.error()));
        const PgResult current = m_lab->exec("SELECT questions, subject, sha256 FROM tallyfern.current_question_set()");
        QVERIFY2(current.ok(), qPrintable(current.error()));
        QCOMPARE(current.rowCount(), 1);
        QCOMPARE(current.text(0, 0), questions);
        QCOMPARE(current.text(0, 1), u"Maths"_s);
        QCOMPARE(current.value(0, 2), QCryptographicHash::hash(questions.toUtf8(), QCryptographicHash::Sha256).toHex());
    }

    void machineReport_keepsTheLastHandIn()
    {
        std::unique_ptr<PgConnection> lab3 = connectAs(u"lab3"_s);
        QVERIFY(lab3);
        // The first report, with its last argument true, sets last_hand_in; the second, with 5
        // waiting and false, must update waiting and host but keep that time.
        QVERIFY(lab3->exec("SELECT tallyfern.report_machine('lab-pc-03', 0, true)").ok());
        const QString handedIn =
            m_teacher->exec("SELECT last_hand_in FROM tallyfern.machines WHERE machine = 'lab3'").text(0, 0);
        QVERIFY(!handedIn.isEmpty());
        QVERIFY(lab3->exec("SELECT tallyfern.report_machine('lab-pc-03', 5, false)").ok());
        const PgResult row =
            m_teacher->exec("SELECT waiting, last_hand_in, host FROM tallyfern.machines WHERE machine = 'lab3'");
        QCOMPARE(row.text(0, 0), u"5"_s);
        QCOMPARE(row.text(0, 1), handedIn);
        QCOMPARE(row.text(0, 2), u"lab-pc-03"_s);
    }

    void newAttempt_wakesAListeningTeacher()
    {
        // A separate teachers' connection listens, so m_teacher's queries never consume the
        // notification.
        std::unique_ptr<PgConnection> listener = connectAs(u"teacher"_s);
        QVERIFY(listener);
        QVERIFY(listener->exec("LISTEN tallyfern_attempts").ok());
        QVERIFY(handIn(*m_lab, record(newId(), -1)));
        // Waits at most 30000 ms for a notification on the channel the hand-in is expected to
        // raise.
        QCOMPARE(listener->waitForNotification(30000), std::optional<QString>(u"tallyfern_attempts"_s));
    }
};

// The server tests need no widgets, so no GUI application is created.
QTEST_GUILESS_MAIN(TestLabServer)
#include "tst_labserver.moc"
