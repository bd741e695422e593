// SPDX-License-Identifier: GPL-3.0-or-later
#include "questions/utils.h"

#include "text/StringArena.h"

#include <algorithm>

#include "access/shared_pref_work.h"

using namespace Qt::StringLiterals;

namespace {

// A cell that is missing or null (a JSON null in the stored list) gives an absent field.
std::optional<QString> cell(const QStringList& row, qsizetype index)
{
    // A row too short for the index and a null cell both give nullopt. An empty but non-null
    // QString stays a present, empty field, so the two cases are told apart by isNull, not
    // isEmpty.
    if (index >= row.size() || row.at(index).isNull())
        return std::nullopt;
    return row.at(index);
}

} // namespace

QString studentDetailsText(const QString& rollNumber, const QString& name, const QString& className,
                           const QString& subject)
{
    // Only the name changes case, upper-cased by QString::toUpper; roll number, class and subject
    // go in exactly as given. For example, name "ab" gives the first line "Name: AB", and every
    // line, the last included, ends with a newline.
    return u"Name: "_s + name.toUpper() + u"\nRollnumber: "_s + rollNumber + u"\nClass: "_s + className +
           u"\nSubject: "_s + subject + u'\n';
}

namespace {

// Cased, as Unicode's final-sigma condition means it: a lower-case, upper-case or title-case letter,
// and the few other characters with a case (ordinal indicators, Roman numerals, circled letters).
bool isCased(char32_t c)
{
    // The three letter categories decide most characters. Any other character counts as cased only
    // when it is one of the listed code points or falls in one of the listed ranges.
    switch (QChar::category(c)) {
    case QChar::Letter_Lowercase:
    case QChar::Letter_Uppercase:
    case QChar::Letter_Titlecase:
        return true;
    default:
        return c == 0xAA || c == 0xBA || (c >= 0x2160 && c <= 0x217F) || (c >= 0x24B6 && c <= 0x24E9);
    }
}

// Case-ignorable: marks, format characters, modifiers and the apostrophes, periods and colons that
// may stand inside a word.
bool isCaseIgnorable(char32_t c)
{
    // A match on category returns at once. Only characters outside these categories reach the
    // explicit list of punctuation code points.
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
    case QChar::Letter_Modifier:
    case QChar::Symbol_Modifier:
        return true;
    default:
        break;
    }
    switch (c) {
    case 0x0027:
    case 0x002E:
    case 0x003A:
    case 0x00B7:
    case 0x0387:
    case 0x055F:
    case 0x05F4:
    case 0x2018:
    case 0x2019:
    case 0x2024:
    case 0x2027:
    case 0xFE13:
    case 0xFE52:
    case 0xFE55:
    case 0xFF07:
    case 0xFF0E:
    case 0xFF1A:
        return true;
    default:
        return false;
    }
}

// Whether a cased character comes before index `at` (reading backwards) or after it (forwards),
// with only case-ignorable characters between.
bool casedBefore(QStringView text, qsizetype at)
{
    // Walks back from the character before `at`, skipping case-ignorable ones, and lets the first
    // other character decide. Reaching the start of the text means no cased character comes
    // before.
    qsizetype i = at;
    while (i > 0) {
        char32_t c = text[--i].unicode();
        // A low surrogate preceded by a high one is joined into its full code point, so a
        // supplementary letter is classified by its real category. A lone surrogate is neither
        // ignorable nor cased, so it ends the walk as uncased.
        if (QChar::isLowSurrogate(c) && i > 0 && text[i - 1].isHighSurrogate()) {
            c = QChar::surrogateToUcs4(text[i - 1], text[i]);
            --i;
        }
        if (!isCaseIgnorable(c))
            return isCased(c);
    }
    return false;
}

bool casedAfter(QStringView text, qsizetype at)
{
    // Mirrors casedBefore forwards, starting just past `at`. Reaching the end means nothing cased
    // follows, which is what lets a sigma be final.
    for (qsizetype i = at + 1; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (!isCaseIgnorable(c))
            return isCased(c);
    }
    return false;
}

} // namespace

QString toLowerCase(const QString& text)
{
    constexpr char16_t capitalSigma = 0x03A3, finalSigma = 0x03C2, sigma = 0x03C3;
    // Text with no capital sigma takes the plain toLower path and is not cut into pieces.
    qsizetype at = text.indexOf(QChar(capitalSigma));
    if (at < 0)
        return text.toLower();
    // Qt lower-cases each character on its own, so the pieces between the capital sigmas can be
    // lower-cased apart and joined.
    QString lower;
    qsizetype from = 0;
    // Each pass lower-cases the slice from `from` up to the next capital sigma, appends that
    // sigma's lower form, and moves `from` past it. Trace "ΟΔΟΣ ΣΑ": the first Σ has Ο before it
    // and a space after it, so it becomes ς. The second has a space before it, so casedBefore
    // fails and it becomes σ.
    for (; at >= 0; at = text.indexOf(QChar(capitalSigma), from)) {
        lower += QStringView(text).sliced(from, at - from).toString().toLower();
        // Context is read from the original text, not from the lowered output, so adjacent capital
        // sigmas count as cased for each other. In "ΣΣ" only the second one is final.
        const bool isFinal = casedBefore(text, at) && !casedAfter(text, at);
        lower += QChar(isFinal ? finalSigma : sigma);
        from = at + 1;
    }
    // The slice after the last capital sigma is appended last. It is empty when the text ends with
    // one.
    lower += QStringView(text).sliced(from).toString().toLower();
    return lower;
}

QList<Questions> questionsFromRows(const QuestionRows& rows)
{
    QList<Questions> questions;
    // Records map one to one onto rows, so even an empty row gives a record with every field
    // absent.
    questions.reserve(rows.size());
    for (const QStringList& row : rows) {
        questions.append(Questions{.ques = cell(row, 0),
                                   .a = cell(row, 1),
                                   .b = cell(row, 2),
                                   .c = cell(row, 3),
                                   .d = cell(row, 4),
                                   .ans = cell(row, 5),
                                   .marks = 1});
    }
    return questions;
}

QList<Questions> questionsFromRows(const PackedRows& rows)
{
    QList<Questions> questions;
    questions.reserve(rows.size());
    // One arena serves the whole call, so the texts of all rows are decoded into shared blocks.
    StringArena strings;
    for (const PackedRows::Row& row : rows) {
        std::optional<QString> cells[6];
        auto it = row.begin();
        // Cells past the sixth are ignored, and the iterator advances in step with i. A shorter
        // row leaves the later entries of `cells` as nullopt.
        for (qsizetype i = 0; i < std::min<qsizetype>(6, row.size()); ++i, ++it)
            cells[i] = strings.fromValidUtf8((*it).data(), (*it).size());
        questions.append(Questions{.ques = std::move(cells[0]),
                                   .a = std::move(cells[1]),
                                   .b = std::move(cells[2]),
                                   .c = std::move(cells[3]),
                                   .d = std::move(cells[4]),
                                   .ans = std::move(cells[5]),
                                   .marks = 1});
    }
    return questions;
}

QCoro::Task<QList<Questions>> converToListOfQuestions(std::optional<QuestionRows> data)
{
    // Rows passed in are converted directly, without touching the store. Only a call without rows
    // awaits the stored list.
    if (data)
        co_return questionsFromRows(*data);
    const std::optional<QuestionRows> stored = co_await getQuestionsFromSharedPref();
    co_return stored ? questionsFromRows(*stored) : QList<Questions>{};
}

QString getStudentDetailsAsKey(const QString& className, const QString& name, const QString& rollNumber,
                               const QString& subject)
{
    // Parameters arrive class first but are handed on roll number first, which is the order the
    // key is joined in.
    return joinStudentKey(rollNumber, name, className, subject);
}

StudentKeyParts studentKeyParts(const QString& key)
{
    const StudentKeyViews v = studentKeyViews(key);
    // The views point into `key`; toString copies them so the parts stay valid after the key is
    // gone.
    return {v.rollNumber.toString(), v.name.toString(), v.className.toString(), v.subject.toString()};
}

QString getStudentDetailsFromKey(const QString& key)
{
    const StudentKeyParts parts = studentKeyParts(key);
    // Splitting and then formatting through studentDetailsText gives a key the same text as a
    // record's separate parts.
    return studentDetailsText(parts.rollNumber, parts.name, parts.className, parts.subject);
}
