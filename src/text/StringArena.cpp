// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/StringArena.h"

#include "text/Utf8.h"

#include <QArrayData>

#include <algorithm>
#include <bit>
#include <cstring>

// QString(QString::DataPointer&&) is Qt's own constructor, not public API: a string that holds a
// reference to our block is made only on the Qt versions where that constructor is known to take
// the reference as given. Elsewhere, or with TALLYFERN_ARENA_COPIES defined (a test builds it so),
// each text is copied into a QString of its own: slower, the same strings.
#if !defined(TALLYFERN_ARENA_COPIES) && QT_VERSION >= QT_VERSION_CHECK(6, 4, 0) &&                                     \
    QT_VERSION < QT_VERSION_CHECK(7, 0, 0)
#define TALLYFERN_ARENA_SHARES_BLOCKS 1
#endif

using namespace Qt::StringLiterals;

namespace {

// UTF-16 code units per shared block: the first blocks are small, so that a few strings cost
// little, and they double up to 1 MiB; a longer string gets a block of its own.
constexpr qsizetype kFirstBlockChars = qsizetype(1) << 10;
constexpr qsizetype kBlockChars = qsizetype(1) << 19;

// A quick hash of a short byte string (1 to kShortString bytes).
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

// The empty text: not the null string, which readers of stored rows take as an absent value.
QString emptyText()
{
    return u""_s;
}

} // namespace

StringArena::StringArena() : m_nextBlockChars(kFirstBlockChars) {}

StringArena::~StringArena()
{
    releaseBlock();
}

void StringArena::releaseBlock()
{
    if (m_block && !m_block->deref())
        Block::deallocate(m_block);
    m_block = nullptr;
    m_next = m_end = nullptr;
}

void StringArena::release()
{
    m_shortStrings.reset();
    releaseBlock();
}

char16_t* StringArena::reserve(qsizetype maxUnits)
{
    // One more for the terminating 0.
    if (m_end - m_next < maxUnits + 1) {
        releaseBlock();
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
    if (end == text)
        return emptyText();
#ifdef TALLYFERN_ARENA_SHARES_BLOCKS
    *end = u'\0';
    m_next = end + 1;
    m_block->ref();
    return QString(QString::DataPointer(m_block, text, end - text));
#else
    // The text is copied out, so its room in the block is free again.
    return QString(reinterpret_cast<const QChar*>(text), end - text);
#endif
}

QString StringArena::fromValidUtf8(const char* begin, qsizetype n)
{
    if (n == 0)
        return emptyText();
    ShortString* shortString = nullptr;
    if (n <= kShortString) {
        if (!m_shortStrings)
            m_shortStrings.reset(new ShortString[kShortStrings]); // only the sizes need to start at 0
        shortString = &m_shortStrings[shortHash(begin, n) & (kShortStrings - 1)];
        if (shortString->size == n && std::memcmp(shortString->bytes, begin, std::size_t(n)) == 0)
            return shortString->text;
    }
    char16_t* const text = reserve(n);
    QString result = commit(Utf8::decodeValid(reinterpret_cast<const unsigned char*>(begin),
                                              reinterpret_cast<const unsigned char*>(begin + n), text));
    if (shortString) {
        shortString->text = result;
        shortString->size = std::uint8_t(n);
        std::memcpy(shortString->bytes, begin, std::size_t(n));
    }
    return result;
}
