// SPDX-License-Identifier: GPL-3.0-or-later
#include "questions/QuestionImport.h"
#include "rows_reference.h"

#include <QTest>

using namespace Qt::StringLiterals;
using QuestionImport::Place;

// Checks the question import in one way throughout: a list of rows is packed with
// PackedRows::fromRows and passed to QuestionImport::prepare. The resulting Prepared value is then
// read directly (problem, questions, skippedEmpty, noMatchingAnswer) or through answersMessage and
// importedMessage. The first row is always taken as a header and dropped. Expected messages are
// compared as whole strings, so any change of wording in the import must be mirrored here. The
// metatype declaration lets a list of Place be a data column.
Q_DECLARE_METATYPE(QList<Place>)

namespace {

// A six-cell header. Its text is never checked, as the case below that puts one empty cell in its
// place shows.
const QStringList header = {u"Question"_s, u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"Answer"_s};

// A well-formed six-cell question whose options are a to d. The default answer a matches the first
// option, so it raises no answer note.
QStringList question(const QString& text, const QString& answer = u"a"_s)
{
    return {text, u"a"_s, u"b"_s, u"c"_s, u"d"_s, answer};
}

// A row of n cells, all empty except the first, which holds text. cells(1) is what a blank line
// gives, and cells(6) or cells(9) are the all-comma rows a spreadsheet writes. With n of 0 the row
// is empty and index 0 is never touched.
QStringList cells(qsizetype n, const QString& text = QString())
{
    QStringList row(n, QString());
    if (n > 0)
        row[0] = text;
    return row;
}

} // namespace

class TestQuestionImport : public QObject {
    Q_OBJECT

private slots:
    void prepare_keepsQuestionsSkipsEmptyRowsRefusesShortOnes_data();
    void prepare_keepsQuestionsSkipsEmptyRowsRefusesShortOnes();
    void prepare_notesAnswersThatMatchNoOption_data();
    void prepare_notesAnswersThatMatchNoOption();
    void importedMessage_countsQuestionsAndSkippedRows_data();
    void importedMessage_countsQuestionsAndSkippedRows();
};

void TestQuestionImport::prepare_keepsQuestionsSkipsEmptyRowsRefusesShortOnes_data()
{
    QTest::addColumn<QuestionRows>("rows");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QuestionRows>("questions");
    QTest::addColumn<qsizetype>("skipped");

    const QStringList q1 = question(u"One?"_s);
    const QStringList q2 = question(u"Two?"_s);
    QTest::newRow("header and questions")
        << QuestionRows{header, q1, q2} << QString() << QuestionRows{q1, q2} << qsizetype(0);
    QTest::newRow("header only") << QuestionRows{header} << QString() << QuestionRows{} << qsizetype(0);
    QTest::newRow("the header is dropped whatever it holds")
        << QuestionRows{cells(1), q1} << QString() << QuestionRows{q1} << qsizetype(0);
    // Three empty rows are counted as skipped, whether they sit between questions or trail at the
    // end.
    QTest::newRow("empty lines in the middle and at the end")
        << QuestionRows{header, q1, cells(1), q2, cells(1), cells(1)} << QString() << QuestionRows{q1, q2}
        << qsizetype(3);
    // Rows of six and of nine empty cells count as empty rows, not as short or long questions, so
    // skipped is 2.
    QTest::newRow("rows of commas, as spreadsheets write them")
        << QuestionRows{header, q1, cells(6), cells(9)} << QString() << QuestionRows{q1} << qsizetype(2);
    QTest::newRow("a cell of blanks is text") << QuestionRows{header, cells(1, u" "_s)}
                                              << u"Row 2 has 1 cell; every question needs 6 (question, options A "
                                                 "to D, answer). Nothing was imported."_s
                                              << QuestionRows{} << qsizetype(0);
    QTest::newRow("short row after an empty one, named by row and line")
        << QuestionRows{header, {u"Two\nlines"_s, u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"a"_s}, cells(1), cells(3, u"x"_s)}
        << u"Row 4 (line 5 of the file) has 3 cells; every question needs 6 (question, options A to D, answer). "
           "Nothing was imported."_s
        << QuestionRows{} << qsizetype(0);
    // Packed, a cell of five bytes has a header that is the byte of a line feed: no line for it.
    QTest::newRow("short row after cells of five bytes")
        << QuestionRows{header, question(u"Five?"_s, u"abcde"_s), cells(2, u"x"_s)}
        << u"Row 3 has 2 cells; every question needs 6 (question, options A to D, answer). Nothing was imported."_s
        << QuestionRows{} << qsizetype(0);
    // With no rows at all there is no header to drop, and the file is refused with its own
    // message.
    QTest::newRow("empty file") << QuestionRows{}
                                << u"The file is empty: it holds no header and no questions. Nothing was imported."_s
                                << QuestionRows{} << qsizetype(0);
    // Each row arrives as one cell holding semicolons, which prepare reports as the wrong
    // separator rather than as a run of short rows. The trailing empty row does not change that.
    QTest::newRow("semicolons")
        << QuestionRows{{u"Question;A;B;C;D;Answer"_s}, {u"One?;a;b;c;d;a"_s}, cells(1)}
        << u"The cells of this file are separated by semicolons; they must be separated by commas. Nothing was "
           "imported."_s
        << QuestionRows{} << qsizetype(0);
    QTest::newRow("tabs") << QuestionRows{{u"Question\tA\tB\tC\tD\tAnswer"_s}, {u"One?\ta\tb\tc\td\ta"_s}}
                          << u"The cells of this file are separated by tabs; they must be separated by commas. "
                             "Nothing was imported."_s
                          << QuestionRows{} << qsizetype(0);
    // The header already has six cells, so a semicolon inside a question is plain text, not a sign
    // of a wrong separator.
    QTest::newRow("a semicolon in a file of commas is text")
        << QuestionRows{header, question(u"One; two?"_s)} << QString() << QuestionRows{question(u"One; two?"_s)}
        << qsizetype(0);
}

void TestQuestionImport::prepare_keepsQuestionsSkipsEmptyRowsRefusesShortOnes()
{
    QFETCH(QuestionRows, rows);
    QFETCH(QString, problem);
    QFETCH(QuestionRows, questions);
    QFETCH(qsizetype, skipped);
    // prepared.questions stays packed; unpackRows turns it back into rows for comparison.
    const QuestionImport::Prepared prepared = QuestionImport::prepare(PackedRows::fromRows(rows));
    QCOMPARE(prepared.problem, problem);
    // ok() must be true exactly when no problem message was set.
    QCOMPARE(prepared.ok(), problem.isEmpty());
    QCOMPARE(unpackRows(prepared.questions), questions);
    // skippedEmpty is checked only on success, because the refused cases give no expected count
    // for it.
    if (prepared.ok())
        QCOMPARE(prepared.skippedEmpty, skipped);
}

void TestQuestionImport::prepare_notesAnswersThatMatchNoOption_data()
{
    QTest::addColumn<QuestionRows>("rows");
    QTest::addColumn<QList<Place>>("named");
    QTest::addColumn<QString>("message");

    const QStringList twoLineHeader = {u"Question\n(text)"_s, u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"Answer"_s};
    QTest::newRow("every answer an option")
        << QuestionRows{header, question(u"One?"_s, u"d"_s)} << QList<Place>{} << QString();
    QTest::newRow("two rows below a header of two lines")
        << QuestionRows{twoLineHeader, question(u"One?"_s), question(u"Two?"_s, u"A"_s), question(u"Three?"_s, u"b "_s)}
        << QList<Place>{{3, 4}, {4, 5}}
        << u"Rows 3 and 4 (lines 4 and 5): the answer is none of the four options; no student can get these right."_s;
    // The empty row 2 is skipped but still counted, so the question is row 3. Here the line is
    // shown even though it equals the row.
    QTest::newRow("one row, after a skipped empty one")
        << QuestionRows{header, cells(1), question(u"One?"_s, u"e"_s)} << QList<Place>{{3, 3}}
        << u"Row 3 (line 3): the answer is none of the four options; no student can get this right."_s;
    QuestionRows many = {header};
    for (int i = 0; i < 8; ++i)
        many.append(question(u"Q%1"_s.arg(i), u"x"_s));
    // Only the first five Places are kept in noMatchingAnswer. The message names those five and
    // sums the other 3 as more rows.
    QTest::newRow("the first five of eight") << many << QList<Place>{{2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}}
                                             << u"Rows 2, 3, 4, 5 and 6 (lines 2, 3, 4, 5 and 6) and 3 more rows: the "
                                                "answer is none of the four options; no student can get these right."_s;
}

void TestQuestionImport::prepare_notesAnswersThatMatchNoOption()
{
    QFETCH(QuestionRows, rows);
    QFETCH(QList<Place>, named);
    QFETCH(QString, message);
    const QuestionImport::Prepared prepared = QuestionImport::prepare(PackedRows::fromRows(rows));
    QVERIFY(prepared.ok());
    QCOMPARE(prepared.noMatchingAnswer, named);
    QCOMPARE(QuestionImport::answersMessage(prepared), message);
    // Still imported: the file format stays.
    QCOMPARE(prepared.questions.size(), rows.size() - 1 - prepared.skippedEmpty);
}

void TestQuestionImport::importedMessage_countsQuestionsAndSkippedRows_data()
{
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("empty");
    QTest::addColumn<QString>("message");
    QTest::newRow("120") << 120 << 0 << u"Imported 120 questions."_s;
    QTest::newRow("one") << 1 << 0 << u"Imported 1 question."_s;
    QTest::newRow("none") << 0 << 0 << u"Imported 0 questions."_s;
    QTest::newRow("one empty row") << 2 << 1 << u"Imported 2 questions. 1 empty row was skipped."_s;
    QTest::newRow("empty rows") << 3 << 4 << u"Imported 3 questions. 4 empty rows were skipped."_s;
}

void TestQuestionImport::importedMessage_countsQuestionsAndSkippedRows()
{
    QFETCH(int, questions);
    QFETCH(int, empty);
    QFETCH(QString, message);
    QuestionRows rows = {header};
    for (int i = 0; i < questions; ++i)
        rows.append(question(u"Q%1"_s.arg(i)));
    // Each empty row goes in at 1 plus (2i mod size), which is never before the header and never
    // past the end. With 3 questions and 4 empties, the size starts at 4 and the inserts land at
    // 1, 3, 5 and 7, the last one appending.
    for (int i = 0; i < empty; ++i)
        rows.insert(1 + i * 2 % rows.size(), cells(6));
    // The word "question" is singular for 1, and the skipped-row clause appears only when rows
    // were skipped, with its own singular for 1.
    QCOMPARE(QuestionImport::importedMessage(QuestionImport::prepare(PackedRows::fromRows(rows))), message);
}

QTEST_GUILESS_MAIN(TestQuestionImport)
#include "tst_questionimport.moc"
