// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/JsonRows.h"

#include "text/Simd.h"
#include "text/StringArena.h"
#include "text/Utf8.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace {

constexpr char hexDigits[] = "0123456789abcdef";

// The four hex digits of a \u escape (either case) as one UTF-16 code unit; false on any other byte.
bool parseHex4(const unsigned char* p, char16_t* unit)
{
    char16_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const unsigned char c = p[i];
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        value = char16_t((value << 4) | digit);
    }
    *unit = value;
    return true;
}

// Writes one JSON string for UTF-16 text; out has room for 6 bytes per code unit and the quotes.
char* writeStringUtf8(char* out, const char16_t* s, qsizetype n)
{
    const char16_t* const end = s + n;
    *out++ = '"';
    while (s < end) {
#if defined(TALLYFERN_SSE2) && !defined(TALLYFERN_PLAIN_JSON_UTF16_WRITE)
        // Eight code units at a time while they are plain ASCII (no control, quote or backslash).
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        const __m128i lastControl = _mm_set1_epi8(0x1F);
        while (end - s >= 8) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
            // Units above 0xFF saturate to 0xFF, which is not ASCII either.
            const __m128i bytes = _mm_packus_epi16(units, units);
            const __m128i special =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                             _mm_or_si128(_mm_cmpeq_epi8(_mm_max_epu8(bytes, lastControl), lastControl), bytes));
            const unsigned mask = unsigned(_mm_movemask_epi8(special)) & 0xFF;
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes); // room: 6 bytes per unit
            if (mask == 0) {
                s += 8;
                out += 8;
                continue;
            }
            const int plain = std::countr_zero(mask);
            s += plain;
            out += plain;
            break;
        }
        if (s == end)
            break;
#endif
        const char16_t c = *s++;
        if (c < 0x80) {
            if (c >= 0x20 && c != u'"' && c != u'\\') {
                *out++ = char(c);
                continue;
            }
            *out++ = '\\';
            switch (c) {
            case u'"':
                *out++ = '"';
                break;
            case u'\\':
                *out++ = '\\';
                break;
            case u'\n':
                *out++ = 'n';
                break;
            case u'\r':
                *out++ = 'r';
                break;
            case u'\t':
                *out++ = 't';
                break;
            case u'\b':
                *out++ = 'b';
                break;
            case u'\f':
                *out++ = 'f';
                break;
            default:
                *out++ = 'u';
                *out++ = '0';
                *out++ = '0';
                *out++ = hexDigits[c >> 4];
                *out++ = hexDigits[c & 0xF];
            }
        } else if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        } else if (c < 0xD800 || c > 0xDFFF) {
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        } else if (c <= 0xDBFF && s < end && *s >= 0xDC00 && *s <= 0xDFFF) {
            const char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(*s++) - 0xDC00);
            *out++ = char(0xF0 | (cp >> 18));
            *out++ = char(0x80 | ((cp >> 12) & 0x3F));
            *out++ = char(0x80 | ((cp >> 6) & 0x3F));
            *out++ = char(0x80 | (cp & 0x3F));
        } else { // a lone surrogate: escaped, so that it reads back as it was
            const char escape[] = {'\\',
                                   'u',
                                   hexDigits[(c >> 12) & 0xF],
                                   hexDigits[(c >> 8) & 0xF],
                                   hexDigits[(c >> 4) & 0xF],
                                   hexDigits[c & 0xF]};
            std::memcpy(out, escape, sizeof escape);
            out += sizeof escape;
        }
    }
    *out++ = '"';
    return out;
}

// First byte in [p, end) that is a double quote, a backslash or a control character; end if none.
inline const unsigned char* findStringSpecial(const unsigned char* p, const unsigned char* end)
{
#if defined(TALLYFERN_SSE2) && !defined(TALLYFERN_PLAIN_JSON_SCAN)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i lastControl = _mm_set1_epi8(0x1F);
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                                         _mm_cmpeq_epi8(_mm_max_epu8(v, lastControl), lastControl));
        const int mask = _mm_movemask_epi8(hit);
        if (mask != 0)
            return p + std::countr_zero(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    for (; p < end; ++p)
        if (*p == '"' || *p == '\\' || *p < 0x20)
            return p;
    return end;
}

// The bytes a JSON string of valid UTF-8 text takes: as writeStringUtf8 writes that text.
qsizetype encodedSize(QByteArrayView text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    qsizetype size = 2 + text.size();
    while ((p = findStringSpecial(p, end)) != end) {
        const unsigned char c = *p++;
        const bool shortEscape = c == '"' || c == '\\' || c == '\n' || c == '\r' || c == '\t' || c == '\b' || c == '\f';
        size += shortEscape ? 1 : 5;
    }
    return size;
}

// Writes one JSON string for valid UTF-8 text, the same bytes as writeStringUtf8 for its UTF-16.
char* writeUtf8String(char* out, QByteArrayView text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    *out++ = '"';
    for (;;) {
        const unsigned char* const special = findStringSpecial(p, end);
        if (special != p) { // UTF-8 beyond ASCII is written as it is
            std::memcpy(out, p, std::size_t(special - p));
            out += special - p;
        }
        if (special == end)
            break;
        const unsigned char c = *special;
        p = special + 1;
        *out++ = '\\';
        switch (c) {
        case '"':
            *out++ = '"';
            break;
        case '\\':
            *out++ = '\\';
            break;
        case '\n':
            *out++ = 'n';
            break;
        case '\r':
            *out++ = 'r';
            break;
        case '\t':
            *out++ = 't';
            break;
        case '\b':
            *out++ = 'b';
            break;
        case '\f':
            *out++ = 'f';
            break;
        default:
            *out++ = 'u';
            *out++ = '0';
            *out++ = '0';
            *out++ = hexDigits[c >> 4];
            *out++ = hexDigits[c & 0xF];
        }
    }
    *out++ = '"';
    return out;
}

// A reader over UTF-8 that has been checked to be strict UTF-8 as a whole, so that any run of bytes
// between ASCII delimiters is itself valid UTF-8.
class Utf8Reader {
public:
    explicit Utf8Reader(QByteArrayView text)
        : m_p(reinterpret_cast<const unsigned char*>(text.data())),
          m_end(m_p + text.size())
    {}

    bool atEnd()
    {
        skipSpace();
        return m_p == m_end;
    }

    bool expect(char c)
    {
        skipSpace();
        if (m_p == m_end || *m_p != static_cast<unsigned char>(c))
            return false;
        ++m_p;
        return true;
    }

    bool readString(QString& out)
    {
        if (!expect('"'))
            return false;
        const unsigned char* const begin = m_p;
        const unsigned char* q = findStringSpecial(m_p, m_end);
        if (q == m_end || *q < 0x20)
            return false;
        if (*q == '"') { // no escapes: the common case
            out = m_arena.fromValidUtf8(reinterpret_cast<const char*>(begin), q - begin);
            m_p = q + 1;
            return true;
        }
        // Find the closing quote first: the string's bytes bound its code units.
        while (*q != '"') {
            if (*q < 0x20)
                return false;
            if (*q == '\\' && ++q == m_end)
                return false;
            q = findStringSpecial(q + 1, m_end);
            if (q == m_end)
                return false;
        }
        char16_t* o = m_arena.reserve(q - begin);
        const unsigned char* p = begin;
        while (p < q) {
            const unsigned char* run = p;
            const void* slash = std::memchr(p, '\\', std::size_t(q - p));
            p = slash ? static_cast<const unsigned char*>(slash) : q;
            o = Utf8::decodeValid(run, p, o);
            if (p == q)
                break;
            ++p; // the backslash; the escaped character is before q
            switch (*p++) {
            case '"':
                *o++ = u'"';
                break;
            case '\\':
                *o++ = u'\\';
                break;
            case '/':
                *o++ = u'/';
                break;
            case 'b':
                *o++ = u'\b';
                break;
            case 'f':
                *o++ = u'\f';
                break;
            case 'n':
                *o++ = u'\n';
                break;
            case 'r':
                *o++ = u'\r';
                break;
            case 't':
                *o++ = u'\t';
                break;
            case 'u': {
                char16_t unit = 0;
                if (q - p < 4 || !parseHex4(p, &unit))
                    return false;
                p += 4;
                *o++ = unit; // a lone surrogate stays: the writer escapes it so
                break;
            }
            default:
                return false;
            }
        }
        out = m_arena.commit(o);
        m_p = q + 1;
        return true;
    }

    // The literal null, taken where a reader allows it in place of a string.
    bool readNull()
    {
        skipSpace();
        if (m_end - m_p < 4 || std::memcmp(m_p, "null", 4) != 0)
            return false;
        m_p += 4;
        return true;
    }

    // An array of strings; with nullCells, a null among them is taken as the null QString.
    bool readStringArray(QStringList& out, bool nullCells = false)
    {
        if (!expect('['))
            return false;
        if (expect(']'))
            return true;
        m_row.clear();
        QString item;
        do {
            if (nullCells && readNull())
                item = QString();
            else if (!readString(item))
                return false;
            m_row.push_back(std::move(item));
        } while (expect(','));
        if (!expect(']'))
            return false;
        // QList's range constructor allocates exactly the row's cells.
        out = QStringList(std::make_move_iterator(m_row.begin()), std::make_move_iterator(m_row.end()));
        m_row.clear();
        return true;
    }

private:
    void skipSpace()
    {
        while (m_p != m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r'))
            ++m_p;
    }

    const unsigned char* m_p;
    const unsigned char* m_end;
    StringArena m_arena;
    std::vector<QString> m_row;
};

} // namespace

namespace JsonRows {

QByteArray encodeListUtf8(const QStringList& list)
{
    qsizetype size = 2;
    for (const QString& s : list)
        size += 6 * s.size() + 3; // the worst case: every unit escaped
    QByteArray out;
    out.resize(size);
    char* o = out.data();
    *o++ = '[';
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0)
            *o++ = ',';
        o = writeStringUtf8(o, reinterpret_cast<const char16_t*>(list.at(i).constData()), list.at(i).size());
    }
    *o++ = ']';
    out.truncate(o - out.constData());
    return out;
}

QByteArray encodeRowsUtf8(const PackedRows& rows)
{
    // Measured first, so that the text is written into exactly its room.
    qsizetype size = 2 + std::max<qsizetype>(0, rows.size() - 1);
    for (const PackedRows::Row& row : rows) {
        size += 2 + row.size() - 1;
        for (QByteArrayView cell : row)
            size += encodedSize(cell);
    }
    QByteArray out;
    out.resize(size);
    char* o = out.data();
    *o++ = '[';
    bool firstRow = true;
    for (const PackedRows::Row& row : rows) {
        if (!std::exchange(firstRow, false))
            *o++ = ',';
        *o++ = '[';
        bool firstCell = true;
        for (QByteArrayView cell : row) {
            if (!std::exchange(firstCell, false))
                *o++ = ',';
            o = writeUtf8String(o, cell);
        }
        *o++ = ']';
    }
    *o++ = ']';
    Q_ASSERT(o == out.constData() + size);
    return out;
}

std::optional<QStringList> decodeList(QByteArrayView utf8)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    if (!Utf8::isValid(bytes, bytes + utf8.size()))
        return std::nullopt;
    Utf8Reader reader(utf8);
    QStringList list;
    if (!reader.readStringArray(list) || !reader.atEnd())
        return std::nullopt;
    return list;
}

std::optional<QuestionRows> decodeRows(QByteArrayView utf8)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    if (!Utf8::isValid(bytes, bytes + utf8.size()))
        return std::nullopt;
    Utf8Reader reader(utf8);
    QuestionRows rows;
    if (!reader.expect('['))
        return std::nullopt;
    if (!reader.expect(']')) {
        do {
            QStringList row;
            if (!reader.readStringArray(row, true))
                return std::nullopt;
            rows.append(std::move(row));
        } while (reader.expect(','));
        if (!reader.expect(']'))
            return std::nullopt;
    }
    if (!reader.atEnd())
        return std::nullopt;
    return rows;
}

} // namespace JsonRows
