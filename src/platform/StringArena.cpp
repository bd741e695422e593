// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/StringArena.h"

#include <QArrayData>

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
// Set when SSE2 is available, which selects the 16-byte paths below.
#define TALLYFERN_ARENA_SSE2 1
#endif

namespace {

// UTF-16 code units per shared block: the first blocks are small, so that a few strings cost
// little, and they double up to 1 MiB; a longer string gets a block of its own.
constexpr qsizetype kFirstBlockChars = qsizetype(1) << 10;
// The maximum, 1 << 19 UTF-16 units, is 1 MiB at two bytes a unit. Blocks start at 1 << 10 units.
constexpr qsizetype kBlockChars = qsizetype(1) << 19;

// A quick hash of a short byte string (1 to kShortString bytes).
inline std::size_t shortHash(const char* p, qsizetype n)
{
    // memcpy allows unaligned loads without undefined behaviour.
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
    // The length seeds the hash, so strings of different lengths start apart.
    std::uint64_t h = std::uint64_t(n) * 0x9E3779B97F4A7C15ull;
    if (n >= 8) {
        // The loop stops before the last full word, and the final load covers the tail. For n =
        // 11, the words load from offsets 0 and 3.
        const char* last = p + n - 8;
        for (; p < last; p += 8)
            h = mix(h, load8(p));
        h = mix(h, load8(last)); // overlaps the previous word when n is not a multiple of 8
    } else if (n >= 4) {
        // For 4 to 7 bytes, two 4-byte loads together cover every byte. For n = 5, they read bytes
        // 0 to 3 and 1 to 4.
        h = mix(h, load4(p) | (load4(p + n - 4) << 32));
    } else {
        const auto* u = reinterpret_cast<const unsigned char*>(p);
        // For 1 to 3 bytes, the first, middle and last bytes cover them all. For n = 2, that is
        // u[0], u[1], u[1].
        h = mix(h, u[0] | (std::uint64_t(u[n / 2]) << 8) | (std::uint64_t(u[n - 1]) << 16));
    }
    return std::size_t(h ^ (h >> 32));
}

} // namespace

namespace Utf8 {

qsizetype asciiPrefix(const unsigned char* p, const unsigned char* end)
{
    const unsigned char* start = p;
#ifdef TALLYFERN_ARENA_SSE2
    while (end - p >= 16) {
        // Bit i of the mask is the top bit of byte i, so the lowest set bit marks the first byte
        // of 0x80 or above. A mask of 0b100 gives p - start + 2.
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
    // Finishes the tail shorter than a full step, or scans a word that the 8-byte check rejected.
    while (p < end && *p < 0x80)
        ++p;
    return p - start;
}

bool isValid(const unsigned char* p, const unsigned char* end)
{
    while (p < end) {
        p += asciiPrefix(p, end);
        if (p == end)
            return true;
        int need = 0;
        unsigned char lo = 0, hi = 0;
        // leadByte gives the number of continuation bytes and the allowed range of the first one.
        // A byte it refuses makes the text invalid.
        if (!leadByte(*p++, &need, &lo, &hi))
            return false;
        // A sequence cut off by the end of the text is invalid.
        if (end - p < need)
            return false;
        for (; need > 0; --need, ++p) {
            if (*p < lo || *p > hi)
                return false;
            // After the first continuation byte, each further one must lie in 0x80 to 0xBF.
            lo = 0x80, hi = 0xBF;
        }
    }
    return true;
}

// Expects text that isValid accepts: continuation bytes are read without checks. out needs one
// unit per input byte at most.
char16_t* decodeValid(const unsigned char* p, const unsigned char* end, char16_t* out)
{
    while (p < end) {
#ifdef TALLYFERN_ARENA_SSE2
        const __m128i zero = _mm_setzero_si128();
        while (end - p >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            if (_mm_movemask_epi8(v) != 0)
                break;
            // Unpacking against zero widens each ASCII byte to a 16-bit unit.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(v, zero));
            p += 16;
            out += 16;
        }
        // One 8-byte step for an ASCII run too short for the 16-byte loop.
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
            // For example, F0 9F 98 80 gives cp 0x1F600, which becomes the surrogate pair D83D
            // DE00.
            const char32_t cp = ((b & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
            *out++ = char16_t(0xD800 + ((cp - 0x10000) >> 10));
            *out++ = char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
            p += 4;
        }
    }
    return out;
}

} // namespace Utf8

StringArena::StringArena() : m_nextBlockChars(kFirstBlockChars) {}

StringArena::~StringArena()
{
    releaseBlock();
}

void StringArena::releaseBlock()
{
    // deref() is false once no reference is left. Strings committed from the block hold
    // references, so the block outlives the arena while they are in use.
    if (m_block && !m_block->deref())
        Block::deallocate(m_block);
    m_block = nullptr;
    m_next = m_end = nullptr;
}

void StringArena::release()
{
    // The cache holds QStrings that refer to blocks, so it is dropped before the current block is
    // released.
    m_shortStrings.reset();
    releaseBlock();
}

char16_t* StringArena::reserve(qsizetype maxUnits)
{
    // One more for the terminating 0.
    if (m_end - m_next < maxUnits + 1) {
        // The rest of the current block is left unused; it is freed when its last string goes.
        releaseBlock();
        // For example, with 1024 units planned, a 5000-unit request gets a block of 5001, and the
        // next block is still 2048.
        const qsizetype capacity = std::max(m_nextBlockChars, maxUnits + 1);
        m_nextBlockChars = std::min(m_nextBlockChars * 2, kBlockChars);
        auto [header, data] = Block::allocate(capacity);
        Q_CHECK_PTR(header);
        m_block = header;
        m_next = data;
        m_end = data + capacity;
    }
    return m_next;
}

QString StringArena::commit(char16_t* end)
{
    char16_t* const text = m_next;
    // Nothing was written, so the result is a null QString and no space is used.
    if (end == text)
        return QString();
    *end = u'\0';
    // The next string starts after this one's terminating zero.
    m_next = end + 1;
    // Each QString shares the block and holds one reference to it.
    m_block->ref();
    return QString(QString::DataPointer(m_block, text, end - text));
}

QString StringArena::fromValidUtf8(const char* begin, qsizetype n)
{
    if (n == 0)
        return QString();
    ShortString* shortString = nullptr;
    // Short texts seen before return the same shared QString. A repeated cell such as "A" is then
    // decoded and stored only once.
    if (n <= kShortString) {
        if (!m_shortStrings)
            m_shortStrings.reset(new ShortString[kShortStrings]); // only the sizes need to start at 0
        shortString = &m_shortStrings[shortHash(begin, n) & (kShortStrings - 1)];
        if (shortString->size == n && std::memcmp(shortString->bytes, begin, std::size_t(n)) == 0)
            return shortString->text;
    }
    // n bytes of UTF-8 never decode to more than n UTF-16 units, so n is enough.
    char16_t* const text = reserve(n);
    QString result = commit(Utf8::decodeValid(reinterpret_cast<const unsigned char*>(begin),
                                              reinterpret_cast<const unsigned char*>(begin + n), text));
    if (shortString) {
        // The slot is overwritten, so the most recent short string that hashed to it is the one
        // kept.
        shortString->text = result;
        shortString->size = std::uint8_t(n);
        std::memcpy(shortString->bytes, begin, std::size_t(n));
    }
    return result;
}
