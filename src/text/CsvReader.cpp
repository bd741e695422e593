// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/CsvReader.h"

#include "text/Simd.h"
#include "text/Utf8.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// The first room for rows when the input's size is not known; it doubles as needed.
constexpr qsizetype kFirstRoom = 64 * 1024;

// First byte in [p, end) that is a comma, a double quote or `rowEnd` (CR or LF); end when there is
// none.
inline const char* findSpecial(const char* p, const char* end, char rowEnd)
{
#if defined(TALLYFERN_SSE2) && !defined(TALLYFERN_PLAIN_CSV_SCAN)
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

} // namespace

CsvReader::CsvReader(RowEnd rowEnd) : m_rowEnd(rowEnd), m_rowEndByte(rowEnd == RowEnd::CrLf ? '\r' : '\n') {}

CsvReader::~CsvReader() = default;

PackedRows CsvReader::takeRows()
{
    return std::exchange(m_rows, {});
}

void CsvReader::dropKept()
{
    m_rows = {};
    m_buffer = QByteArray();
    m_out = m_limit = m_lastHeader = nullptr;
    m_rowCount = 0;
    m_pending = -1;
}

void CsvReader::fail(qint64 offset)
{
    m_errorOffset = offset;
    dropKept();
}

// Every row end holds one line feed, and the cells keep every other one.
void CsvReader::notePosition()
{
    if (!m_headDone) {
        m_headDone = true;
        parse(m_head.constData(), m_head.constData() + m_head.size());
    }
    const auto lineFeeds = [](const char* p, qsizetype n) { return QByteArrayView(p, n).count('\n'); };
    qsizetype line = 1 + m_rowCount;
    for (const char* p = m_out ? m_buffer.constData() : nullptr;
         p != m_out;) { // the rows and the unfinished row's cells
        qsizetype n = 0;
        bool last = false;
        p = PackedRows::readHeader(p, &n, &last);
        line += lineFeeds(p, n);
        p += n;
    }
    if (m_pending > 0)
        line += lineFeeds(m_out + PackedRows::maxHeaderSize, m_pending);
    m_errorRow = m_rowCount;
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
        if (m_lastHeader) { // the row ended with a comma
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
        appendByte('\r');
        endCell(nullptr, nullptr);
        endRow();
        break;
    }
    m_state = State::CellStart;
    if (m_keeping) {
        m_buffer.truncate(m_out ? m_out - m_buffer.constData() : 0);
        // Room not taken is handed back (a large buffer shrinks in place).
        if (m_buffer.capacity() - m_buffer.size() > m_buffer.size() / 8)
            m_buffer.squeeze();
        m_rows = PackedRows::adopt(std::exchange(m_buffer, QByteArray()), m_rowCount);
        m_out = m_limit = m_lastHeader = nullptr;
        m_rowCount = 0;
    }
    return true;
}

inline void CsvReader::ensureRoom(qsizetype bytes)
{
    if (m_limit - m_out < bytes) [[unlikely]]
        grow(bytes);
}

void CsvReader::grow(qsizetype bytes)
{
    const char* const oldBase = m_buffer.constData();
    const qsizetype used = m_out ? m_out - oldBase : 0;
    const qsizetype lastHeader = m_lastHeader ? m_lastHeader - oldBase : -1;
    qsizetype room = m_buffer.size() * 2;
    if (m_buffer.isEmpty()) {
        // The packed rows never take more than the input and one byte in 64, and a few bytes: each
        // cell's header is no larger than the separator after it, but for one byte more on a cell
        // of 64 bytes or more, and more only on far longer cells.
        room = m_sizeHint > 0 ? qsizetype(m_sizeHint + m_sizeHint / 64) + 64 : kFirstRoom;
    }
    // Pages of the room that are never written are never taken from the system.
    m_buffer.resize(std::max(room, used + bytes));
    char* const base = m_buffer.data();
    m_out = base + used;
    m_limit = base + m_buffer.size();
    m_lastHeader = lastHeader >= 0 ? base + lastHeader : nullptr;
}

inline void CsvReader::append(const char* begin, const char* end)
{
    if (begin == end || !m_keeping)
        return;
    const qsizetype n = end - begin;
    const qsizetype pending = std::max<qsizetype>(0, m_pending);
    ensureRoom(PackedRows::maxHeaderSize + pending + n);
    std::memcpy(m_out + PackedRows::maxHeaderSize + pending, begin, std::size_t(n));
    m_pending = pending + n;
}

inline void CsvReader::appendByte(char c)
{
    append(&c, &c + 1);
}

inline void CsvReader::endCell(const char* begin, const char* end)
{
    if (m_pending < 0) {
        addCell(begin, end);
        return;
    }
    append(begin, end);
    // The collected bytes move next to their header.
    const qsizetype n = m_pending;
    const int header = PackedRows::headerSize(n);
    std::memmove(m_out + header, m_out + PackedRows::maxHeaderSize, std::size_t(n));
    m_lastHeader = m_out;
    m_out = PackedRows::writeHeader(m_out, n) + n;
    m_pending = -1;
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
            dropKept();
        }
    }
}

inline void CsvReader::addCell(const char* begin, const char* end)
{
    if (!m_keeping)
        return;
    const qsizetype n = end - begin;
    ensureRoom(PackedRows::maxHeaderSize + n);
    m_lastHeader = m_out;
    m_out = PackedRows::writeHeader(m_out, n);
    if (n > 0) // begin may be null
        std::memcpy(m_out, begin, std::size_t(n));
    m_out += n;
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
    *m_lastHeader = char(*m_lastHeader | 1); // the row's last cell
    m_lastHeader = nullptr;
    ++m_rowCount;
}

void CsvReader::parse(const char* p, const char* const end)
{
    // The bytes of a cell that began in an earlier piece are collected already.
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
                appendByte('\r');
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
                appendByte('"');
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
                appendByte('\r');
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
