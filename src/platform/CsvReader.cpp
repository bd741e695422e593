// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/CsvReader.h"

#include "platform/Simd.h"
#include "platform/Utf8.h"

#include <QString>

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// A cell's bytes beyond this are decoded as they come, so a long cell is never held twice.
constexpr qsizetype kWideAfter = 1024 * 1024;

// First byte in [p, end) that is a comma, a double quote or `rowEnd` (CR or LF); end when there is
// none.
inline const char* findSpecial(const char* p, const char* end, char rowEnd)
{
#ifdef TALLYFERN_SSE2
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i cr = _mm_set1_epi8(rowEnd);
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, comma), _mm_cmpeq_epi8(v, quote)), _mm_cmpeq_epi8(v, cr));
        const int mask = _mm_movemask_epi8(hit);
        if (mask != 0)
            return p + std::countr_zero(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    for (; p < end; ++p) {
        const char c = *p;
        if (c == ',' || c == '"' || c == rowEnd)
            return p;
    }
    return end;
}

// How many bytes at the end of valid UTF-8 `s` belong to a sequence that the next bytes complete.
qsizetype unfinishedTail(const QByteArray& s)
{
    const qsizetype n = s.size();
    for (qsizetype back = 1; back <= std::min<qsizetype>(3, n); ++back) {
        const auto b = static_cast<unsigned char>(s.at(n - back));
        if (b < 0x80)
            return 0;
        if (b >= 0xC0) { // a lead byte: 2, 3 or 4 bytes long
            const qsizetype length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
            return length > back ? back : 0;
        }
    }
    return 0;
}

} // namespace

CsvReader::CsvReader(RowEnd rowEnd) : m_rowEnd(rowEnd), m_rowEndByte(rowEnd == RowEnd::CrLf ? '\r' : '\n') {}

CsvReader::~CsvReader() = default;

QuestionRows CsvReader::takeRows()
{
    return std::exchange(m_rows, {});
}

void CsvReader::fail(qint64 offset)
{
    m_errorOffset = offset;
    m_rows.clear();
    m_row.clear();
    m_cell.clear();
    m_wide.clear();
    m_strings.release();
}

// Every row end holds one line feed, and the cells keep every other one.
void CsvReader::notePosition()
{
    if (!m_headDone) {
        m_headDone = true;
        parse(m_head.constData(), m_head.constData() + m_head.size());
    }
    qsizetype line = 1 + m_rows.size();
    for (const QStringList& row : std::as_const(m_rows))
        for (const QString& cell : row)
            line += cell.count(u'\n');
    for (const QString& cell : m_row)
        line += cell.count(u'\n');
    line += m_cell.count('\n') + m_wide.count(u'\n');
    m_errorRow = m_rows.size();
    m_errorLine = line;
}

// Strict UTF-8 (Unicode's table of well-formed byte sequences), carried across pieces. Returns the
// number of leading bytes that precede the first bad sequence (n when there is none).
qsizetype CsvReader::validate(const unsigned char* p, qsizetype n)
{
    const unsigned char* const begin = p;
    const unsigned char* const end = p + n;
    int need = m_need;
    unsigned char lo = m_lo, hi = m_hi;
    while (p < end) {
        if (need == 0) {
            p += Utf8::asciiPrefix(p, end);
            if (p == end)
                break;
            m_seqStart = m_offset + (p - begin);
            if (!Utf8::leadByte(*p, &need, &lo, &hi))
                return p - begin;
            ++p;
        } else {
            const unsigned char b = *p;
            if (b < lo || b > hi)
                return std::max<qsizetype>(0, m_seqStart - m_offset);
            lo = 0x80, hi = 0xBF;
            --need;
            ++p;
        }
    }
    m_need = need;
    m_lo = lo, m_hi = hi;
    m_offset += n;
    return n;
}

bool CsvReader::feed(QByteArrayView bytes)
{
    if (failed())
        return false;
    if (bytes.isEmpty())
        return true;
    m_pieceOffset = m_offset;
    const qsizetype good = validate(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    // The bytes before a bad sequence are read, so that the fault's row and line are known.
    parsePiece(bytes.data(), bytes.data() + good);
    if (good < bytes.size()) {
        notePosition();
        fail(m_seqStart);
        return false;
    }
    return true;
}

void CsvReader::parsePiece(const char* p, const char* const end)
{
    if (!m_headDone) {
        const qsizetype take = std::min<qsizetype>(3 - m_head.size(), end - p);
        m_head.append(p, take);
        p += take;
        if (m_head.size() < 3)
            return;
        m_headDone = true;
        if (m_head != QByteArrayView("\xEF\xBB\xBF"))
            parse(m_head.constData(), m_head.constData() + m_head.size());
    }
    parse(p, end);
}

bool CsvReader::finish()
{
    if (failed())
        return false;
    if (m_need > 0) {
        notePosition();
        fail(m_seqStart);
        return false;
    }
    if (!m_headDone) {
        m_headDone = true;
        parse(m_head.constData(), m_head.constData() + m_head.size());
    }
    switch (m_state) {
    case State::CellStart:
        if (!m_row.empty()) { // the row ended with a comma
            endCell(nullptr, nullptr);
            endRow();
        }
        break;
    case State::Unquoted:
    case State::Quoted:
    case State::AfterQuote:
        endCell(nullptr, nullptr);
        endRow();
        break;
    case State::UnquotedCr:
    case State::AfterQuoteCr:
        m_cell.append('\r');
        endCell(nullptr, nullptr);
        endRow();
        break;
    }
    m_state = State::CellStart;
    m_strings.release();
    return true;
}

inline void CsvReader::append(const char* begin, const char* end)
{
    if (begin != end && m_keeping)
        m_cell.append(begin, end - begin);
}

inline void CsvReader::endCell(const char* begin, const char* end)
{
    if (m_cell.isEmpty() && m_wide.isEmpty()) {
        addCell(begin, end);
    } else if (m_wide.isEmpty()) {
        append(begin, end);
        addCell(m_cell.constData(), m_cell.constData() + m_cell.size());
        m_cell.resize(0);
    } else {
        append(begin, end);
        spillWide();
        // Room given for the rest of the input and not taken is handed back.
        if (m_wide.capacity() - m_wide.size() > m_wide.size() / 4)
            m_wide.squeeze();
        m_row.push_back(std::exchange(m_wide, QString()));
    }
}

// Decodes the complete sequences of the pending bytes onto the end of m_wide.
void CsvReader::spillWide()
{
    const qsizetype tail = unfinishedTail(m_cell);
    const qsizetype n = m_cell.size() - tail;
    if (m_wide.isEmpty() && m_sizeHint > 0) // n bytes never take more than n code units
        m_wide.reserve(n + std::max<qint64>(0, m_sizeHint - m_offset));
    const qsizetype old = m_wide.size();
    m_wide.resize(old + n);
    auto* const out = reinterpret_cast<char16_t*>(m_wide.data()) + old;
    const auto* const in = reinterpret_cast<const unsigned char*>(m_cell.constData());
    m_wide.resize(Utf8::decodeValid(in, in + n, out) - reinterpret_cast<char16_t*>(m_wide.data()));
    m_cell.remove(0, n);
}

// The quote before `p` is dropped and the cell stays quoted; `p` is read as its text.
inline void CsvReader::dropQuote(const char* p)
{
    append(m_runBegin, m_runEnd);
    m_state = State::Quoted;
    m_runBegin = p;
}

void CsvReader::watchLf(const char* p, const char* end)
{
    if (m_rowEnd == RowEnd::CrLf && !m_crLfRowEnd && !m_lfWouldEndRow && std::memchr(p, '\n', size_t(end - p))) {
        m_lfWouldEndRow = true;
        if (m_stopKeepingOnLf) {
            m_keeping = false;
            m_rows.clear();
            m_row.clear();
            m_cell.clear();
            m_wide.clear();
        }
    }
}

inline void CsvReader::addCell(const char* begin, const char* end)
{
    if (!m_keeping)
        return;
    m_row.push_back(m_strings.fromValidUtf8(begin, end - begin));
}

void CsvReader::endRowAtCrLf()
{
    m_crLfRowEnd = true;
    endRow();
}

void CsvReader::endRow()
{
    if (!m_keeping)
        return;
    // QList's range constructor allocates exactly the row's cells.
    m_rows.emplaceBack(std::make_move_iterator(m_row.begin()), std::make_move_iterator(m_row.end()));
    m_row.clear();
}

void CsvReader::parse(const char* p, const char* const end)
{
    // The pending bytes of a cell that began in an earlier piece are in m_cell already.
    if (m_state == State::Unquoted || m_state == State::Quoted)
        m_runBegin = p;

    while (p < end) {
        switch (m_state) {
        case State::CellStart:
            if (*p == '"') {
                m_state = State::Quoted;
                m_runBegin = ++p;
            } else {
                m_state = State::Unquoted;
                m_runBegin = p;
            }
            break;

        case State::Unquoted:
            for (;;) {
                const char* q = findSpecial(p, end, m_rowEndByte);
                watchLf(p, q);
                if (q == end) {
                    p = end;
                    break;
                }
                if (*q == ',') {
                    endCell(m_runBegin, q);
                    m_state = State::CellStart;
                    p = q + 1;
                    break;
                }
                if (*q == '"') { // dropped
                    append(m_runBegin, q);
                    m_runBegin = p = q + 1;
                    continue;
                }
                if (m_rowEnd == RowEnd::Lf) { // LF
                    endCell(m_runBegin, q);
                    endRow();
                    m_state = State::CellStart;
                    p = q + 1;
                    break;
                }
                // CR
                if (q + 1 == end) {
                    m_runEnd = q;
                    m_state = State::UnquotedCr;
                    p = end;
                    break;
                }
                if (q[1] == '\n') {
                    endCell(m_runBegin, q);
                    endRowAtCrLf();
                    m_state = State::CellStart;
                    p = q + 2;
                    break;
                }
                p = q + 1; // a lone CR is text
            }
            break;

        case State::UnquotedCr: // the CR ended the previous piece
            if (*p == '\n') {
                endCell(nullptr, nullptr);
                endRowAtCrLf();
                m_state = State::CellStart;
                ++p;
            } else {
                m_cell.append('\r');
                m_state = State::Unquoted;
                m_runBegin = p;
            }
            break;

        case State::Quoted: {
            const char* q = static_cast<const char*>(std::memchr(p, '"', end - p));
            if (!q) {
                p = end;
                break;
            }
            m_runEnd = q;
            m_state = State::AfterQuote;
            p = q + 1;
            break;
        }

        case State::AfterQuote:
            switch (*p) {
            case '"': // "" stands for one quote
                append(m_runBegin, m_runEnd);
                m_cell.append('"');
                m_state = State::Quoted;
                m_runBegin = ++p;
                break;
            case ',':
                endCell(m_runBegin, m_runEnd);
                m_state = State::CellStart;
                ++p;
                break;
            case '\r':
                if (m_rowEnd == RowEnd::CrLf) {
                    m_state = State::AfterQuoteCr;
                    ++p;
                } else { // CR is text in the line-feed reading
                    dropQuote(p);
                }
                break;
            case '\n':
                if (m_rowEnd == RowEnd::Lf) {
                    endCell(m_runBegin, m_runEnd);
                    endRow();
                    m_state = State::CellStart;
                    ++p;
                } else {
                    watchLf(p, p + 1);
                    dropQuote(p);
                }
                break;
            default:
                dropQuote(p);
                break;
            }
            break;

        case State::AfterQuoteCr:
            if (*p == '\n') {
                endCell(m_runBegin, m_runEnd);
                endRowAtCrLf();
                m_state = State::CellStart;
                ++p;
            } else { // the quote is dropped, the CR is text
                append(m_runBegin, m_runEnd);
                m_cell.append('\r');
                m_state = State::Quoted;
                m_runBegin = p;
            }
            break;
        }
    }

    // Keep what this piece holds of an unfinished cell: the piece goes away.
    switch (m_state) {
    case State::CellStart:
        break;
    case State::Unquoted:
    case State::Quoted:
        append(m_runBegin, end);
        break;
    case State::UnquotedCr:
    case State::AfterQuote:
    case State::AfterQuoteCr:
        append(m_runBegin, m_runEnd);
        break;
    }
    m_runBegin = m_runEnd = nullptr;
    if (m_cell.size() >= kWideAfter)
        spillWide();
}
