/*
 * Turns question rows, lists of string lists, into JSON arrays of strings and back. Writing
 * produces either a UTF-16 QString or UTF-8 bytes, reserving an estimated size and copying each
 * run that needs no escape in one append. A small recursive-descent reader over UTF-16 accepts
 * only a string array or an array of string arrays; any other shape, bad escape or trailing text
 * makes decoding return nullopt.
 */
#include "platform/JsonRows.h"

using namespace Qt::StringLiterals;

namespace {

// Indexed by a nibble 0–15, giving lowercase hex digits.
constexpr char16_t hexDigits[] = u"0123456789abcdef";

bool needsEscape(char16_t c)
{
    // Surrogates are flagged here even when paired; appendString lets a valid pair through and
    // escapes only lone halves.
    return c < 0x20 || c == u'"' || c == u'\\' || (c >= 0xD800 && c <= 0xDFFF);
}

void appendUnicodeEscape(QString& out, char16_t c)
{
    const char16_t escape[] = {u'\\', u'u', hexDigits[(c >> 12) & 0xF], hexDigits[(c >> 8) & 0xF],
                               hexDigits[(c >> 4) & 0xF], hexDigits[c & 0xF]};
    out.append(reinterpret_cast<const QChar*>(escape), 6);
}

void appendString(QString& out, const QString& text)
{
    out.append(u'"');
    const char16_t* data = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i];
        if (!needsEscape(c))
            continue;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < size && data[i + 1] >= 0xDC00 && data[i + 1] <= 0xDFFF) {
            ++i; // a valid surrogate pair is an ordinary character
            continue;
        }
        // Flush the unescaped run before the escape; runStart then moves past the escaped unit.
        out.append(QStringView(data + runStart, i - runStart));
        switch (c) {
        case u'"': out.append(u"\\\""); break;
        case u'\\': out.append(u"\\\\"); break;
        case u'\n': out.append(u"\\n"); break;
        case u'\r': out.append(u"\\r"); break;
        case u'\t': out.append(u"\\t"); break;
        case u'\b': out.append(u"\\b"); break;
        case u'\f': out.append(u"\\f"); break;
        default: appendUnicodeEscape(out, c); // other controls and lone surrogates
        }
        runStart = i + 1;
    }
    out.append(QStringView(data + runStart, size - runStart));
    out.append(u'"');
}

void appendList(QString& out, const QStringList& list)
{
    out.append(u'[');
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0)
            out.append(u',');
        appendString(out, list.at(i));
    }
    out.append(u']');
}

// Two brackets plus two quotes and a comma per string, before escapes; only a reserve hint, so
// ["ab","c"] estimates 11 against its 10 characters.
qsizetype encodedSizeHint(const QStringList& list)
{
    qsizetype size = 2;
    for (const QString& s : list)
        size += s.size() + 3;
    return size;
}

// A recursive-descent reader over UTF-16 for exactly the two shapes above.
class Reader {
public:
    // Holds pointers into the viewed text, which must outlive the reader.
    explicit Reader(QStringView text) : m_p(text.utf16()), m_end(text.utf16() + text.size()) {}

    bool atEnd()
    {
        skipSpace();
        return m_p == m_end;
    }

    // Skips whitespace, then consumes c only when it is next.
    bool expect(char16_t c)
    {
        skipSpace();
        if (m_p == m_end || *m_p != c)
            return false;
        ++m_p;
        return true;
    }

    bool readString(QString& out)
    {
        if (!expect(u'"'))
            return false;
        out.clear();
        const char16_t* runStart = m_p;
        while (m_p != m_end) {
            const char16_t c = *m_p;
            if (c == u'"') {
                appendRun(out, runStart);
                ++m_p;
                return true;
            }
            // Unescaped control characters inside a string are refused.
            if (c < 0x20)
                return false;
            if (c != u'\\') {
                ++m_p;
                continue;
            }
            appendRun(out, runStart);
            // A backslash as the last unit leaves no escape to read.
            if (++m_p == m_end)
                return false;
            switch (*m_p++) {
            case u'"': out.append(u'"'); break;
            case u'\\': out.append(u'\\'); break;
            case u'/': out.append(u'/'); break;
            case u'b': out.append(u'\b'); break;
            case u'f': out.append(u'\f'); break;
            case u'n': out.append(u'\n'); break;
            case u'r': out.append(u'\r'); break;
            case u't': out.append(u'\t'); break;
            case u'u': {
                char16_t unit = 0;
                if (!readHex4(unit))
                    return false;
                out.append(QChar(unit));
                break;
            }
            default: return false;
            }
            runStart = m_p;
        }
        // The text ended before the closing quote.
        return false;
    }

    bool readStringArray(QStringList& out)
    {
        if (!expect(u'['))
            return false;
        if (expect(u']'))
            return true;
        // Reused for each element; a comma followed by ] fails in readString, since no quote
        // follows.
        QString item;
        do {
            if (!readString(item))
                return false;
            out.append(item);
        } while (expect(u','));
        return expect(u']');
    }

private:
    void skipSpace()
    {
        // Only JSON's four whitespace characters are skipped.
        while (m_p != m_end && (*m_p == u' ' || *m_p == u'\t' || *m_p == u'\n' || *m_p == u'\r'))
            ++m_p;
    }

    void appendRun(QString& out, const char16_t* runStart)
    {
        if (m_p > runStart)
            out.append(QStringView(runStart, m_p - runStart));
    }

    bool readHex4(char16_t& unit)
    {
        if (m_end - m_p < 4)
            return false;
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const char16_t c = *m_p++;
            int digit = 0;
            if (c >= u'0' && c <= u'9')
                digit = c - u'0';
            else if (c >= u'a' && c <= u'f')
                digit = c - u'a' + 10;
            else if (c >= u'A' && c <= u'F')
                digit = c - u'A' + 10;
            else
                return false;
            // Shifts in one hex digit at a time: "00e9" gives 0x00E9.
            unit = char16_t((unit << 4) | digit);
        }
        return true;
    }

    const char16_t* m_p;
    const char16_t* m_end;
};

} // namespace

namespace JsonRows {

QString encodeList(const QStringList& list)
{
    QString out;
    out.reserve(encodedSizeHint(list));
    appendList(out, list);
    return out;
}

QString encodeRows(const QuestionRows& rows)
{
    // Each row's estimate plus one for the comma between rows.
    qsizetype size = 2;
    for (const QStringList& row : rows)
        size += encodedSizeHint(row) + 1;
    QString out;
    out.reserve(size);
    out.append(u'[');
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i > 0)
            out.append(u',');
        appendList(out, rows.at(i));
    }
    out.append(u']');
    return out;
}

QByteArray encodeListUtf8(const QStringList& list)
{
    QByteArray out;
    out.reserve(encodedSizeHint(list) + list.size() / 8);
    out.append('[');
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0)
            out.append(',');
        out.append('"');
        // Escaping works on the UTF-8 bytes: every byte from 0x80 up passes as is, so only ASCII
        // controls, the quote and the backslash are escaped.
        const QByteArray utf8 = list.at(i).toUtf8();
        const char* data = utf8.constData();
        qsizetype runStart = 0;
        for (qsizetype j = 0; j < utf8.size(); ++j) {
            const auto c = static_cast<unsigned char>(data[j]);
            if (c >= 0x20 && c != '"' && c != '\\')
                continue;
            out.append(data + runStart, j - runStart);
            switch (c) {
            case '"': out.append("\\\""); break;
            case '\\': out.append("\\\\"); break;
            case '\n': out.append("\\n"); break;
            case '\r': out.append("\\r"); break;
            case '\t': out.append("\\t"); break;
            case '\b': out.append("\\b"); break;
            case '\f': out.append("\\f"); break;
            default: {
                const char escape[] = {'\\', 'u', '0', '0', char(hexDigits[c >> 4]), char(hexDigits[c & 0xF])};
                out.append(escape, 6);
            }
            }
            runStart = j + 1;
        }
        out.append(data + runStart, utf8.size() - runStart);
        out.append('"');
    }
    out.append(']');
    return out;
}

std::optional<QStringList> decodeList(QStringView json)
{
    Reader reader(json);
    QStringList list;
    // Anything but whitespace after the closing bracket rejects the whole text.
    if (!reader.readStringArray(list) || !reader.atEnd())
        return std::nullopt;
    return list;
}

std::optional<QuestionRows> decodeRows(QStringView json)
{
    Reader reader(json);
    QuestionRows rows;
    if (!reader.expect(u'['))
        return std::nullopt;
    // A bracket closing at once gives zero rows; otherwise rows are read while a comma follows.
    if (!reader.expect(u']')) {
        do {
            QStringList row;
            if (!reader.readStringArray(row))
                return std::nullopt;
            rows.append(std::move(row));
        } while (reader.expect(u','));
        if (!reader.expect(u']'))
            return std::nullopt;
    }
    if (!reader.atEnd())
        return std::nullopt;
    return rows;
}

} // namespace JsonRows
