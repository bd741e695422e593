#include "platform/CsvReader.h"

#include <QArrayData>
#include <QString>

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define TALLYFERN_CSV_SSE2 1
#endif

namespace {

using Arena = QTypedArrayData<char16_t>;

// UTF-16 code units per shared block: the first blocks are small, so that a short file costs
// little, and they double up to 1 MiB; a longer cell gets a block of its own.
constexpr qsizetype kFirstArenaChars = qsizetype(1) << 10;
constexpr qsizetype kArenaChars = qsizetype(1) << 19;

// First byte in [p, end) that is a comma, a double quote or a CR; end when there is none.
inline const char* findSpecial(const char* p, const char* end)
{
#ifdef TALLYFERN_CSV_SSE2
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i cr = _mm_set1_epi8('\r');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, comma), _mm_cmpeq_epi8(v, quote)),
                                         _mm_cmpeq_epi8(v, cr));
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

// Number of leading ASCII bytes in [p, end).
inline qsizetype asciiPrefix(const unsigned char* p, const unsigned char* end)
{
    const unsigned char* start = p;
#ifdef TALLYFERN_CSV_SSE2
    while (end - p >= 16) {
        const int mask = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        if (mask != 0)
            return p - start + std::countr_zero(static_cast<unsigned>(mask));
        p += 16;
    }
#else
    while (end - p >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        if (w & 0x8080808080808080ull)
            break;
        p += 8;
    }
#endif
    while (p < end && *p < 0x80)
        ++p;
    return p - start;
}

// Decodes UTF-8 that is known to be valid and complete; returns the end of the written text.
char16_t* decodeValid(const unsigned char* p, const unsigned char* end, char16_t* out)
{
    while (p < end) {
#ifdef TALLYFERN_CSV_SSE2
        const __m128i zero = _mm_setzero_si128();
        while (end - p >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            if (_mm_movemask_epi8(v) != 0)
                break;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(v, zero));
            p += 16;
            out += 16;
        }
        if (end - p >= 8) {
            const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
            if ((_mm_movemask_epi8(v) & 0xFF) == 0) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(v, zero));
                p += 8;
                out += 8;
            }
        }
#endif
        while (p < end && *p < 0x80)
            *out++ = char16_t(*p++);
        if (p == end)
            break;
        const unsigned b = *p;
        if (b < 0xE0) {
            *out++ = char16_t(((b & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else if (b < 0xF0) {
            *out++ = char16_t(((b & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            p += 3;
        } else {
            const char32_t cp = ((b & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
            *out++ = char16_t(0xD800 + ((cp - 0x10000) >> 10));
            *out++ = char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
            p += 4;
        }
    }
    return out;
}

// A quick hash of a short byte string (1 to CsvReader::kShortCell bytes).
inline std::size_t shortHash(const char* p, qsizetype n)
{
    auto load8 = [](const char* q) {
        std::uint64_t w;
        std::memcpy(&w, q, 8);
        return w;
    };
    auto load4 = [](const char* q) {
        std::uint32_t w;
        std::memcpy(&w, q, 4);
        return std::uint64_t(w);
    };
    auto mix = [](std::uint64_t h, std::uint64_t w) {
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        return h ^ (h >> 29);
    };
    std::uint64_t h = std::uint64_t(n) * 0x9E3779B97F4A7C15ull;
    if (n >= 8) {
        const char* last = p + n - 8;
        for (; p < last; p += 8)
            h = mix(h, load8(p));
        h = mix(h, load8(last)); // overlaps the previous word when n is not a multiple of 8
    } else if (n >= 4) {
        h = mix(h, load4(p) | (load4(p + n - 4) << 32));
    } else {
        const auto* u = reinterpret_cast<const unsigned char*>(p);
        h = mix(h, u[0] | (std::uint64_t(u[n / 2]) << 8) | (std::uint64_t(u[n - 1]) << 16));
    }
    return std::size_t(h ^ (h >> 32));
}

} // namespace

CsvReader::CsvReader()
    : m_nextArenaChars(kFirstArenaChars)
{
}

CsvReader::~CsvReader()
{
    releaseArena();
}

QuestionRows CsvReader::takeRows()
{
    return std::exchange(m_rows, {});
}

void CsvReader::releaseArena()
{
    if (m_arena && !m_arena->deref())
        Arena::deallocate(m_arena);
    m_arena = nullptr;
    m_arenaNext = m_arenaEnd = nullptr;
}

void CsvReader::fail(qint64 offset)
{
    m_errorOffset = offset;
    m_rows.clear();
    m_row.clear();
    m_cell.clear();
    m_shortCells.reset();
    releaseArena();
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
            p += asciiPrefix(p, end);
            if (p == end)
                break;
            const unsigned char b = *p;
            m_seqStart = m_offset + (p - begin);
            if (b < 0xC2 || b > 0xF4) {
                fail(m_seqStart);
                return false;
            }
            if (b < 0xE0) {
                need = 1;
                lo = 0x80, hi = 0xBF;
            } else if (b < 0xF0) {
                need = 2;
                lo = b == 0xE0 ? 0xA0 : 0x80;
                hi = b == 0xED ? 0x9F : 0xBF;
            } else {
                need = 3;
                lo = b == 0xF0 ? 0x90 : 0x80;
                hi = b == 0xF4 ? 0x8F : 0xBF;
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
    m_shortCells.reset();
    releaseArena();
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
    const qsizetype n = end - begin;
    if (n == 0) {
        m_row.emplace_back();
        return;
    }
    ShortCell* shortCell = nullptr;
    if (n <= kShortCell) {
        if (!m_shortCells)
            m_shortCells.reset(new ShortCell[kShortCells]); // only the sizes need to start at 0
        shortCell = &m_shortCells[shortHash(begin, n) & (kShortCells - 1)];
        if (shortCell->size == n && std::memcmp(shortCell->bytes, begin, std::size_t(n)) == 0) {
            m_row.push_back(shortCell->text);
            return;
        }
    }
    // n bytes of UTF-8 never take more than n UTF-16 code units; one more for the terminating 0.
    if (m_arenaEnd - m_arenaNext < n + 1) {
        releaseArena();
        const qsizetype capacity = std::max(m_nextArenaChars, n + 1);
        m_nextArenaChars = std::min(m_nextArenaChars * 2, kArenaChars);
        auto [header, data] = Arena::allocate(capacity);
        Q_CHECK_PTR(header);
        m_arena = header;
        m_arenaNext = data;
        m_arenaEnd = data + capacity;
    }
    char16_t* const text = m_arenaNext;
    char16_t* const textEnd = decodeValid(reinterpret_cast<const unsigned char*>(begin),
                                          reinterpret_cast<const unsigned char*>(end), text);
    *textEnd = u'\0';
    m_arenaNext = textEnd + 1;
    // Each cell holds a reference to the shared block; it is freed with the last of them.
    m_arena->ref();
    m_row.emplace_back(QString::DataPointer(m_arena, text, textEnd - text));
    if (shortCell) {
        shortCell->text = m_row.back();
        shortCell->size = std::uint8_t(n);
        std::memcpy(shortCell->bytes, begin, std::size_t(n));
    }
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
