// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/CsvReader.h"

#include "platform/Simd.h"
#include "platform/Utf8.h"

#include <QString>

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// First byte in [p, end) that is a comma, a double quote or a CR; end when there is none.
inline const char* findSpecial(const char* p, const char* end)
{
#ifdef TALLYFERN_SSE2
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i cr = _mm_set1_epi8('\r');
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
        if (c == ',' || c == '"' || c == '\r')
            return p;
    }
    return end;
}

} // namespace

CsvReader::CsvReader() = default;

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
    m_strings.release();
}

// Strict UTF-8 (Unicode's table of well-formed byte sequences), carried across pieces.
bool CsvReader::validate(const unsigned char* p, qsizetype n)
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
            if (!Utf8::leadByte(*p, &need, &lo, &hi)) {
                fail(m_seqStart);
                return false;
            }
            ++p;
        } else {
            const unsigned char b = *p;
            if (b < lo || b > hi) {
                fail(m_seqStart);
                return false;
            }
            lo = 0x80, hi = 0xBF;
            --need;
            ++p;
        }
    }
    m_need = need;
    m_lo = lo, m_hi = hi;
    m_offset += n;
    return true;
}

bool CsvReader::feed(QByteArrayView bytes)
{
    if (failed())
        return false;
    if (bytes.isEmpty())
        return true;
    if (!validate(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()))
        return false;
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    if (!m_headDone) {
        const qsizetype take = std::min<qsizetype>(3 - m_head.size(), end - p);
        m_head.append(p, take);
        p += take;
        if (m_head.size() < 3)
            return true;
        m_headDone = true;
        if (m_head != QByteArrayView("\xEF\xBB\xBF"))
            parse(m_head.constData(), m_head.constData() + m_head.size());
    }
    parse(p, end);
    return true;
}

bool CsvReader::finish()
{
    if (failed())
        return false;
    if (m_need > 0) {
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
    if (begin != end)
        m_cell.append(begin, end - begin);
}

inline void CsvReader::endCell(const char* begin, const char* end)
{
    if (m_cell.isEmpty()) {
        addCell(begin, end);
    } else {
        append(begin, end);
        addCell(m_cell.constData(), m_cell.constData() + m_cell.size());
        m_cell.resize(0);
    }
}

inline void CsvReader::addCell(const char* begin, const char* end)
{
    m_row.push_back(m_strings.fromValidUtf8(begin, end - begin));
}

void CsvReader::endRow()
{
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
                const char* q = findSpecial(p, end);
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
                // CR
                if (q + 1 == end) {
                    m_runEnd = q;
                    m_state = State::UnquotedCr;
                    p = end;
                    break;
                }
                if (q[1] == '\n') {
                    endCell(m_runBegin, q);
                    endRow();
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
                endRow();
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
                m_state = State::AfterQuoteCr;
                ++p;
                break;
            default: // the quote is dropped, the cell stays quoted
                append(m_runBegin, m_runEnd);
                m_state = State::Quoted;
                m_runBegin = p;
                break;
            }
            break;

        case State::AfterQuoteCr:
            if (*p == '\n') {
                endCell(m_runBegin, m_runEnd);
                endRow();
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
}
