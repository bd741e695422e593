// SPDX-License-Identifier: GPL-3.0-or-later
// The lab setting on Windows: Group Policy's key, HKLM\Software\Policies\Tallyfern\Tallyfern, before
// the machine's, HKLM\Software\Tallyfern\Tallyfern; the user's own HKCU\Software\Tallyfern\Tallyfern
// never. Each case writes the hives with reg.exe (a writer that is not Qt's: under Wine, Wine's
// registry), reads the setting, and removes what it wrote; a machine that already holds a setting
// is left alone.
#include "lab/LabSetting.h"

#include <libpq-fe.h>

#include <QProcess>
#include <QTest>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Each key is the Server subkey of its hive's path; connection and teacher are values under it.
const QString policyKey = u"HKLM\\Software\\Policies\\Tallyfern\\Tallyfern\\Server"_s;
const QString machineKey = u"HKLM\\Software\\Tallyfern\\Tallyfern\\Server"_s;
const QString userKey = u"HKCU\\Software\\Tallyfern\\Tallyfern\\Server"_s;

// reg.exe's exit status, or -1 when it did not run.
int reg(const QStringList& arguments)
{
    QProcess process;
    process.start(u"reg"_s, arguments);
    // A failure to start, a timeout after 60 s or a crash all give -1, kept apart from reg's own
    // non-zero exit codes.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

bool keyExists(const QString& key)
{
    // The key counts as existing when reg query exits with status 0.
    return reg({u"query"_s, key}) == 0;
}

bool write(const QString& key, const QString& name, const QString& value)
{
    // An empty value writes nothing and counts as success, so QString() in a data row leaves that
    // value absent instead of storing an empty REG_SZ; /f overwrites without a prompt.
    return value.isEmpty() || reg({u"add"_s, key, u"/v"_s, name, u"/t"_s, u"REG_SZ"_s, u"/d"_s, value, u"/f"_s}) == 0;
}

} // namespace

class TestLabSetting : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
#ifndef Q_OS_WIN
        // A skip in initTestCase skips every test, so m_owner stays false and cleanup removes
        // nothing.
        QSKIP("the registry and its policy key are Windows'");
#endif
        // If any one of the three keys is already there, the case is skipped before anything is
        // written, so a real lab setting is never overwritten or deleted.
        for (const QString& key : {policyKey, machineKey, userKey})
            if (keyExists(key))
                QSKIP(qPrintable(key + u" is there already: this machine's lab setting is left as it is"_s));
        m_owner = true;
    }

    // Runs after each data row, so every row starts with none of the keys. Only keys found by
    // query are deleted, and each deletion must exit with 0.
    void cleanup()
    {
        if (!m_owner)
            return;
        for (const QString& key : {policyKey, machineKey, userKey}) {
            if (keyExists(key))
                QCOMPARE(reg({u"delete"_s, key, u"/f"_s}), 0);
        }
    }

    void read_takesThePolicyFirstAndNeverTheUser_data()
    {
        QTest::addColumn<QStringList>("policy"); // connection, teacher
        QTest::addColumn<QStringList>("machine");
        QTest::addColumn<QStringList>("user");
        QTest::addColumn<QStringList>("expected");
        const QStringList none{QString(), QString()};
        const QStringList policy{u"service=lab-policy"_s, u"ms_policy"_s};
        const QStringList machine{u"host=lab.school.example dbname=tallyfern"_s, u"ms_machine"_s};
        const QStringList user{u"host=elsewhere.example"_s, u"a_student"_s};
        QTest::newRow("nothing set") << none << none << none << none;
        QTest::newRow("the machine's") << none << machine << none << machine;
        QTest::newRow("the policy's alone") << policy << none << none << policy;
        QTest::newRow("the policy's over the machine's") << policy << machine << none << policy;
        // The policy key holds only a teacher. The expected pair is the machine's, teacher
        // included, so the policy's teacher does not mix with the machine's connection.
        QTest::newRow("a policy without a server leaves the machine's")
            << QStringList{QString(), u"ms_policy"_s} << machine << none << machine;
        QTest::newRow("the user's alone is never read") << none << none << user << none;
        QTest::newRow("the user's never overrides the machine's") << none << machine << user << machine;
        QTest::newRow("the user's never overrides the policy's") << policy << machine << user << policy;
    }
    void read_takesThePolicyFirstAndNeverTheUser()
    {
        QFETCH(QStringList, policy);
        QFETCH(QStringList, machine);
        QFETCH(QStringList, user);
        QFETCH(QStringList, expected);
        // All three hives are written before the single read; the user hive is written too, so
        // that ignoring it is tested.
        const std::pair<QString, QStringList> hives[]{{policyKey, policy}, {machineKey, machine}, {userKey, user}};
        for (const auto& [key, values] : hives) {
            QVERIFY2(write(key, u"connection"_s, values.at(0)), qPrintable(key));
            QVERIFY2(write(key, u"teacher"_s, values.at(1)), qPrintable(key));
        }
        const LabSetting setting = LabSetting::read();
        QCOMPARE(setting.connection, expected.at(0));
        QCOMPARE(setting.teacher, expected.at(1));
        // isSet follows the connection alone: a teacher without a connection is not a setting.
        QCOMPARE(setting.isSet(), !expected.at(0).isEmpty());
    }

    // Paths as IT writes them in the registry reach libpq as the same paths.
    void read_takesWindowsPathsAsWritten_data()
    {
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("sslrootcert"); // as libpq reads it from the setting
        QTest::newRow("a path") << uR"(host=lab.school.example sslrootcert=C:\ProgramData\School\ca.crt)"_s
                                << uR"(C:\ProgramData\School\ca.crt)"_s;
        QTest::newRow("a quoted path with a space")
            << uR"(sslrootcert='C:\Program Files\School\ca.crt' host=lab.school.example)"_s
            << uR"(C:\Program Files\School\ca.crt)"_s;
        QTest::newRow("a share") << uR"(host=lab.school.example sslrootcert=\\files\certs\ca.crt)"_s
                                 << uR"(\\files\certs\ca.crt)"_s;
        QTest::newRow("a path with /") << u"host=lab.school.example sslrootcert=C:/ProgramData/ca.crt"_s
                                       << u"C:/ProgramData/ca.crt"_s;
        // In the URI form the path is percent-encoded, and libpq decodes %3A and %5C to C:\ca.crt.
        QTest::newRow("a URI") << u"postgresql://lab.school.example/tallyfern?sslrootcert=C%3A%5Cca.crt"_s
                               << uR"(C:\ca.crt)"_s;
    }
    void read_takesWindowsPathsAsWritten()
    {
        QFETCH(QString, connection);
        QFETCH(QString, sslrootcert);
        QVERIFY(write(machineKey, u"connection"_s, connection));
        const LabSetting setting = LabSetting::read();
        char* error = nullptr;
        // The setting is parsed as libpq would parse it. On failure libpq returns null and puts a
        // message in error, which QVERIFY2 then shows.
        PQconninfoOption* options = PQconninfoParse(setting.connection.toUtf8().constData(), &error);
        QVERIFY2(options, error);
        QString read;
        QString host;
        // libpq ends the options array with an entry whose keyword is null.
        for (const PQconninfoOption* option = options; option->keyword; ++option) {
            if (qstrcmp(option->keyword, "sslrootcert") == 0)
                read = QString::fromUtf8(option->val);
            if (qstrcmp(option->keyword, "host") == 0)
                host = QString::fromUtf8(option->val);
        }
        PQconninfoFree(options);
        QCOMPARE(read, sslrootcert);
        // The host must also come through intact, so the path neither swallows nor splits the
        // neighbouring keyword.
        QCOMPARE(host, u"lab.school.example"_s);
    }

private:
    bool m_owner = false; // the keys were not there before: this test may remove them
};

QTEST_GUILESS_MAIN(TestLabSetting)
#include "tst_labsetting.moc"
