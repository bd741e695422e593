// SPDX-License-Identifier: GPL-3.0-or-later
// The Excel export, read back cell by cell by a reader that is not ours (tests/xlsx_cells.py:
// Python's zipfile and XML parser; on Windows after the program has ended, XlsxCells.h).
#include "results/ResultXlsx.h"

#include "XlsxCells.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// One expected cell as a three-item array of cell reference, value kind and value. This is the
// shape the expectation given to XLSX_VERIFY is built from.
QJsonArray cell(const QString& ref, const QString& kind, const QJsonValue& value)
{
    return QJsonArray{ref, kind, value};
}

} // namespace

class TestResultXlsx : public QObject {
    Q_OBJECT

private slots:
    // The temporary folder is in the user's profile (on Windows, under the account's own name,
    // which in the Windows test run is beyond the ANSI code page); the other folder's name is
    // beyond every ANSI code page, wherever it is.
    void workbook_holdsEachCellWithItsType_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("readBackName");
        QTest::newRow("the temporary folder") << QString() << u"resultxlsx-temporary"_s;
        QTest::newRow("a folder named beyond ANSI") << u"Zoë Łukasiewicz ✓ 名前"_s << u"resultxlsx-beyond-ansi"_s;
    }
    void workbook_holdsEachCellWithItsType()
    {
        QFETCH(QString, folder);
        QFETCH(QString, readBackName);
        AttemptRecord submitted;
        submitted.id = u"0b8f7d4e-1c2a-4e5f-9a6b-7c8d9e0f1a2b"_s;
        submitted.rollNumber = u"007"_s;
        // The typed name looks like a formula and the subject starts with "+". Both are expected
        // back as plain string cells, and the read-back expects no formulas in the workbook.
        submitted.nameTyped = u"=HYPERLINK(\"http://x\",\"y\")"_s;
        submitted.className = u"7th"_s;
        submitted.subject = u"+Sci-Fi"_s;
        submitted.startedAt = u"2026-03-02T09:15:27.431Z"_s;
        submitted.submittedAt = u"2026-03-02T09:20:30.000Z"_s;
        submitted.questionCount = 3;
        submitted.score = 2;
        AttemptRecord started;
        started.id = u"1c9e8f5a-2d3b-4f6a-8b7c-9d0e1f2a3b4c"_s;
        started.rollNumber = u"12-B"_s;
        started.nameTyped = u"Zoë @home"_s;
        started.className = u"5th"_s;
        started.startedAt = u"2026-03-02T10:00:00.000Z"_s;
        started.questionCount = 3;

        QTemporaryDir temporary;
        QVERIFY(temporary.isValid());
        // An empty folder gives ".", so one call serves both rows.
        QVERIFY(QDir(temporary.path()).mkpath(folder.isEmpty() ? u"."_s : folder));
        const QDir dir(temporary.filePath(folder));
        const QString path = dir.filePath(u"results.xlsx"_s);
        QString error;
        QVERIFY2(ResultXlsx::writeFile(path, {submitted, started}, &error), qPrintable(error));
        // The folder must hold the workbook and nothing else, hidden files included. No temporary
        // file may be left beside it.
        QCOMPARE(dir.entryList(QDir::Files | QDir::Hidden), QStringList{u"results.xlsx"_s});

        const QStringList header{u"Roll number"_s, u"Name"_s,      u"Class"_s,    u"Subject"_s,
                                 u"Score"_s,       u"Out of"_s,    u"Percent"_s,  u"Status"_s,
                                 u"Started"_s,     u"Submitted"_s, u"Duration"_s, u"Attempt id"_s};
        QJsonArray expected;
        // The header's twelve names fill A1 to L1, since 'A' + 0 to 11 stays within single
        // letters.
        for (qsizetype c = 0; c < header.size(); ++c)
            expected.append(cell(QChar(char16_t(u'A' + c)) + u"1"_s, u"string"_s, header.at(c)));
        // Times are expected as local time text, made with the same function, so the test holds in
        // any time zone.
        const QString startedLocal = AttemptLog::localTimeText(submitted.startedAt);
        // The roll number "007" is expected as a string cell, with its leading zeros kept.
        expected.append(cell(u"A2"_s, u"string"_s, u"007"_s));
        expected.append(cell(u"B2"_s, u"string"_s, submitted.nameTyped));
        expected.append(cell(u"C2"_s, u"string"_s, u"7th"_s));
        expected.append(cell(u"D2"_s, u"string"_s, u"+Sci-Fi"_s));
        expected.append(cell(u"E2"_s, u"number"_s, 2));
        expected.append(cell(u"F2"_s, u"number"_s, 3));
        // 2 of 3 is 66.666…, expected as a number rounded to 66.7.
        expected.append(cell(u"G2"_s, u"number"_s, 66.7));
        expected.append(cell(u"H2"_s, u"string"_s, u"Submitted"_s));
        expected.append(cell(u"I2"_s, u"date"_s, startedLocal));
        expected.append(cell(u"J2"_s, u"date"_s, AttemptLog::localTimeText(submitted.submittedAt)));
        // 09:20:30.000 minus 09:15:27.431 is 302.569 seconds, and the expected 302 whole seconds
        // drops the fraction.
        expected.append(cell(u"K2"_s, u"duration"_s, 302));
        expected.append(cell(u"L2"_s, u"string"_s, submitted.id));
        expected.append(cell(u"A3"_s, u"string"_s, u"12-B"_s));
        expected.append(cell(u"B3"_s, u"string"_s, u"Zoë @home"_s));
        expected.append(cell(u"C3"_s, u"string"_s, u"5th"_s));
        expected.append(cell(u"H3"_s, u"string"_s, u"Not Submited"_s));
        expected.append(cell(u"I3"_s, u"date"_s, AttemptLog::localTimeText(started.startedAt)));
        expected.append(cell(u"L3"_s, u"string"_s, started.id));
        // 09:15 UTC on the 2nd falls on the 1st, 2nd or 3rd in any zone from UTC−12 to UTC+14, so
        // the local text always starts with "2026-03-0".
        QVERIFY(startedLocal.startsWith(u"2026-03-0"_s));
        XLSX_VERIFY(readBackName, path,
                    (QJsonObject{{u"cells"_s, expected}, {u"formulas"_s, 0}, {u"frozen"_s, QJsonArray{0, 1}}}));
    }

    // Both calls fail: one because the parent folder is missing, the other because the path is a
    // folder. Each error names its case, and the folder stays empty, with nothing written.
    void failure_leavesTheTargetAsItWas()
    {
        QTemporaryDir dir;
        QString error;
        QVERIFY(!ResultXlsx::writeFile(dir.filePath(u"missing/results.xlsx"_s), {}, &error));
        QVERIFY2(error.contains(u"missing"_s), qPrintable(error));
        QVERIFY(!ResultXlsx::writeFile(dir.path(), {}, &error));
        QVERIFY2(error.contains(u"folder"_s), qPrintable(error));
        QVERIFY(QDir(dir.path()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestResultXlsx)
#include "tst_resultxlsx.moc"
