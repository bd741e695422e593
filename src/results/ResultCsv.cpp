// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/ResultCsv.h"

#include "attempts/AttemptLog.h"
#include "platform/PrivateFiles.h"
#include "results/ResultStatistics.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

QString percentText(double percent)
{
    // One decimal at most, with a point whatever the locale: "60", "66.7".
    QString text = QString::number(percent, 'f', 1);
    if (text.endsWith(u".0"))
        text.chop(2);
    return text;
}

// What a spreadsheet may skip before it reads a formula: blanks and line breaks of every kind,
// the zero-width ones and a byte-order mark.
bool skippedBeforeFormula(QChar c)
{
    const char16_t u = c.unicode();
    return c.isSpace() || u == 0x200B || u == 0x200C || u == 0x200D || u == 0x2060 || u == 0xFEFF;
}

bool startsFormula(QStringView text)
{
    if (text.isEmpty())
        return false;
    const QChar first = text.front();
    if (first == u'\t' || first == u'\r')
        return true;
    for (const QChar c : text) {
        if (skippedBeforeFormula(c))
            continue;
        switch (c.unicode()) {
        case u'=':
        case u'+':
        case u'-':
        case u'@':
        case 0xFF1D: // the full-width ＝ ＋ － ＠, which spreadsheets read as their ASCII forms
        case 0xFF0B:
        case 0xFF0D:
        case 0xFF20:
            return true;
        default:
            return false;
        }
    }
    return false;
}

// The file's bytes, written straight as UTF-8 into one buffer: no QString per cell or row, ASCII
// copied a character at a time, and room checked once per cell rather than once per byte.
class Writer {
public:
    explicit Writer(qsizetype expected) : m_out(expected, Qt::Uninitialized) {}

    void raw(const char* text, qsizetype size)
    {
        char* p = room(size);
        std::memcpy(p, text, size_t(size));
        m_size += size;
    }
    void raw(char c)
    {
        *room(1) = c;
        ++m_size;
    }

    // The cell: a leading ' when it starts as a formula would, then quoted (quotes doubled) when
    // it holds a comma, a quote, CR or LF.
    void cell(QStringView text)
    {
        bool quote = false;
        bool ascii = true;
        qsizetype quotes = 0;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u >= 0x80)
                ascii = false;
            else if (u == u'"')
                ++quotes;
            else if (u == u',' || u == u'\r' || u == u'\n')
                quote = true;
        }
        quote = quote || quotes > 0;
        const bool guard = startsFormula(text);
        if (ascii) {
            char* const begin = room(text.size() + quotes + 3);
            char* p = begin;
            if (quote)
                *p++ = '"';
            if (guard)
                *p++ = '\'';
            if (quotes == 0) {
                for (const QChar c : text)
                    *p++ = char(c.unicode());
            } else {
                for (const QChar c : text) {
                    *p++ = char(c.unicode());
                    if (c == u'"')
                        *p++ = '"';
                }
            }
            if (quote)
                *p++ = '"';
            m_size += p - begin;
            return;
        }
        // The same conversion as QString::toUtf8 of the whole text; a '"' byte is never part of a
        // longer sequence, so quotes are doubled on the bytes.
        const QByteArray utf8 = text.toUtf8();
        char* const begin = room(utf8.size() + quotes + 3);
        char* p = begin;
        if (quote)
            *p++ = '"';
        if (guard)
            *p++ = '\'';
        for (const char b : utf8) {
            *p++ = b;
            if (b == '"')
                *p++ = '"';
        }
        if (quote)
            *p++ = '"';
        m_size += p - begin;
    }

    QByteArray take()
    {
        m_out.truncate(m_size);
        return std::move(m_out);
    }

private:
    // Where the next `size` bytes go, the buffer grown (doubled) only when they do not fit.
    char* room(qsizetype size)
    {
        if (m_size + size > m_out.size())
            m_out.resize(std::max(m_out.size() * 2, m_size + size));
        return m_out.data() + m_size;
    }

    QByteArray m_out;
    qsizetype m_size = 0;
};

} // namespace

QString ResultCsv::defaultFileName(QDate date)
{
    return u"tallyfern-results-"_s + date.toString(u"yyyy-MM-dd"_s) + u".csv"_s;
}

QStringList ResultCsv::attemptCells(const AttemptRecord& attempt)
{
    QStringList cells{attempt.rollNumber, attempt.nameTyped, attempt.className, attempt.subject};
    if (attempt.score && attempt.questionCount > 0) {
        const Score score{*attempt.score, attempt.questionCount};
        cells << QString::number(score.correct) << QString::number(score.outOf) << percentText(score.percent())
              << u"Submitted"_s;
    } else {
        cells << QString() << QString() << QString() << u"Not Submited"_s;
    }
    cells << AttemptLog::localTimeText(attempt.startedAt) << AttemptLog::localTimeText(attempt.submittedAt)
          << AttemptLog::durationText(attempt) << attempt.id;
    return cells;
}

QByteArray ResultCsv::encodeAttempts(const QList<AttemptRecord>& attempts)
{
    static constexpr char attemptHeader[] =
        "\xEF\xBB\xBF"
        "Roll number,Name,Class,Subject,Score,Out of,Percent,Status,Started,Submitted,Duration,Attempt id\r\n";
    // A row is about 110 bytes for the usual fields; the buffer grows if the rows are longer.
    constexpr qsizetype expectedRowSize = 112;
    Writer out(qsizetype(sizeof attemptHeader) + attempts.size() * expectedRowSize);
    out.raw(attemptHeader, qsizetype(sizeof attemptHeader) - 1);
    for (const AttemptRecord& attempt : attempts) {
        const QStringList cells = attemptCells(attempt);
        for (qsizetype i = 0; i < cells.size(); ++i) {
            if (i)
                out.raw(',');
            out.cell(cells.at(i));
        }
        out.raw("\r\n", 2);
    }
    return out.take();
}

bool ResultCsv::writeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QString shown = QDir::toNativeSeparators(path);
    if (QFileInfo(path).isDir())
        return fail(u"%1 is a folder"_s.arg(shown));
    // Checked before open(), which fixes the name the finished file takes: a link planted later is
    // replaced by the rename, never followed.
    if (const QString link = PrivateFiles::linkRefusal(path); !link.isEmpty())
        return fail(link);
    // QSaveFile writes a temporary file in the same folder and renames it on commit().
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return fail(u"%1 cannot be written: %2"_s.arg(shown, file.errorString()));
    // Results are for the account that exports them alone; the rename keeps the mode.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(u"%1 cannot be written: %2"_s.arg(shown, why));
    }
    if (!file.commit())
        return fail(u"%1 cannot be written: %2"_s.arg(shown, file.errorString()));
    return true;
}
