// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/ResultCsv.h"

#include "utils.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QVarLengthArray>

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

bool startsFormula(QStringView text)
{
    if (text.isEmpty())
        return false;
    const QChar first = text.front();
    return first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' || first == u'\r';
}

// The file's bytes, written straight as UTF-8: no QString per cell or row, and ASCII copied a
// character at a time into room made once per cell.
class Writer {
public:
    explicit Writer(qsizetype expected) { m_out.reserve(expected); }

    void raw(const char* text, qsizetype size) { m_out.append(text, size); }
    void raw(const QByteArray& bytes) { m_out.append(bytes); }
    void raw(char c) { m_out.append(c); }

    // The cell as ResultCsv::cell writes it.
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
        if (quote)
            m_out.append('"');
        if (guard)
            m_out.append('\'');
        if (ascii) {
            const qsizetype at = m_out.size();
            m_out.resize(at + text.size() + quotes);
            char* p = m_out.data() + at;
            for (const QChar c : text) {
                *p++ = char(c.unicode());
                if (c == u'"')
                    *p++ = '"';
            }
        } else {
            // The same conversion as QString::toUtf8 of the whole text; a '"' byte is never part
            // of a longer sequence, so quotes are doubled on the bytes.
            const QByteArray utf8 = text.toUtf8();
            if (quotes == 0) {
                m_out.append(utf8);
            } else {
                for (const char b : utf8) {
                    m_out.append(b);
                    if (b == '"')
                        m_out.append('"');
                }
            }
        }
        if (quote)
            m_out.append('"');
    }

    QByteArray take() { return std::move(m_out); }

private:
    QByteArray m_out;
};

// The name as the results page shows it: upper-cased by the full Unicode rules ("ß" becomes "SS").
void appendUpper(Writer& out, QStringView name)
{
    bool ascii = true;
    for (const QChar c : name)
        ascii = ascii && c.unicode() < 0x80;
    if (!ascii) {
        out.cell(name.toString().toUpper());
        return;
    }
    QVarLengthArray<char16_t, 64> upper(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t u = name[i].unicode();
        upper[i] = u >= u'a' && u <= u'z' ? char16_t(u - 0x20) : u;
    }
    out.cell(QStringView(upper.constData(), upper.size()));
}

} // namespace

QString ResultCsv::defaultFileName(QDate date)
{
    return u"tallyfern-results-"_s + date.toString(u"yyyy-MM-dd"_s) + u".csv"_s;
}

QString ResultCsv::cell(const QString& text)
{
    bool guard = false;
    if (!text.isEmpty()) {
        const QChar first = text.front();
        guard = first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' || first == u'\r';
    }
    bool quote = false;
    for (const QChar c : text) {
        if (c == u',' || c == u'"' || c == u'\r' || c == u'\n') {
            quote = true;
            break;
        }
    }
    if (!guard && !quote)
        return text;
    QString value = guard ? u'\'' + text : text;
    if (!quote)
        return value;
    value.replace(u"\""_s, u"\"\""_s);
    return u'"' + value + u'"';
}

QByteArray ResultCsv::encode(const QList<AttemptValue>& attempts)
{
    Writer out(64 + attempts.size() * 56);
    out.raw(QByteArrayLiteral("\xEF\xBB\xBF"
                              "Roll number,Name,Class,Subject,Score,Out of,Percent,Status\r\n"));
    // The last four cells of a scored row, made once for each score text (a class has a few).
    QHash<quint64, QByteArray> scoreCells;
    for (const AttemptValue& attempt : attempts) {
        const StudentKeyViews parts = studentKeyViews(attempt.key);
        out.cell(parts.rollNumber);
        out.raw(',');
        appendUpper(out, parts.name);
        out.raw(',');
        out.cell(parts.className);
        out.raw(',');
        out.cell(parts.subject);
        out.raw(',');
        if (const std::optional<Score> score = parseScore(attempt.value)) {
            QByteArray& cells = scoreCells[(quint64(quint32(score->correct)) << 32) | quint32(score->outOf)];
            if (cells.isEmpty())
                cells = QByteArray::number(score->correct) + ',' + QByteArray::number(score->outOf) + ',' +
                        percentText(score->percent()).toLatin1() + ",Submitted";
            out.raw(cells);
        } else {
            out.raw(",,,", 3);
            out.cell(attempt.value);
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
    // QSaveFile writes a temporary file in the same folder and renames it on commit().
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return fail(u"%1 cannot be written: %2"_s.arg(shown, file.errorString()));
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(u"%1 cannot be written: %2"_s.arg(shown, why));
    }
    if (!file.commit())
        return fail(u"%1 cannot be written: %2"_s.arg(shown, file.errorString()));
    return true;
}
