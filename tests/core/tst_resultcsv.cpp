// SPDX-License-Identifier: GPL-3.0-or-later
#include "result_csv_reference.h"
#include "results/ResultCsv.h"

#include "FileModes.h"

#include <QDateTime>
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

// Checks ResultCsv, which turns AttemptRecord values into the bytes of a results file and writes
// them to disk. encodeAttempts is compared byte for byte with ResultCsvReference, a plain encoder.
// attemptCells is compared with the twelve cells each row should hold, and cell with how a text is
// quoted and guarded. writeFile is checked on disk: the bytes land whole, failures leave the
// folder as it was, an old file is replaced, a symbolic link is refused and the mode is 0600. One
// test reads the file back with Python's csv module.
Q_DECLARE_METATYPE(AttemptRecord)

namespace {

// What Python's csv module reads from the file (opened as Excel would: utf-8-sig, newline='').
QList<QStringList> readWithPython(const QString& path, QString* failure)
{
    // findExecutable returns an empty path when python3 is not on the search path. The exact text
    // set here is what the test matches so that it skips rather than fails.
    const QString python = QStandardPaths::findExecutable(u"python3"_s);
    if (python.isEmpty()) {
        *failure = u"python3 is not installed"_s;
        return {};
    }
    // strict=True makes the reader raise on malformed quoting, so a bad file exits non-zero and
    // its traceback becomes the failure. utf-8-sig drops a leading byte-order mark, so the mark
    // does not stick to the first header cell.
    const QString script = u"import csv, json, sys\n"
                           u"with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                           u"    rows = list(csv.reader(f, strict=True))\n"
                           u"sys.stdout.write(json.dumps(rows))\n"_s;
    QProcess process;
    process.start(python, {u"-c"_s, script, path});
    // Waits thirty seconds at most. A timeout or a non-zero exit returns no rows, with standard
    // error as the reason.
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        *failure = QString::fromUtf8(process.readAllStandardError());
        return {};
    }
    QList<QStringList> rows;
    // The script prints the rows as a JSON array of arrays of strings, which is rebuilt here into
    // QStringLists.
    for (const QJsonValue& row : QJsonDocument::fromJson(process.readAllStandardOutput()).array()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells.append(cell.toString());
        rows.append(cells);
    }
    return rows;
}

// A record as the results page lists it: the name as typed and the other fields of its row; a
// score makes it submitted. No times unless given.
AttemptRecord record(const QString& rollNumber, const QString& nameTyped, const QString& className,
                     const QString& subject, std::optional<int> score = std::nullopt, int questionCount = 0)
{
    AttemptRecord attempt;
    // Every record shares this id, so the id cell is the same in each row unless a caller
    // overwrites it.
    attempt.id = u"0f2c9a4e-5b1d-4c3a-9e8f-7a6b5c4d3e2f"_s;
    attempt.rollNumber = rollNumber;
    attempt.nameTyped = nameTyped;
    // name is the trimmed, lowercased form. The encoded rows use nameTyped instead, as the cell
    // tests check.
    attempt.name = nameTyped.trimmed().toLower();
    attempt.className = className;
    attempt.subject = subject;
    attempt.score = score;
    attempt.questionCount = questionCount;
    return attempt;
}

// A UTC time of the record's form, `seconds` after 08:00 on 4 March 2026.
QString utc(int seconds)
{
    // ISODateWithMs on a UTC time gives the form with milliseconds and a Z suffix, as the records
    // hold times.
    return QDateTime(QDate(2026, 3, 4), QTime(8, 0), Qt::UTC).addSecs(seconds).toString(Qt::ISODateWithMs);
}

} // namespace

class TestResultCsv : public QObject {
    Q_OBJECT

    // Every kind of record: submitted, started only, carried over (no times), texts to quote or
    // to guard, names beyond ASCII.
    static QList<AttemptRecord> mixedRecords(int rows)
    {
        // Record i gets roll number i, one of 13 names and one of the classes 5th to 9th. Its
        // start is 61 seconds after the previous record's, and i % 6 then picks the kind of
        // record.
        QList<AttemptRecord> records;
        for (int i = 0; i < rows; ++i) {
            AttemptRecord attempt =
                record(QString::number(i), u"Name %1"_s.arg(i % 13), u"%1th"_s.arg(5 + i % 5), u"Géographie"_s);
            attempt.id = u"id-%1"_s.arg(i);
            attempt.startedAt = utc(i * 61);
            switch (i % 6) {
            case 0:
                attempt.score = i % 10;
                attempt.questionCount = 9;
                // Submitted 305 seconds after the start, a duration of 0:05:05.
                attempt.submittedAt = utc(i * 61 + 305);
                break;
            case 1:
                break; // started, never submitted
            case 2:
                attempt.nameTyped = u"café, \"x\""_s;
                attempt.score = 7;
                attempt.questionCount = 8;
                // 3725 seconds is 1:02:05. The name holds a comma and quotes, so it must be quoted
                // with its quotes doubled.
                attempt.submittedAt = utc(i * 61 + 3725);
                break;
            case 3:
                attempt.carriedOver = true;
                // A carried-over record has a score but no times, so its time and duration cells
                // stay empty.
                attempt.startedAt.clear();
                attempt.score = 3;
                attempt.questionCount = 4;
                break;
            case 4:
                // A name starting with = must be guarded with a leading apostrophe.
                attempt.nameTyped = u"=cmd|' /C calc'!A0"_s;
                break;
            default:
                // The line feed forces quoting, and the subject's leading minus is guarded. This
                // record is submitted 59 seconds after its start.
                attempt.nameTyped = u"line\nbreak"_s;
                attempt.subject = u"-social studies"_s;
                attempt.score = 0;
                attempt.questionCount = 3;
                attempt.submittedAt = utc(i * 61 + 59);
                break;
            }
            records.append(attempt);
        }
        return records;
    }

private slots:
    void cell_guardsFormulasAndQuotes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << u"anne"_s << u"anne"_s;
        QTest::newRow("empty") << QString() << QString();
        // A comma, a quote or a line feed each put the cell in double quotes, with inner quotes
        // doubled.
        QTest::newRow("comma") << u"a,b"_s << u"\"a,b\""_s;
        QTest::newRow("quote") << u"say \"hi\""_s << u"\"say \"\"hi\"\"\""_s;
        QTest::newRow("line feed") << u"a\nb"_s << u"\"a\nb\""_s;
        // A leading =, +, -, @ or tab gets an apostrophe in front, so a spreadsheet reads the cell
        // as text, not as a formula.
        QTest::newRow("equals") << u"=1+1"_s << u"'=1+1"_s;
        QTest::newRow("plus") << u"+1"_s << u"'+1"_s;
        QTest::newRow("minus") << u"-2"_s << u"'-2"_s;
        QTest::newRow("at") << u"@SUM(A1)"_s << u"'@SUM(A1)"_s;
        QTest::newRow("tab") << u"\tx"_s << u"'\tx"_s;
        // A carriage return both draws the apostrophe and forces quotes, and the apostrophe goes
        // inside the quotes.
        QTest::newRow("carriage return, quoted too") << u"\rx"_s << u"\"'\rx\""_s;
        // Guarding comes before quoting: the apostrophe is added, then the whole text is quoted
        // and its quotes doubled.
        QTest::newRow("formula with a comma")
            << u"=HYPERLINK(\"x\",\"y\")"_s << u"\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\""_s;
        QTest::newRow("sign inside is harmless") << u"a-b"_s << u"a-b"_s;
        // The guard looks past leading blanks to the first visible character. Here that is two
        // spaces; below, a line feed, no-break, zero-width and ideographic spaces and a byte-order
        // mark.
        QTest::newRow("blanks before equals") << u"  =1+1"_s << u"'  =1+1"_s;
        QTest::newRow("line feed before at, quoted too") << u"\n@SUM(A1)"_s << u"\"'\n@SUM(A1)\""_s;
        QTest::newRow("no-break space before plus") << u"\u00A0+1"_s << u"'\u00A0+1"_s;
        QTest::newRow("zero-width space before minus") << u"\u200B-2"_s << u"'\u200B-2"_s;
        QTest::newRow("byte-order mark before equals") << u"\uFEFF=1"_s << u"'\uFEFF=1"_s;
        QTest::newRow("ideographic space before equals") << u"\u3000=1"_s << u"'\u3000=1"_s;
        // Full-width forms of =, +, - and @ are guarded like the ASCII ones.
        QTest::newRow("full-width equals") << u"\uFF1D1+1"_s << u"'\uFF1D1+1"_s;
        QTest::newRow("full-width plus") << u"\uFF0B1"_s << u"'\uFF0B1"_s;
        QTest::newRow("full-width minus") << u"\uFF0D1"_s << u"'\uFF0D1"_s;
        QTest::newRow("full-width at") << u"\uFF20SUM(A1)"_s << u"'\uFF20SUM(A1)"_s;
        // Only a blank run that ends in one of those signs is guarded. Blanks before a letter, or
        // blanks alone, stay as they are.
        QTest::newRow("blanks before a word are harmless") << u"  anne"_s << u"  anne"_s;
        QTest::newRow("blanks alone are harmless") << u"   "_s << u"   "_s;
    }
    // The text as the name the student typed.
    void cell_guardsFormulasAndQuotes()
    {
        QFETCH(QString, text);
        QFETCH(QString, written);
        // The text goes in as the typed name of an unscored record with no times, so every other
        // cell of the row is fixed.
        const AttemptRecord attempt = record(u"1"_s, text, u"5th"_s, u"s"_s);
        const QByteArray bytes = ResultCsv::encodeAttempts({attempt});
        // The expected row is: roll number, the written name, class and subject, three empty score
        // cells, the status, three empty time cells, then the id, ended by CR LF. The reference
        // cell function must agree with the encoder.
        QCOMPARE(bytes, ResultCsvReference::header +
                            (u"1,"_s + written + u",5th,s,,,,Not Submited,,,,"_s + attempt.id + u"\r\n"_s).toUtf8());
        QCOMPARE(ResultCsvReference::cell(text), written);
    }

    void encode_startsWithBomAndEndsRowsWithCrLf()
    {
        AttemptRecord attempt = record(u"12a"_s, u"Anne Marie"_s, u"7th"_s, u"Science"_s, 3, 5);
        attempt.startedAt = utc(0);
        attempt.submittedAt = utc(754);
        const QByteArray bytes = ResultCsv::encodeAttempts({attempt});
        // The UTF-8 byte-order mark comes first, and bytes.mid(3) drops it before the rest is
        // compared.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        // The expected times are the stored UTC times shown in local time to the second, as the
        // row shows them.
        const auto local = [](const QString& time) {
            return QDateTime::fromString(time, Qt::ISODateWithMs).toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
        };
        // 3 out of 5 gives a percent of 60, and 754 seconds between start and submit gives
        // 0:12:34.
        QCOMPARE(
            bytes.mid(3),
            "Roll number,Name,Class,Subject,Score,Out of,Percent,Status,Started,Submitted,Duration,Attempt id\r\n"
            "12a,Anne Marie,7th,Science,3,5,60,Submitted," +
                (local(attempt.startedAt) + u',' + local(attempt.submittedAt) + u",0:12:34,"_s + attempt.id).toUtf8() +
                "\r\n");
    }

    // The encoder writes UTF-8 itself, cell by cell; each row must be the cells, joined by
    // commas, as QString::toUtf8 would give them, whatever the fields hold.
    void encode_matchesTheCellsOfEachRow_data()
    {
        QTest::addColumn<AttemptRecord>("attempt");
        QTest::addColumn<QStringList>("cells"); // Score, Out of, Percent, Status
        // An unscored record leaves score, out of and percent empty.
        const QStringList notScored = {QString(), QString(), QString(), u"Not Submited"_s};
        // 2 out of 3 gives 66.7. The percent has one decimal place, which is dropped when whole,
        // as 100, 0 and 50 below show.
        QTest::newRow("scored") << record(u"12a"_s, u"anne marie"_s, u"7th"_s, u"Science"_s, 2, 3)
                                << QStringList{u"2"_s, u"3"_s, u"66.7"_s, u"Submitted"_s};
        QTest::newRow("full marks") << record(u"1"_s, u"b"_s, u"5th"_s, u"s"_s, 7, 7)
                                    << QStringList{u"7"_s, u"7"_s, u"100"_s, u"Submitted"_s};
        QTest::newRow("none right") << record(u"1"_s, u"b"_s, u"5th"_s, u"s"_s, 0, 4)
                                    << QStringList{u"0"_s, u"4"_s, u"0"_s, u"Submitted"_s};
        QTest::newRow("beyond ASCII, as typed") << record(u"1"_s, u" Straße"_s, u"5th"_s, u"Kunst"_s) << notScored;
        QTest::newRow("quote in a non-ASCII name")
            << record(u"2"_s, u"zoë \"z\""_s, u"6th"_s, u"Géographie"_s) << notScored;
        QTest::newRow("formula roll number") << record(u"=1+1"_s, u"x"_s, u"8th"_s, u"y"_s) << notScored;
        QTest::newRow("hyphens stay in their cells") << record(u"12-B"_s, u"anne-marie"_s, u"7th"_s, u"sci-fi"_s, 1, 2)
                                                     << QStringList{u"1"_s, u"2"_s, u"50"_s, u"Submitted"_s};
        // A lone high surrogate sits in the name and a lone low one in the subject. The encoder's
        // bytes must still equal what toUtf8 makes of these cells.
        QTest::newRow("lone surrogate") << record(u"3"_s,
                                                  QString::fromUtf16(u"a\xd800"
                                                                     u"b"),
                                                  u"9th"_s, u"\xdc00"_s)
                                        << notScored;
        QTest::newRow("pair of surrogates") << record(u"4"_s, u"\U0001F600"_s, u"10th"_s, u"s"_s) << notScored;
        QTest::newRow("line breaks") << record(u"5"_s, u"a\r\nb"_s, u"11th"_s, u"s\tt"_s) << notScored;
        QTest::newRow("empty fields") << record(QString(), QString(), QString(), QString()) << notScored;
        // Far longer than the room made for a row: the buffer grows in the middle of a cell.
        QTest::newRow("long cells") << record(u"6"_s, u"ab\"c,"_s.repeated(200) + u"é"_s, u"7th"_s,
                                              u"x"_s.repeated(300) + u"ü\""_s.repeated(150))
                                    << notScored;
    }
    void encode_matchesTheCellsOfEachRow()
    {
        QFETCH(AttemptRecord, attempt);
        QFETCH(QStringList, cells);
        // The expected cells in order: the four text fields, the row's four score cells, then
        // started, submitted and duration left empty because the record has no times, and finally
        // the id.
        QStringList row = {attempt.rollNumber, attempt.nameTyped, attempt.className, attempt.subject};
        row += cells;
        row << QString() << QString() << QString() << attempt.id;
        QStringList written;
        for (const QString& cell : std::as_const(row))
            written.append(ResultCsvReference::cell(cell));
        // Both the bytes and attemptCells are checked, so the cells and their encoding are fixed
        // separately.
        QCOMPARE(ResultCsv::encodeAttempts({attempt}),
                 ResultCsvReference::header + (written.join(u',') + u"\r\n"_s).toUtf8());
        QCOMPARE(ResultCsv::attemptCells(attempt), row);
    }

    // Times are shown in local time, to the second; the duration runs from start to submit.
    void encode_showsTimesInLocalTimeAndTheDuration_data()
    {
        QTest::addColumn<QString>("started");
        QTest::addColumn<QString>("submitted");
        QTest::addColumn<QString>("duration");
        QTest::newRow("started only") << utc(0) << QString() << QString();
        QTest::newRow("carried over: no times") << QString() << QString() << QString();
        QTest::newRow("under a minute") << utc(0) << utc(59) << u"0:00:59"_s;
        // 10862 seconds is 3 hours, 1 minute and 2 seconds; the hours are not padded.
        QTest::newRow("over an hour") << utc(10) << utc(10 + 3 * 3600 + 62) << u"3:01:02"_s;
        // 1.2 seconds elapse and are shown as 0:00:01. The elapsed time is cut to whole seconds;
        // the difference of the two truncated times would give 2.
        QTest::newRow("part of a second is dropped")
            << u"2026-03-04T08:00:00.900Z"_s << u"2026-03-04T08:00:02.100Z"_s << u"0:00:01"_s;
    }
    void encode_showsTimesInLocalTimeAndTheDuration()
    {
        QFETCH(QString, started);
        QFETCH(QString, submitted);
        QFETCH(QString, duration);
        AttemptRecord attempt = record(u"1"_s, u"a"_s, u"5th"_s, u"s"_s);
        attempt.startedAt = started;
        attempt.submittedAt = submitted;
        const QStringList cells = ResultCsv::attemptCells(attempt);
        // Cells 8, 9 and 10 are started, submitted and duration.
        QCOMPARE(cells.at(8), ResultCsvReference::localTime(started));
        QCOMPARE(cells.at(9), ResultCsvReference::localTime(submitted));
        QCOMPARE(cells.at(10), duration);
        QCOMPARE(ResultCsv::encodeAttempts({attempt}), ResultCsvReference::file({attempt}));
        // A shown start time must also parse back in the shown format.
        if (!started.isEmpty())
            QVERIFY(QDateTime::fromString(cells.at(8), u"yyyy-MM-dd HH:mm:ss"_s).isValid());
    }

    // Many rows of every kind: the same bytes as the plain file.
    void encode_matchesThePlainFile_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("none") << 0;
        QTest::newRow("a few") << 7;
        QTest::newRow("a few hundred") << 240;
        QTest::newRow("several hundred") << 700;
    }
    void encode_matchesThePlainFile()
    {
        QFETCH(int, rows);
        // mixedRecords cycles through six kinds, so the larger sizes repeat each kind many times.
        const QList<AttemptRecord> records = mixedRecords(rows);
        QCOMPARE(ResultCsv::encodeAttempts(records), ResultCsvReference::file(records));
    }

    // The file written is exactly the encoded bytes. Files larger than the encoder's first guess,
    // and a row far larger than that (a pasted name), make its buffer grow.
    void encode_isWrittenWhole_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("longNameAt"); // where a 70,000-letter name is listed; -1: nowhere
        QTest::newRow("none") << 0 << -1;
        QTest::newRow("a few") << 7 << -1;
        QTest::newRow("many rows") << 4000 << -1;
        QTest::newRow("many rows, one very long") << 4000 << 1500;
        QTest::newRow("a very long row first") << 40 << 0;
    }
    void encode_isWrittenWhole()
    {
        QFETCH(int, rows);
        QFETCH(int, longNameAt);
        QList<AttemptRecord> records = mixedRecords(rows);
        // The long-name record goes in before the record at that index; at 0 it becomes the first
        // row.
        if (longNameAt >= 0)
            records.insert(longNameAt, record(u"1"_s, QString(70000, u'n'), u"5th"_s, u"Maths"_s, 2, 4));
        // The reference output is built once and compared with both the encoding and the file read
        // back from disk.
        const QByteArray expected = ResultCsvReference::file(records);
        QCOMPARE(ResultCsv::encodeAttempts(records), expected);

        QTemporaryDir dir;
        const QString path = dir.filePath(u"results.csv"_s);
        QString error;
        // writeFile returns false and fills error on failure; that message is printed if the check
        // fails.
        QVERIFY2(ResultCsv::writeFile(path, ResultCsv::encodeAttempts(records), &error), qPrintable(error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), expected);
    }

    // The file as a spreadsheet program reads it: Python's csv module stands in for one.
    void writtenFile_readsBackWithPythonsCsvModule()
    {
        AttemptRecord scored = record(u"12a"_s, u"Anne Marie"_s, u"7th"_s, u"Science"_s, 2, 3);
        scored.startedAt = utc(0);
        // 3599 seconds gives a duration of 0:59:59.
        scored.submittedAt = utc(3599);
        const QList<AttemptRecord> attempts = {
            scored,
            record(u"=cmd|' /C calc'!A0"_s, u"zoë, \"the\" best"_s, u"5th"_s, u"Géographie"_s),
            record(u"-5"_s, u"@bob"_s, u"12th"_s, u"+Maths"_s),
            record(u"7"_s, u"line\nbreak"_s, u"6th"_s, u"Science"_s),
            record(u"8"_s, u"émile"_s, u"8th"_s, u"social-studies"_s, 10, 10),
        };
        QTemporaryDir dir;
        const QString path = dir.filePath(u"results.csv"_s);
        QString error;
        QVERIFY2(ResultCsv::writeFile(path, ResultCsv::encodeAttempts(attempts), &error), qPrintable(error));

        QString failure;
        const QList<QStringList> rows = readWithPython(path, &failure);
        if (failure == u"python3 is not installed")
            QSKIP("python3 is not installed");
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QString id = scored.id;
        const QString none;
        // The reader undoes quoting, so names with commas, quotes and a line feed come back as
        // typed. The guard apostrophes remain as part of the text.
        const QList<QStringList> expected = {
            {u"Roll number"_s, u"Name"_s, u"Class"_s, u"Subject"_s, u"Score"_s, u"Out of"_s, u"Percent"_s, u"Status"_s,
             u"Started"_s, u"Submitted"_s, u"Duration"_s, u"Attempt id"_s},
            {u"12a"_s, u"Anne Marie"_s, u"7th"_s, u"Science"_s, u"2"_s, u"3"_s, u"66.7"_s, u"Submitted"_s,
             ResultCsvReference::localTime(scored.startedAt), ResultCsvReference::localTime(scored.submittedAt),
             u"0:59:59"_s, id},
            {u"'=cmd|' /C calc'!A0"_s, u"zoë, \"the\" best"_s, u"5th"_s, u"Géographie"_s, none, none, none,
             u"Not Submited"_s, none, none, none, id},
            {u"'-5"_s, u"'@bob"_s, u"12th"_s, u"'+Maths"_s, none, none, none, u"Not Submited"_s, none, none, none, id},
            {u"7"_s, u"line\nbreak"_s, u"6th"_s, u"Science"_s, none, none, none, u"Not Submited"_s, none, none, none,
             id},
            {u"8"_s, u"émile"_s, u"8th"_s, u"social-studies"_s, u"10"_s, u"10"_s, u"100"_s, u"Submitted"_s, none, none,
             none, id},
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
        // A folder named taken and an empty file named plain give the second and third cases
        // something to collide with.
        QVERIFY(QDir(dir.path()).mkdir(u"taken"_s));
        QFile plain(dir.filePath(u"plain"_s));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        // The listing includes hidden entries, so a temporary file left behind by a failed write
        // would change it.
        const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

        QString error;
        // Even an empty set encodes to bytes, so the failure comes from the path alone.
        QVERIFY(!ResultCsv::writeFile(dir.filePath(relativePath), ResultCsv::encodeAttempts({}), &error));
        QVERIFY2(error.contains(reasonPart), qPrintable(error));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    }

    void overwrite_replacesTheWholeFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"results.csv"_s);
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // 100000 bytes, far more than the new content, so a write that only overwrote the start
        // would leave a tail.
        old.write(QByteArray(100000, 'x'));
        old.close();
        const QByteArray bytes = ResultCsv::encodeAttempts({record(u"1"_s, u"a"_s, u"5th"_s, u"s"_s, 1, 1)});
        QString error;
        QVERIFY2(ResultCsv::writeFile(path, bytes, &error), qPrintable(error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
        // Only results.csv is listed, hidden files included, so nothing else is left in the
        // folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"results.csv"_s});
    }

    void writtenFile_isReadableToItsOwnerAlone()
    {
#ifndef Q_OS_UNIX
        QSKIP("file modes are Unix's");
#endif
        // A zero mask is asked for, so the 0600 checked below must come from writeFile itself.
        const UmaskScope mask(0);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"results.csv"_s);
        QString error;
        QVERIFY2(ResultCsv::writeFile(path, ResultCsv::encodeAttempts({}), &error), qPrintable(error));
        // 0600 is read and write for the owner and nothing for group or others.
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
        // The link takes the name that defaultFileName gives.
        const QString link = dir.filePath(ResultCsv::defaultFileName(QDate(2026, 3, 4)));
        QVERIFY(QFile::link(victim, link));
        QString error;
        QVERIFY(!ResultCsv::writeFile(link, ResultCsv::encodeAttempts({record(u"1"_s, u"a"_s, u"5th"_s, u"s"_s, 1, 1)}),
                                      &error));
        QVERIFY2(error.contains(u"is a symbolic link"_s), qPrintable(error));
        // The link is left in place, and the file it points to keeps its text.
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("export PATH\n"));
    }

    void defaultFileName_carriesTheDate()
    {
        // The name is a fixed prefix, the date as year-month-day, and .csv.
        QCOMPARE(ResultCsv::defaultFileName(QDate(2026, 3, 4)), u"tallyfern-results-2026-03-04.csv"_s);
    }
};

QTEST_GUILESS_MAIN(TestResultCsv)
#include "tst_resultcsv.moc"
