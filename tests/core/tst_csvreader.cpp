// SPDX-License-Identifier: GPL-3.0-or-later
#include "questions/QuestionFile.h"
#include "rows_reference.h"
#include "text/CsvReader.h"

#include "csv_reference.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <QCoroTask>

using namespace Qt::StringLiterals;

namespace {

// The outcome of one reading: the rows, or errorOffset set to the byte where decoding failed (-1
// when there is no fault). The defaulted == compares both.
struct Outcome {
    QuestionRows rows;
    qint64 errorOffset = -1;
    bool operator==(const Outcome&) const = default;
};

using RowEnd = CsvReader::RowEnd;

// A fault prints alone. Otherwise each row is printed in brackets and each cell in angle brackets,
// with CR and LF escaped so a failure message stays on one line.
QString show(const Outcome& o)
{
    if (o.errorOffset >= 0)
        return u"<not UTF-8 at %1>"_s.arg(o.errorOffset);
    QString s;
    for (const QStringList& row : o.rows) {
        s += u'[';
        for (const QString& cell : row) {
            QString c = cell;
            c.replace(u'\r', u"\\r"_s).replace(u'\n', u"\\n"_s);
            s += u'<' + c + u'>';
        }
        s += u']';
    }
    return s;
}

// Feeds the bytes cut at the given positions (ascending, within the bytes).
Outcome readCut(const QByteArray& bytes, const QList<qsizetype>& cuts, RowEnd rowEnd = RowEnd::CrLf)
{
    // rowEnd picks the dialect (CR LF ends a row) or the line-feed reading (LF ends a row).
    CsvReader reader(rowEnd);
    qsizetype from = 0;
    for (qsizetype cut : cuts) {
        // Each piece runs from the previous cut up to this one. A cut at 0, at the end, or equal
        // to the previous cut feeds an empty piece.
        reader.feed(QByteArrayView(bytes).sliced(from, cut - from));
        from = cut;
    }
    reader.feed(QByteArrayView(bytes).sliced(from));
    // finish() ends the last row when the input has no row end, and reports a multi-byte sequence
    // left cut off at the end.
    reader.finish();
    // unpackRows turns the reader's packed rows into plain lists of strings.
    return {unpackRows(reader.rows()), reader.errorOffset()};
}

// The bytes whole, cut once at every position, cut into single bytes, and for short input cut
// twice at every pair of positions: all must give the same outcome.
void checkEveryCut(const QByteArray& bytes, const Outcome& expected, RowEnd rowEnd = RowEnd::CrLf)
{
    // The whole input must already match, before any cutting is tried.
    const Outcome whole = readCut(bytes, {}, rowEnd);
    QVERIFY2(whole == expected, qPrintable(u"whole: "_s + show(whole) + u"\nexpected: "_s + show(expected)));
    // i runs from 0 to the size inclusive, so empty first and last pieces are tried too.
    for (qsizetype i = 0; i <= bytes.size(); ++i) {
        const Outcome got = readCut(bytes, {i}, rowEnd);
        QVERIFY2(got == expected, qPrintable(u"cut at %1: "_s.arg(i) + show(got)));
    }
    QList<qsizetype> everyByte;
    // Cuts from 1 to size-1 give one feed per byte.
    for (qsizetype i = 1; i < bytes.size(); ++i)
        everyByte.append(i);
    const Outcome bytewise = readCut(bytes, everyByte, rowEnd);
    QVERIFY2(bytewise == expected, qPrintable(u"byte by byte: "_s + show(bytewise)));
    // All pairs i <= j cost (n+1)(n+2)/2 readings, so this is limited to short input: 861 readings
    // for 40 bytes.
    if (bytes.size() <= 40) {
        for (qsizetype i = 0; i <= bytes.size(); ++i)
            for (qsizetype j = i; j <= bytes.size(); ++j) {
                const Outcome got = readCut(bytes, {i, j}, rowEnd);
                QVERIFY2(got == expected, qPrintable(u"cut at %1 and %2: "_s.arg(i).arg(j) + show(got)));
            }
    }
}

QStringList cells(std::initializer_list<QString> list)
{
    return QStringList(list);
}

} // namespace

// The slots are declared here and defined below, each _data slot feeding the slot of the same
// name.
class TestCsvReader : public QObject {
    Q_OBJECT

private slots:
    void dialect_data();
    void dialect();
    void notUtf8_data();
    void notUtf8();
    void matchesPlainReading();
    void questionFile();
    void questionFileAcrossPieces();
    void lineFeedReading_data();
    void lineFeedReading();
    void questionFile_lineEndRule_data();
    void questionFile_lineEndRule();
    void questionFile_ruleMatchesPlainReadings();
    void notUtf8_namesRowAndLine_data();
    void notUtf8_namesRowAndLine();
    void questionFile_utf16IsNamed();
    void questionFile_overTheLimitIsRefusedUnread();
    void questionFile_longCellAcrossManyPieces();
};

void TestCsvReader::dialect_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QuestionRows>("rows");

    // Every row of the question files here ends with CR LF.
    const QByteArray header = "Question,A,B,C,D,Answer\r\n";
    const QuestionRows three = {
        cells({u"Question"_s, u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"Answer"_s}),
        cells({u"2+2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"4"_s}),
        cells({u"Capital of France"_s, u"Paris"_s, u"Rome"_s, u"Oslo"_s, u"Bern"_s, u"Paris"_s}),
        cells({u"Largest planet"_s, u"Mars"_s, u"Venus"_s, u"Jupiter"_s, u"Earth"_s, u"Jupiter"_s}),
    };
    // The body has no row end after its last row, so each test row can add or leave out the final
    // CR LF.
    const QByteArray body = "2+2,3,4,5,6,4\r\nCapital of France,Paris,Rome,Oslo,Bern,Paris\r\n"
                            "Largest planet,Mars,Venus,Jupiter,Earth,Jupiter";
    QTest::newRow("header and three rows, each ending with CR LF") << header + body + "\r\n" << three;
    QTest::newRow("no CR LF after the last row") << header + body << three;
    // The byte-order mark at the very start is dropped and gives no character.
    QTest::newRow("byte-order mark before the header") << "\xEF\xBB\xBF" + header + body + "\r\n" << three;
    // In the dialect a lone LF is text, so the whole input is one row whose cells hold the line
    // feeds.
    QTest::newRow("rows ended by LF alone are one row")
        << QByteArray("Q,A\nx,y\nz,w\n") << QuestionRows{cells({u"Q"_s, u"A\nx"_s, u"y\nz"_s, u"w\n"_s})};
    QTest::newRow("empty file") << QByteArray() << QuestionRows{};
    QTest::newRow("byte-order mark alone") << QByteArray("\xEF\xBB\xBF") << QuestionRows{};
    // Only the first three bytes of the file count as a byte-order mark. The same bytes later are
    // the character U+FEFF.
    QTest::newRow("byte-order mark later is text") << QByteArray("a,\xEF\xBB\xBF"
                                                                 "b\r\n\xEF\xBB\xBF")
                                                   << QuestionRows{cells({u"a"_s, u"\uFEFFb"_s}), cells({u"\uFEFF"_s})};
    QTest::newRow("second byte-order mark at the start is text")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFq") << QuestionRows{cells({u"\uFEFFq"_s})};
    QTest::newRow("quoted comma, CR LF and doubled quote")
        << QByteArray("h\r\n\"a, b\r\nsaid \"\"hi\"\"\",next\r\n")
        << QuestionRows{cells({u"h"_s}), cells({u"a, b\r\nsaid \"hi\""_s, u"next"_s})};
    // Cells are neither trimmed nor turned into numbers: spaces and leading zeros stay.
    QTest::newRow("digits plain and quoted, blanks kept")
        << QByteArray("42,\"42\", 4 2 ,007,\"007\"")
        << QuestionRows{cells({u"42"_s, u"42"_s, u" 4 2 "_s, u"007"_s, u"007"_s})};
    // A quote that does not open a cell is dropped. The quote after the space in " \"q,r\"" does
    // not open quoting, so the comma there still splits the cell.
    QTest::newRow("quote inside an unquoted cell is dropped")
        << QByteArray("ab\"c,x\"\"y, \"q,r\"") << QuestionRows{cells({u"abc"_s, u"xy"_s, u" q"_s, u"r"_s})};
    // A quote followed by text is dropped rather than closing the cell. The cell stays quoted, so
    // the commas up to the next quote are text.
    QTest::newRow("closing quote followed by text: the cell runs on")
        << QByteArray("\"ab\"cd,e,f\",g\r\nh") << QuestionRows{cells({u"abcd,e,f"_s, u"g"_s}), cells({u"h"_s})};
    QTest::newRow("dropped quote then CR LF inside the quoted cell")
        << QByteArray("\"a\"b\r\nc\"\r\nd") << QuestionRows{cells({u"ab\r\nc"_s}), cells({u"d"_s})};
    QTest::newRow("several dropped quotes") << QByteArray("\"a\"b\"c\"") << QuestionRows{cells({u"abc"_s})};
    // An opening quote without a closing one takes everything to the end, row ends included.
    QTest::newRow("quoted cell never closed takes the rest")
        << QByteArray("x,\"open,\r\nstill\r\n") << QuestionRows{cells({u"x"_s, u"open,\r\nstill\r\n"_s})};
    QTest::newRow("closing quote at the end") << QByteArray("\"a\"") << QuestionRows{cells({u"a"_s})};
    QTest::newRow("doubled quote at the end") << QByteArray("\"a\"\"") << QuestionRows{cells({u"a\""_s})};
    // The opening quote, then a doubled quote as one literal quote, then the end of input.
    QTest::newRow("three quotes") << QByteArray("\"\"\"") << QuestionRows{cells({u"\""_s})};
    // A quote followed by a lone CR is dropped, and the cell stays quoted. The next quote,
    // followed by CR LF, closes the cell and ends the row.
    QTest::newRow("quote then lone CR is text, cell stays quoted")
        << QByteArray("\"a\"\rb,c\"\r\nz") << QuestionRows{cells({u"a\rb,c"_s}), cells({u"z"_s})};
    QTest::newRow("quote then CR at the end") << QByteArray("\"a\"\r") << QuestionRows{cells({u"a\r"_s})};
    QTest::newRow("quote, CR, quote, CR LF")
        << QByteArray("\"a\"\r\"\r\nb") << QuestionRows{cells({u"a\r"_s}), cells({u"b"_s})};
    // A quoted empty cell "" gives an empty cell just as nothing between commas does.
    QTest::newRow("empty cells") << QByteArray(",,\r\na,\r\n\"\",\"\"\r\n\"\"")
                                 << QuestionRows{cells({u""_s, u""_s, u""_s}), cells({u"a"_s, u""_s}),
                                                 cells({u""_s, u""_s}), cells({u""_s})};
    QTest::newRow("comma at the very end") << QByteArray("a,") << QuestionRows{cells({u"a"_s, u""_s})};
    QTest::newRow("comma alone") << QByteArray(",") << QuestionRows{cells({u""_s, u""_s})};
    // A final CR LF ends the last row without starting another, so "b\r\n\r\n" gives b and then
    // one empty row.
    QTest::newRow("empty lines are rows of one empty cell")
        << QByteArray("a\r\n\r\nb\r\n\r\n")
        << QuestionRows{cells({u"a"_s}), cells({u""_s}), cells({u"b"_s}), cells({u""_s})};
    QTest::newRow("CR LF alone") << QByteArray("\r\n") << QuestionRows{cells({u""_s})};
    QTest::newRow("lone CR and LF are text")
        << QByteArray("a\rb,c\nd,\r,\n\r\na\r")
        << QuestionRows{cells({u"a\rb"_s, u"c\nd"_s, u"\r"_s, u"\n"_s}), cells({u"a\r"_s})};
    // Only a CR directly before LF takes part in a row end. Any CR before it is text, and so is a
    // CR at the end of the input.
    QTest::newRow("CR before CR LF") << QByteArray("a\r\r\nb\r\r")
                                     << QuestionRows{cells({u"a\r"_s}), cells({u"b\r\r"_s})};
    QTest::newRow("LF CR is no row end") << QByteArray("a\n\rb") << QuestionRows{cells({u"a\n\rb"_s})};
    // The reader puts no limit of six cells on a row.
    QTest::newRow("more than six cells") << QByteArray("q,a,b,c,d,a,x,y")
                                         << QuestionRows{cells(
                                                {u"q"_s, u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"a"_s, u"x"_s, u"y"_s})};
    QTest::newRow("non-ASCII text of every length")
        << QByteArray("\xC2\x80\xC3\xA9,\xE0\xA0\x80\xE6\x97\xA5\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF,"
                      "\xF0\x90\x80\x80\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF,\"\xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\x82\"")
        << QuestionRows{cells({u"\u0080\u00E9"_s, u"\u0800\u65E5\uD7FF\uE000\uFFFF"_s,
                               QString::fromUcs4(U"\U00010000\U0001F600\U0010FFFF"), u"\u0939\u093F\u0902"_s})};
    // The length 7 is given because the literal holds NUL bytes, at which a plain char pointer
    // would stop.
    QTest::newRow("NUL is an ordinary character")
        << QByteArray("a\0b,\"\0\"", 7) << QuestionRows{cells({u"a"_s + QChar(0) + u"b"_s, QString(QChar(0))})};
    // Packed, a cell of up to 63 bytes has a header of one byte, a longer one of two: both, collected
    // across cuts and shortened by a doubled quote.
    QTest::newRow("cells of 63 and 64 bytes")
        << "\"" + QByteArray(30, 'a') + "\"\"" + QByteArray(32, 'b') + "\",\"" + QByteArray(31, 'a') + "\"\"" +
               QByteArray(32, 'b') + "\"\r\n" + QByteArray(64, 'c')
        << QuestionRows{
               cells({QString(30, u'a') + u'"' + QString(32, u'b'), QString(31, u'a') + u'"' + QString(32, u'b')}),
               cells({QString(64, u'c')})};
    // The cells are 36 and 43 characters, and the trailing comma adds an empty third cell. In the
    // second row the stray quote is dropped and the lone CR is kept.
    QTest::newRow("long cells around the special bytes")
        << QByteArray("abcdefghijklmnopqrstuvwxyz0123456789,\"ABCDEFGHIJKLMNOPQRSTUVWXYZ\"\"abcdefghijklmnop\",\r\n"
                      "0123456789abcdef\"0123456789abcdef\r0123456789abcdef\r\n")
        << QuestionRows{cells({u"abcdefghijklmnopqrstuvwxyz0123456789"_s,
                               u"ABCDEFGHIJKLMNOPQRSTUVWXYZ\"abcdefghijklmnop"_s, u""_s}),
                        cells({u"0123456789abcdef0123456789abcdef\r0123456789abcdef"_s})};
}

void TestCsvReader::dialect()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QuestionRows, rows);
    // -1: none of these inputs is expected to fail decoding.
    checkEveryCut(bytes, {rows, -1});
}

void TestCsvReader::notUtf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("offset");

    // The offset is the index of the first byte of the sequence that fails. Here it is the lone
    // byte at index 2.
    QTest::newRow("lone continuation byte") << QByteArray("ab\x80") << qint64(2);
    QTest::newRow("C0 overlong") << QByteArray("a,\xC0\x80") << qint64(2);
    QTest::newRow("C1 overlong") << QByteArray("\xC1\xBF") << qint64(0);
    QTest::newRow("3-byte overlong") << QByteArray("x\xE0\x80\xAF") << qint64(1);
    QTest::newRow("4-byte overlong") << QByteArray("xy\xF0\x8F\xBF\xBF") << qint64(2);
    QTest::newRow("high surrogate") << QByteArray("\"q\xED\xA0\x80\"") << qint64(2);
    QTest::newRow("low surrogate") << QByteArray("q\xED\xBF\xBF") << qint64(1);
    QTest::newRow("above U+10FFFF") << QByteArray("q\xF4\x90\x80\x80") << qint64(1);
    QTest::newRow("F5 lead byte") << QByteArray("\xF5\x80\x80\x80") << qint64(0);
    // "abc,def\r\n" is 9 bytes, so the bad byte sits at 9.
    QTest::newRow("FF byte") << QByteArray("abc,def\r\n\xFF") << qint64(9);
    QTest::newRow("ASCII instead of continuation") << QByteArray("\xC3(") << qint64(0);
    QTest::newRow("bad third byte") << QByteArray("ok,\xE2\x82(") << qint64(3);
    // The sequence that starts at 0 is broken by the second lead byte, so the fault is placed at 0
    // and not at 2.
    QTest::newRow("lead byte instead of continuation") << QByteArray("\xE6\x97\xE6\x97\xA5") << qint64(0);
    // A sequence cut off at the end can only be found by finish(). Its offset is where it began.
    QTest::newRow("cut off at the end") << QByteArray("abc\xE2\x82") << qint64(3);
    QTest::newRow("4-byte cut off at the end") << QByteArray("\xF0\x9F\x98") << qint64(0);
    QTest::newRow("lead byte at the end") << QByteArray("a,b,\xC3") << qint64(4);
    QTest::newRow("quote between lead and continuation") << QByteArray("a\xC3\"\xA9") << qint64(1);
    QTest::newRow("comma between lead and continuation") << QByteArray("\xC3,\xA9") << qint64(0);
    QTest::newRow("cut-off byte-order mark") << QByteArray("\xEF\xBB") << qint64(0);
    // The offset counts from the first byte of the file, byte-order mark included.
    QTest::newRow("offset counts the byte-order mark") << QByteArray("\xEF\xBB\xBF\x80") << qint64(3);
    // After a run of 40 plain bytes, the fault is still placed at its own index.
    QTest::newRow("fault after 40 ASCII bytes")
        << QByteArray("0123456789012345678901234567890123456789\xBF") << qint64(40);
}

void TestCsvReader::notUtf8()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, offset);
    // A fault leaves no rows, whatever the cuts.
    checkEveryCut(bytes, {{}, offset});

    CsvReader reader;
    // Either feed() or finish() reports the fault. The cut-off cases only fail at finish().
    QVERIFY(!(reader.feed(bytes) && reader.finish()));
    QVERIFY(reader.failed());
    QVERIFY(reader.rows().isEmpty());
    // Once failed, the reader refuses all further input and keeps its row list empty.
    QVERIFY(!reader.feed("more,text\r\n")); // input after the fault is ignored
    QVERIFY(reader.rows().isEmpty());
}

// Random short inputs over the dialect's special characters, read by the reader in random
// pieces and by the plain character-by-character reading in the test helper.
void TestCsvReader::matchesPlainReading()
{
    // Row ends and doubled quotes are also whole items of the alphabet, so they come up often.
    // Multi-byte characters and a long plain run are mixed in.
    static const QByteArray alphabet[] = {"a",
                                          "b",
                                          " ",
                                          ",",
                                          "\"",
                                          "\r",
                                          "\n",
                                          "\r\n",
                                          "\"\"",
                                          "\xC3\xA9",
                                          "\xE6\x97\xA5",
                                          "\xF0\x9F\x98\x80",
                                          "abcdefghijklmnopqrstu"};
    // A fixed seed makes every run check the same 3000 inputs.
    QRandomGenerator random(20240611);
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes;
        // About one input in eight starts with a byte-order mark.
        if (random.bounded(8) == 0)
            bytes = "\xEF\xBB\xBF";
        const int parts = random.bounded(1, 40);
        for (int i = 0; i < parts; ++i)
            bytes += alphabet[random.bounded(int(std::size(alphabet)))];
        if (random.bounded(10) == 0) // sometimes break the encoding
            bytes[random.bounded(int(bytes.size()))] = char(0x80 + random.bounded(0x80));
        const std::optional<QuestionRows> plain = CsvReference::read(bytes);
        QList<qsizetype> cuts;
        // Cuts come at random gaps of 1 to 7 bytes.
        for (qsizetype at = random.bounded(1, 8); at < bytes.size(); at += random.bounded(1, 8))
            cuts.append(at);
        const Outcome got = readCut(bytes, cuts);
        if (!plain) {
            // Only the fact of a fault is compared with the reference, not where it was found.
            QVERIFY2(got.errorOffset >= 0, bytes.toHex(' ').constData());
            continue;
        }
        QVERIFY2(got == (Outcome{*plain, -1}), qPrintable(QString::fromLatin1(bytes.toHex(' ')) + u"\ngot:      "_s +
                                                          show(got) + u"\nexpected: "_s + show({*plain, -1})));
    }
}

void TestCsvReader::questionFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The lambda's QVERIFY and QCOMPARE return from the lambda only.
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
    };
    // A byte-order mark, then a quoted cell whose commas stay in the cell.
    write(u"fine.csv"_s, "\xEF\xBB\xBFQuestion,A,B,C,D,Answer\r\n\"1, 2 or 3\",1,2,3,4,1\r\n");
    write(u"latin1.csv"_s, "Question,A\r\nCaf\xE9,b\r\n");
    write(u"empty.csv"_s, "");

    // The reading is a coroutine. waitFor runs it to its end here.
    const CsvReadResult fine = QCoro::waitFor(getPlatFormDependentCSVData(dir.filePath(u"fine.csv"_s)));
    QVERIFY2(fine.ok(), qPrintable(fine.error));
    QCOMPARE(unpackRows(fine.rows), (QuestionRows{cells({u"Question"_s, u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"Answer"_s}),
                                                  cells({u"1, 2 or 3"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"1"_s})}));

    const CsvReadResult empty = QCoro::waitFor(getPlatFormDependentCSVData(dir.filePath(u"empty.csv"_s)));
    QVERIFY(empty.ok());
    QVERIFY(empty.rows.isEmpty());

    const CsvReadResult latin1 = QCoro::waitFor(getPlatFormDependentCSVData(dir.filePath(u"latin1.csv"_s)));
    QVERIFY(!latin1.ok());
    QVERIFY(latin1.rows.isEmpty());
    // "Question,A\r\n" is 12 bytes and "Caf" 3 more, so the Latin-1 byte is at 15.
    QCOMPARE(latin1.errorOffset, 15);
    QVERIFY2(latin1.error.contains(u"not valid UTF-8 at byte 15"_s), qPrintable(latin1.error));

    // An empty path is refused with its own message before any file is touched.
    const CsvReadResult noPath = QCoro::waitFor(getPlatFormDependentCSVData(QString()));
    QVERIFY(!noPath.ok());
    QCOMPARE(noPath.error, u"No file was chosen."_s);

    const QString missingPath = dir.filePath(u"missing.csv"_s);
    const CsvReadResult missing = QCoro::waitFor(getPlatFormDependentCSVData(missingPath));
    QVERIFY(!missing.ok());
    // The reason after the colon is the system's own words, in its language: only the program's part is compared.
    QVERIFY2(missing.error.startsWith(u"The file %1 cannot be opened: "_s.arg(missingPath)), qPrintable(missing.error));
    QVERIFY2(missing.error.size() > u"The file %1 cannot be opened: ."_s.arg(missingPath).size(),
             qPrintable(missing.error));

    // A folder cannot be read as a question file and gives no rows.
    const CsvReadResult directory = QCoro::waitFor(getPlatFormDependentCSVData(dir.path()));
    QVERIFY(!directory.ok());
    QVERIFY(directory.rows.isEmpty());
}

// A file of several 64 KiB pieces, with a quoted CR LF, a doubled quote and a multi-byte
// character on each piece boundary.
void TestCsvReader::questionFileAcrossPieces()
{
    // The pieces in which the file is read, by the comment on this test.
    constexpr qsizetype piece = 64 * 1024;
    QByteArray bytes = "Question,A,B,C,D,Answer\r\n";
    QuestionRows expected = {cells({u"Question"_s, u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"Answer"_s})};
    // Each straddler is a cell placed so that its byte at firstInNextPiece is the first byte of
    // the next piece.
    struct Straddler {
        QByteArray bytes;
        qsizetype firstInNextPiece; // index of the byte that lands on the piece boundary
        QString text;
    };
    const Straddler straddlers[] = {
        {"\"line one\r\nline two\"", 10, u"line one\r\nline two"_s},
        {"\"say \"\"yes\"\"\"", 6, u"say \"yes\""_s},
        {"caf\xC3\xA9", 4, u"caf\u00E9"_s},
    };
    for (int k = 0; k < 3; ++k) {
        const Straddler& s = straddlers[k];
        const qsizetype boundary = piece * (k + 1);
        int i = 0;
        // Filler rows are added while at least 40 bytes of room remain. Each filler row is shorter
        // than that, so the loop never passes the boundary.
        while (bytes.size() + 40 + s.firstInNextPiece < boundary) {
            bytes += "Question " + QByteArray::number(i) + ",a,b,c,d,a\r\n";
            expected.append(cells({u"Question "_s + QString::number(i), u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"a"_s}));
            ++i;
        }
        // pad, then the straddling cell as the second cell of its row
        const QByteArray pad(boundary - s.firstInNextPiece - bytes.size() - 1, 'x');
        bytes += pad + ",";
        QCOMPARE(bytes.size() + s.firstInNextPiece, boundary);
        bytes += s.bytes + ",b,c,d,a\r\n";
        expected.append(cells({QString::fromLatin1(pad), s.text, u"b"_s, u"c"_s, u"d"_s, u"a"_s}));
    }
    // The first straddler's CR is the last byte of the first piece, at 65535.
    QCOMPARE(bytes.indexOf("\r\nline"), piece - 1);

    QTemporaryDir dir;
    QFile f(dir.filePath(u"big.csv"_s));
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
    f.close();
    // The file holds several 64 KiB pieces, so the reading has to carry cells, quotes and
    // characters from one piece into the next.
    const CsvReadResult result = QCoro::waitFor(getPlatFormDependentCSVData(f.fileName()));
    QVERIFY2(result.ok(), qPrintable(result.error));
    // The row counts are compared first, so a lost or extra row shows plainly before the long
    // comparison.
    QCOMPARE(result.rows.size(), expected.size());
    QCOMPARE(unpackRows(result.rows), expected);
}

// The reader in its line-feed reading: LF ends a row where the dialect would need CR LF.
void TestCsvReader::lineFeedReading_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QuestionRows>("rows");
    // In the line-feed reading, LF alone ends each row.
    QTest::newRow("rows ended by LF") << QByteArray("Q,A\nx,y\nz,w\n")
                                      << QuestionRows{cells({u"Q"_s, u"A"_s}), cells({u"x"_s, u"y"_s}),
                                                      cells({u"z"_s, u"w"_s})};
    QTest::newRow("no LF after the last row") << QByteArray("Q\nx") << QuestionRows{cells({u"Q"_s}), cells({u"x"_s})};
    // Inside quotes, LF and CR LF are both text in this reading.
    QTest::newRow("quoted cell keeps its line breaks, CR LF included")
        << QByteArray("\"a\nb\",\"c\r\nd\"\ne") << QuestionRows{cells({u"a\nb"_s, u"c\r\nd"_s}), cells({u"e"_s})};
    // A CR is not removed before LF: "a\rb\r\n" gives the cell "a\rb\r".
    QTest::newRow("CR is text, before LF too")
        << QByteArray("a\rb\r\nc\r") << QuestionRows{cells({u"a\rb\r"_s}), cells({u"c\r"_s})};
    QTest::newRow("closing quote, then LF") << QByteArray("\"a\"\nb") << QuestionRows{cells({u"a"_s}), cells({u"b"_s})};
    // As in the dialect, the stray quote is dropped and the cell stays quoted up to the next
    // quote, which is followed by LF.
    QTest::newRow("closing quote, then CR: dropped, the cell stays quoted")
        << QByteArray("\"a\"\r,b\n\"\nc") << QuestionRows{cells({u"a\r,b\n"_s}), cells({u"c"_s})};
    QTest::newRow("empty lines") << QByteArray("a\n\n,\n")
                                 << QuestionRows{cells({u"a"_s}), cells({u""_s}), cells({u""_s, u""_s})};
    QTest::newRow("dropped quote in an unquoted cell")
        << QByteArray("a\"b\nc") << QuestionRows{cells({u"ab"_s}), cells({u"c"_s})};
}

void TestCsvReader::lineFeedReading()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QuestionRows, rows);
    checkEveryCut(bytes, {rows, -1}, RowEnd::Lf);
    // The reference reading, given true for line-feed rows, must agree.
    QCOMPARE(CsvReference::read(bytes, true), std::optional<QuestionRows>(rows));
}

// A table of question files: which reading the file gets, and its rows.
void TestCsvReader::questionFile_lineEndRule_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("lineFeedRows");
    QTest::addColumn<QuestionRows>("rows");

    const QStringList header = cells({u"Q"_s, u"A"_s});
    // A file with CR LF rows keeps the dialect.
    QTest::newRow("CR LF rows") << QByteArray("Q,A\r\nx,y\r\n") << false
                                << QuestionRows{header, cells({u"x"_s, u"y"_s})};
    QTest::newRow("LF rows, as Linux and macOS spreadsheets save them")
        << QByteArray("Q,A\nx,y\n") << true << QuestionRows{header, cells({u"x"_s, u"y"_s})};
    QTest::newRow("LF rows with a quoted line break")
        << QByteArray("Q,A\n\"two\nlines\",y\nz,w") << true
        << QuestionRows{header, cells({u"two\nlines"_s, u"y"_s}), cells({u"z"_s, u"w"_s})};
    // The CR LF here is inside a quoted first cell, so the file has no CR LF row end and takes the
    // line-feed reading.
    QTest::newRow("LF rows, a quoted CR LF in the first cell stays in it")
        << QByteArray("\"a\r\nb\",y\nz,w\n") << true
        << QuestionRows{cells({u"a\r\nb"_s, u"y"_s}), cells({u"z"_s, u"w"_s})};
    // After the first line feed the dialect sees that quote inside an unquoted cell, so the CR LF
    // ends a row there: the file keeps the dialect's reading.
    QTest::newRow("LF rows, a quoted CR LF further down ends a row by the dialect")
        << QByteArray("Q,A\n\"a\r\nb\",y\n") << false
        << QuestionRows{cells({u"Q"_s, u"A\na"_s}), cells({u"b"_s, u"y\n"_s})};
    QTest::newRow("LF rows with a byte-order mark")
        << QByteArray("\xEF\xBB\xBFQ,A\nx,y\n") << true << QuestionRows{header, cells({u"x"_s, u"y"_s})};
    // One CR LF that ends a row is enough to keep the dialect for the whole file, with the other
    // LFs left as text.
    QTest::newRow("one CR LF row end: the dialect, lone LF stays text")
        << QByteArray("Q,A\nx,y\r\nz\n") << false
        << QuestionRows{cells({u"Q"_s, u"A\nx"_s, u"y"_s}), cells({u"z\n"_s})};
    QTest::newRow("CR LF rows with a quoted LF")
        << QByteArray("Q,A\r\n\"a\nb\",y\r\n") << false << QuestionRows{header, cells({u"a\nb"_s, u"y"_s})};
    // With no line end at all, the file stays in the dialect.
    QTest::newRow("one line without a line end") << QByteArray("Q,A") << false << QuestionRows{header};
    // An LF only inside quotes does not switch the reading.
    QTest::newRow("a line feed only inside quotes")
        << QByteArray("\"Q\nA\",B") << false << QuestionRows{cells({u"Q\nA"_s, u"B"_s})};
    // Even a single row ended by LF takes the line-feed reading.
    QTest::newRow("a single row ended by LF") << QByteArray("Q,A\n") << true << QuestionRows{header};
    QTest::newRow("empty file") << QByteArray() << false << QuestionRows{};
}

void TestCsvReader::questionFile_lineEndRule()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, lineFeedRows);
    QFETCH(QuestionRows, rows);
    // readQuestionBytes reads from memory and picks the reading. The name only appears in
    // messages.
    const CsvReadResult fromBytes = readQuestionBytes(bytes, u"q.csv"_s);
    QVERIFY2(fromBytes.ok(), qPrintable(fromBytes.error));
    QCOMPARE(unpackRows(fromBytes.rows), rows);
    // lineFeedRows reports which reading the file got.
    QCOMPARE(fromBytes.lineFeedRows, lineFeedRows);
    // The reference applies the same rule to its own plain readings.
    QCOMPARE(CsvReference::readQuestionFile(bytes), std::optional<QuestionRows>(rows));

    // The file on disk reads the same (it is read twice for the line-feed reading).
    QTemporaryDir dir;
    QFile f(dir.filePath(u"q.csv"_s));
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
    f.close();
    // readQuestionFile reads from disk and is called without waitFor.
    const CsvReadResult fromFile = readQuestionFile(f.fileName());
    QCOMPARE(unpackRows(fromFile.rows), rows);
    QCOMPARE(fromFile.lineFeedRows, lineFeedRows);
}

// Random files over the special characters: the rule as the import applies it equals the rule
// applied literally to the plain readings (both of them read whole).
void TestCsvReader::questionFile_ruleMatchesPlainReadings()
{
    // There are no byte-order marks or broken bytes here, so every input is valid UTF-8 and the
    // reference must always give rows.
    static const QByteArray alphabet[] = {"a", ",", "\"", "\r", "\n", "\r\n", "\"\"", "\xC3\xA9", "bcd"};
    // A fixed seed, as in matchesPlainReading.
    QRandomGenerator random(20261216);
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes;
        const int parts = random.bounded(1, 30);
        for (int i = 0; i < parts; ++i)
            bytes += alphabet[random.bounded(int(std::size(alphabet)))];
        // Each file is read whole, with no cuts.
        const CsvReadResult got = readQuestionBytes(bytes, u"q.csv"_s);
        const std::optional<QuestionRows> plain = CsvReference::readQuestionFile(bytes);
        QVERIFY(plain);
        QVERIFY2(got.ok() && unpackRows(got.rows) == *plain,
                 qPrintable(QString::fromLatin1(bytes.toHex(' ')) + u"\ngot:      "_s +
                            show({unpackRows(got.rows), -1}) + u"\nexpected: "_s + show({*plain, -1})));
    }
}

void TestCsvReader::notUtf8_namesRowAndLine_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("where");
    // "Q,A\r\n" is 5 bytes and "Caf" 3 more: byte 8, on the second row and second line.
    QTest::newRow("second row") << QByteArray("Q,A\r\nCaf\xE9,b\r\n") << u"at byte 8 (row 2, line 2)"_s;
    QTest::newRow("after a quoted line break")
        << QByteArray("Q,A\r\n\"x\r\ny\",b\r\nz,\xFF") << u"at byte 17 (row 3, line 4)"_s;
    // "Q,A\n" and "x,y\n" are 4 bytes each and "z," 2 more, so the cut lead byte is at 10.
    QTest::newRow("LF rows") << QByteArray("Q,A\nx,y\nz,\xC3(") << u"at byte 10 (row 3, line 3)"_s;
    QTest::newRow("first byte") << QByteArray("\x80") << u"at byte 0 (row 1, line 1)"_s;
    // Packed, a cell of five bytes has a header that is the byte of a line feed.
    QTest::newRow("after cells of five bytes")
        << QByteArray("abcde,fghij\r\nklmno,\xFF") << u"at byte 19 (row 2, line 2)"_s;
    // The two empty-looking lines count as rows. The cut-off sequence starts after "ab", at byte
    // 7.
    QTest::newRow("cut off at the end") << QByteArray("Q\r\n\r\nab\xE2\x82") << u"at byte 7 (row 3, line 3)"_s;
}

void TestCsvReader::notUtf8_namesRowAndLine()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, where);
    // Also past a piece boundary: the fault several pieces into the file.
    for (const QByteArray& padding : {QByteArray(), QByteArray(200 * 1024, 'p')}) {
        // The padding row ends as the file's rows do, so the file keeps its reading.
        const QByteArray end = bytes.contains("\r\n") ? "\r\n" : "\n";
        // The padding is a single-cell row of "P" and 200 KiB of 'p', which moves the fault
        // several 64 KiB pieces into the file.
        const QByteArray file = padding.isEmpty() ? bytes : "P" + padding + end + bytes;
        const CsvReadResult result = readQuestionBytes(file, u"q.csv"_s);
        QVERIFY(!result.ok());
        QVERIFY(result.rows.isEmpty());
        QString expected = where;
        if (!padding.isEmpty()) { // one more row and line, and the padding's bytes
            // Built once for every call of the test.
            static const QRegularExpression numbers(u"at byte (\\d+) \\(row (\\d+), line (\\d+)\\)"_s);
            const QRegularExpressionMatch m = numbers.match(where);
            QVERIFY(m.hasMatch());
            // With CR LF rows, byte 8 becomes 8 + 1 + 204800 + 2 = 204811. The row and the line
            // each move by one.
            expected =
                u"at byte %1 (row %2, line %3)"_s.arg(m.captured(1).toLongLong() + 1 + padding.size() + end.size())
                    .arg(m.captured(2).toInt() + 1)
                    .arg(m.captured(3).toInt() + 1);
        }
        // The message gives the file name and the place, then ends with advice on saving as UTF-8.
        QVERIFY2(result.error.contains(u"The file q.csv is not valid UTF-8 "_s + expected + u". "_s),
                 qPrintable(result.error));
        QVERIFY2(result.error.endsWith(u"Spreadsheets save UTF-8 with \"CSV UTF-8\" (Excel) or the \"Unicode (UTF-8)\" "
                                       "character set (LibreOffice)."_s),
                 qPrintable(result.error));
    }
}

void TestCsvReader::questionFile_utf16IsNamed()
{
    QTemporaryDir dir;
    for (const QByteArray& bom : {QByteArray("\xFF\xFE"), QByteArray("\xFE\xFF")}) {
        QFile f(dir.filePath(u"utf16.csv"_s));
        // The same file name is used for both marks, so Truncate clears what the first pass wrote.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QString text = u"Q,A\r\nx,y\r\n"_s;
        QByteArray bytes = bom;
        for (QChar c : text) {
            // Each character is split into its high and low byte. The FF FE mark takes the low
            // byte first, and the FE FF mark the high byte first.
            const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
            bytes += bom.at(0) == '\xFF' ? QByteArray{lo, hi} : QByteArray{hi, lo};
        }
        QCOMPARE(f.write(bytes), bytes.size());
        f.close();
        const CsvReadResult result = readQuestionFile(f.fileName());
        QVERIFY(!result.ok());
        // The message names UTF-16 rather than giving a byte offset.
        QVERIFY2(result.error.startsWith(
                     u"The file %1 is saved as UTF-16, not UTF-8. Spreadsheets save UTF-8 with "_s.arg(f.fileName())),
                 qPrintable(result.error));
    }
}

void TestCsvReader::questionFile_overTheLimitIsRefusedUnread()
{
    QTemporaryDir dir;
    QFile f(dir.filePath(u"huge.csv"_s));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Sparse: one byte over the limit takes no room on the disk, and is never read.
    QVERIFY(f.resize(maxQuestionFileBytes + 1));
    f.close();
    const CsvReadResult result = readQuestionFile(f.fileName());
    QVERIFY(!result.ok());
    // The size is shown rounded to one decimal, so one byte over the limit prints the same as the
    // limit.
    QCOMPARE(result.error, u"The file %1 is 256.0 MB; a question file may hold at most 256.0 MB."_s.arg(f.fileName()));
    // A small input still reads, which shows the refusal above comes from the size.
    QVERIFY(readQuestionBytes(QByteArray(64, 'x'), u"small.csv"_s).ok());
}

// A cell longer than the reader keeps as bytes, with multi-byte characters cut by the pieces,
// once unquoted and once quoted with doubled quotes; in both readings.
void TestCsvReader::questionFile_longCellAcrossManyPieces()
{
    QByteArray longText;
    // Each repetition holds characters of two, three and four bytes, so the pieces will cut some
    // of them. The loop stops at 3 MiB or just past it.
    while (longText.size() < 3 * 1024 * 1024)
        longText += "abc \xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80 ";
    QByteArray quoted = longText;
    // a""c reads back as a"c, so the quoted cell is shorter than its bytes.
    quoted.replace("abc", "a\"\"c");
    const QString text = QString::fromUtf8(longText);
    QString quotedText = text;
    quotedText.replace(u"abc"_s, u"a\"c"_s);
    // Once with CR LF row ends (the dialect) and once with LF (the line-feed reading).
    for (const char* end : {"\r\n", "\n"}) {
        const QByteArray bytes = "Q,A" + QByteArray(end) + longText + ",\"" + quoted + "\"" + end + "x,y" + end;
        const CsvReadResult result = readQuestionBytes(bytes, u"long.csv"_s);
        QVERIFY2(result.ok(), qPrintable(result.error));
        const QuestionRows rows = unpackRows(result.rows);
        // The header, the row of the two long cells, and x,y.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(1).size(), 2);
        QVERIFY(rows.at(1).at(0) == text);
        QVERIFY(rows.at(1).at(1) == quotedText);
        QCOMPARE(rows.at(2), cells({u"x"_s, u"y"_s}));
        QCOMPARE(CsvReference::readQuestionFile(bytes), std::optional<QuestionRows>(rows));
    }
}

// A QCoreApplication without GUI runs the slots, which is enough for the coroutines that waitFor
// drives.
QTEST_GUILESS_MAIN(TestCsvReader)
#include "tst_csvreader.moc"
