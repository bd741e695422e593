// SPDX-License-Identifier: GPL-3.0-or-later
#include "questions/utils.h"
#include "result_csv_reference.h"
#include "results/AttemptValues.h"
#include "results/ResultCsv.h"

#include "FileModes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// What Python's csv module reads from the file (opened as Excel would: utf-8-sig, newline='').
QList<QStringList> readWithPython(const QString& path, QString* failure)
{
    const QString python = QStandardPaths::findExecutable(u"python3"_s);
    if (python.isEmpty()) {
        *failure = u"python3 is not installed"_s;
        return {};
    }
    const QString script = u"import csv, json, sys\n"
                           u"with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                           u"    rows = list(csv.reader(f, strict=True))\n"
                           u"sys.stdout.write(json.dumps(rows))\n"_s;
    QProcess process;
    process.start(python, {u"-c"_s, script, path});
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        *failure = QString::fromUtf8(process.readAllStandardError());
        return {};
    }
    QList<QStringList> rows;
    for (const QJsonValue& row : QJsonDocument::fromJson(process.readAllStandardOutput()).array()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells.append(cell.toString());
        rows.append(cells);
    }
    return rows;
}

// The file of the attempts, made by the encoder from a snapshot that holds them.
QByteArray encodeAttempts(const QList<AttemptValue>& attempts)
{
    QStringList keys;
    const StoreValues values = ResultCsvReference::snapshot(attempts, &keys);
    return ResultCsv::encode(values, keys);
}

} // namespace

class TestResultCsv : public QObject {
    Q_OBJECT

    // Every kind of stored value, keys listed twice and keys with nothing stored under them.
    static void mixedSnapshot(int rows, StoreValues& values, QStringList& keys)
    {
        for (int i = 0; i < rows; ++i) {
            const QString key = u"%1-name %2-%3th-Géographie"_s.arg(i).arg(i % 13).arg(5 + i % 5);
            switch (i % 7) {
            case 0:
                values.insert(key, u"%1 / 9"_s.arg(i % 10));
                break;
            case 1:
                values.insert(key, u"Not Submited"_s);
                break;
            case 2:
                values.insert(key, QByteArray("7 / 8"));
                break;
            case 3:
                values.insert(key, QByteArray("caf\xC3\xA9, \"x\""));
                break;
            case 4:
                values.insert(key, qint64(i));
                break;
            case 5:
                values.insert(key, QStringList{u"3 / 4"_s});
                break;
            default:
                break; // nothing stored under it
            }
            keys.append(key);
            if (i % 11 == 3)
                keys.append(key); // listed twice
        }
    }

private slots:
    void cell_guardsFormulasAndQuotes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << u"anne"_s << u"anne"_s;
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("comma") << u"a,b"_s << u"\"a,b\""_s;
        QTest::newRow("quote") << u"say \"hi\""_s << u"\"say \"\"hi\"\"\""_s;
        QTest::newRow("line feed") << u"a\nb"_s << u"\"a\nb\""_s;
        QTest::newRow("equals") << u"=1+1"_s << u"'=1+1"_s;
        QTest::newRow("plus") << u"+1"_s << u"'+1"_s;
        QTest::newRow("minus") << u"-2"_s << u"'-2"_s;
        QTest::newRow("at") << u"@SUM(A1)"_s << u"'@SUM(A1)"_s;
        QTest::newRow("tab") << u"\tx"_s << u"'\tx"_s;
        QTest::newRow("carriage return, quoted too") << u"\rx"_s << u"\"'\rx\""_s;
        QTest::newRow("formula with a comma")
            << u"=HYPERLINK(\"x\",\"y\")"_s << u"\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\""_s;
        QTest::newRow("sign inside is harmless") << u"a-b"_s << u"a-b"_s;
        QTest::newRow("blanks before equals") << u"  =1+1"_s << u"'  =1+1"_s;
        QTest::newRow("line feed before at, quoted too") << u"\n@SUM(A1)"_s << u"\"'\n@SUM(A1)\""_s;
        QTest::newRow("no-break space before plus") << u"\u00A0+1"_s << u"'\u00A0+1"_s;
        QTest::newRow("zero-width space before minus") << u"\u200B-2"_s << u"'\u200B-2"_s;
        QTest::newRow("byte-order mark before equals") << u"\uFEFF=1"_s << u"'\uFEFF=1"_s;
        QTest::newRow("ideographic space before equals") << u"\u3000=1"_s << u"'\u3000=1"_s;
        QTest::newRow("full-width equals") << u"\uFF1D1+1"_s << u"'\uFF1D1+1"_s;
        QTest::newRow("full-width plus") << u"\uFF0B1"_s << u"'\uFF0B1"_s;
        QTest::newRow("full-width minus") << u"\uFF0D1"_s << u"'\uFF0D1"_s;
        QTest::newRow("full-width at") << u"\uFF20SUM(A1)"_s << u"'\uFF20SUM(A1)"_s;
        QTest::newRow("blanks before a word are harmless") << u"  anne"_s << u"  anne"_s;
        QTest::newRow("blanks alone are harmless") << u"   "_s << u"   "_s;
    }
    // The text as the status of an attempt without a score: the row's last cell.
    void cell_guardsFormulasAndQuotes()
    {
        QFETCH(QString, text);
        QFETCH(QString, written);
        const QByteArray bytes = encodeAttempts({{u"1-a-5th-s"_s, text}});
        QVERIFY2(bytes.endsWith((u"1,A,5th,s,,,,"_s + written + u"\r\n"_s).toUtf8()), bytes.constData());
        QCOMPARE(ResultCsvReference::cell(text), written);
    }

    void encode_startsWithBomAndEndsRowsWithCrLf()
    {
        const QByteArray bytes = encodeAttempts({{u"12a-anne marie-7th-Science"_s, u"3 / 5"_s}});
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(bytes.mid(3), QByteArray("Roll number,Name,Class,Subject,Score,Out of,Percent,Status\r\n"
                                          "12a,ANNE MARIE,7th,Science,3,5,60,Submitted\r\n"));
    }

    // The encoder writes UTF-8 itself, cell by cell; each row must be the cells, joined by
    // commas, as QString::toUtf8 would give them, whatever the key and the value hold.
    void encode_matchesTheCellsOfEachRow_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("cells"); // Score, Out of, Percent, Status
        const QStringList notScored = {QString(), QString(), QString()};
        QTest::newRow("scored") << u"12a-anne marie-7th-Science"_s << u"2 / 3"_s
                                << QStringList{u"2"_s, u"3"_s, u"66.7"_s, u"Submitted"_s};
        QTest::newRow("full marks") << u"1-b-5th-s"_s << u"7 / 7"_s
                                    << QStringList{u"7"_s, u"7"_s, u"100"_s, u"Submitted"_s};
        QTest::newRow("upper-casing that grows")
            << u"1-straße-5th-Kunst"_s << u"Not Submited"_s << notScored + QStringList{u"Not Submited"_s};
        QTest::newRow("quote in a non-ASCII name")
            << u"2-zoë \"z\"-6th-Géographie"_s << u"a,\"b\""_s << notScored + QStringList{u"a,\"b\""_s};
        QTest::newRow("formula roll number") << u"=1+1-x-8th-y"_s << u"@x"_s << notScored + QStringList{u"@x"_s};
        QTest::newRow("lone surrogate") << QString::fromUtf16(u"3-a\xd800"
                                                              u"b-9th-s")
                                        << u"\xdc00"_s << notScored + QStringList{u"\xdc00"_s};
        QTest::newRow("pair of surrogates")
            << u"4-\U0001F600-10th-s"_s << QString() << notScored + QStringList{QString()};
        QTest::newRow("few pieces") << u"lonely"_s << u"1 / 2"_s
                                    << QStringList{u"1"_s, u"2"_s, u"50"_s, u"Submitted"_s};
        QTest::newRow("line breaks") << u"5-a\r\nb-11th-s\tt"_s << u"\rx"_s << notScored + QStringList{u"\rx"_s};
        // Far longer than the room made for a row: the buffer grows in the middle of a cell.
        QTest::newRow("long cells") << u"6-"_s + u"ab\"c,"_s.repeated(200) + u"é-7th-"_s + u"x"_s.repeated(300)
                                    << u"ü\""_s.repeated(150) << notScored + QStringList{u"ü\""_s.repeated(150)};
    }
    void encode_matchesTheCellsOfEachRow()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QStringList, cells);
        const StudentKeyParts parts = studentKeyParts(key);
        QStringList row = {parts.rollNumber, parts.name.toUpper(), parts.className, parts.subject};
        row += cells;
        QStringList written;
        for (const QString& cell : std::as_const(row))
            written.append(ResultCsvReference::cell(cell));
        const QString expected = written.join(u',');
        const QByteArray header = "\xEF\xBB\xBFRoll number,Name,Class,Subject,Score,Out of,Percent,Status\r\n";
        QCOMPARE(encodeAttempts({{key, value}}), header + (expected + u"\r\n"_s).toUtf8());
    }

    // The worker encodes straight from a snapshot of the store, a block of keys at a time: the same
    // bytes as the plain file of the values read first, for every kind of stored value, duplicates,
    // missing keys, and lists shorter than a block or running over several.
    void encode_fromSnapshotMatchesTheValuesRead_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("none") << 0;
        QTest::newRow("a few") << 7;
        QTest::newRow("about a block") << 240;
        QTest::newRow("several blocks") << 700;
    }
    void encode_fromSnapshotMatchesTheValuesRead()
    {
        QFETCH(int, rows);
        StoreValues values;
        QStringList keys;
        mixedSnapshot(rows, values, keys);
        QCOMPARE(ResultCsv::encode(values, keys), ResultCsvReference::file(attemptValues(values, keys)));
    }

    // A search exports the keys it found, in any order and with repeats, and the file written is
    // exactly the encoded bytes. Files larger than the encoder's first guess, and a row far larger
    // than that (a pasted name), make its buffer grow.
    void encode_ofChosenKeysIsWrittenWhole_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("longNameAt"); // where a 70,000-letter name is listed; -1: nowhere
        QTest::newRow("none") << 0 << -1;
        QTest::newRow("a few") << 7 << -1;
        QTest::newRow("several blocks") << 700 << -1;
        QTest::newRow("many rows") << 4000 << -1;
        QTest::newRow("many rows, one very long") << 4000 << 1500;
        QTest::newRow("a very long row first") << 40 << 0;
    }
    void encode_ofChosenKeysIsWrittenWhole()
    {
        QFETCH(int, rows);
        QFETCH(int, longNameAt);
        StoreValues values;
        QStringList keys;
        mixedSnapshot(rows, values, keys);
        if (longNameAt >= 0) {
            const QString key = u"1-"_s + QString(70000, u'n') + u"-5th-Maths"_s;
            values.insert(key, u"2 / 4"_s);
            keys.insert(longNameAt, key);
        }
        // Every third key (and the long one), then the last ones backwards with one repeated, as a
        // search never orders them but nothing here may rely on.
        QStringList chosen;
        for (qsizetype i = 0; i < keys.size(); ++i)
            if (i % 3 == 0 || i == longNameAt)
                chosen.append(keys.at(i));
        for (qsizetype i = keys.size() - 1; i >= 0 && i >= keys.size() - 4; --i)
            chosen.append(keys.at(i));
        if (!keys.isEmpty())
            chosen.append(keys.last());
        const QByteArray expected = ResultCsvReference::file(attemptValues(values, chosen));
        QCOMPARE(ResultCsv::encode(values, chosen), expected);

        QTemporaryDir dir;
        const QString path = dir.filePath(u"results.csv"_s);
        QString error;
        QVERIFY2(ResultCsv::writeFile(path, ResultCsv::encode(values, chosen), &error), qPrintable(error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), expected);
    }

    // The file as a spreadsheet program reads it: Python's csv module stands in for one.
    void writtenFile_readsBackWithPythonsCsvModule()
    {
        const QList<AttemptValue> attempts = {
            {u"12a-anne marie-7th-Science"_s, u"2 / 3"_s},
            {u"=cmd|' /C calc'!A0-zoë, \"the\" best-5th-Géographie"_s, u"Not Submited"_s},
            {u"-5-bob-12th-Maths"_s, u"=1+2"_s},
            {u"7-line\nbreak-6th-Science"_s, QString()},
            {u"8-émile-8th-social-studies"_s, u"10 / 10"_s},
        };
        QTemporaryDir dir;
        const QString path = dir.filePath(u"results.csv"_s);
        QString error;
        QVERIFY2(ResultCsv::writeFile(path, encodeAttempts(attempts), &error), qPrintable(error));

        QString failure;
        const QList<QStringList> rows = readWithPython(path, &failure);
        if (failure == u"python3 is not installed")
            QSKIP("python3 is not installed");
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QList<QStringList> expected = {
            {u"Roll number"_s, u"Name"_s, u"Class"_s, u"Subject"_s, u"Score"_s, u"Out of"_s, u"Percent"_s, u"Status"_s},
            {u"12a"_s, u"ANNE MARIE"_s, u"7th"_s, u"Science"_s, u"2"_s, u"3"_s, u"66.7"_s, u"Submitted"_s},
            {u"'=cmd|' /C calc'!A0"_s, u"ZOË, \"THE\" BEST"_s, u"5th"_s, u"Géographie"_s, QString(), QString(),
             QString(), u"Not Submited"_s},
            // An empty roll number (the key starts with "-"): the "5" becomes part of the name.
            {QString(), u"5-BOB"_s, u"12th"_s, u"Maths"_s, QString(), QString(), QString(), u"'=1+2"_s},
            {u"7"_s, u"LINE\nBREAK"_s, u"6th"_s, u"Science"_s, QString(), QString(), QString(), QString()},
            {u"8"_s, u"ÉMILE"_s, u"8th"_s, u"social-studies"_s, u"10"_s, u"10"_s, u"100"_s, u"Submitted"_s},
        };
        QCOMPARE(rows, expected);
    }

    void failedWrite_saysWhyAndLeavesNoFile_data()
    {
        QTest::addColumn<QString>("relativePath");
        QTest::addColumn<QString>("reasonPart");
        QTest::newRow("missing folder") << u"no/such/folder/results.csv"_s << u"cannot be written"_s;
        QTest::newRow("a folder") << u"taken"_s << u"is a folder"_s;
        QTest::newRow("under a file") << u"plain/results.csv"_s << u"cannot be written"_s;
    }
    void failedWrite_saysWhyAndLeavesNoFile()
    {
        QFETCH(QString, relativePath);
        QFETCH(QString, reasonPart);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(u"taken"_s));
        QFile plain(dir.filePath(u"plain"_s));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

        QString error;
        QVERIFY(!ResultCsv::writeFile(dir.filePath(relativePath), encodeAttempts({}), &error));
        QVERIFY2(error.contains(reasonPart), qPrintable(error));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    }

    void overwrite_replacesTheWholeFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"results.csv"_s);
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(100000, 'x'));
        old.close();
        const QByteArray bytes = encodeAttempts({{u"1-a-5th-s"_s, u"1 / 1"_s}});
        QString error;
        QVERIFY2(ResultCsv::writeFile(path, bytes, &error), qPrintable(error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"results.csv"_s});
    }

    void writtenFile_isReadableToItsOwnerAlone()
    {
#ifndef Q_OS_UNIX
        QSKIP("file modes are Unix's");
#endif
        const UmaskScope mask(0);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"results.csv"_s);
        QString error;
        QVERIFY2(ResultCsv::writeFile(path, encodeAttempts({}), &error), qPrintable(error));
        QCOMPARE(modeOf(path), 0600);
    }

    // Another account may plant the default name as a link to one of the teacher's files.
    void writeFile_refusesASymbolicLink()
    {
#ifdef Q_OS_WIN
        QSKIP("QFile::link makes a shortcut (.lnk) on Windows, a plain file, not a symbolic link");
#endif
        QTemporaryDir dir;
        const QString victim = dir.filePath(u"bashrc"_s);
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("export PATH\n");
        file.close();
        const QString link = dir.filePath(ResultCsv::defaultFileName(QDate(2026, 3, 4)));
        QVERIFY(QFile::link(victim, link));
        QString error;
        QVERIFY(!ResultCsv::writeFile(link, encodeAttempts({{u"1-a-5th-s"_s, u"1 / 1"_s}}), &error));
        QVERIFY2(error.contains(u"is a symbolic link"_s), qPrintable(error));
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("export PATH\n"));
    }

    void defaultFileName_carriesTheDate()
    {
        QCOMPARE(ResultCsv::defaultFileName(QDate(2026, 3, 4)), u"tallyfern-results-2026-03-04.csv"_s);
    }
};

QTEST_GUILESS_MAIN(TestResultCsv)
#include "tst_resultcsv.moc"
