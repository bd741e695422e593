// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/Utf8.h"

#include "text/Simd.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace Utf8 {

// Counts the leading bytes below 0x80: the vector mask's lowest set bit marks the first non-ASCII
// byte in a 16-byte block, while the word path only stops at a word holding one and leaves the
// byte loop to find it.
qsizetype asciiPrefix(const unsigned char* p, const unsigned char* end)
{
    const unsigned char* start = p;
#if defined(TALLYFERN_SSE2) && !defined(TALLYFERN_PLAIN_ASCII_RUNS)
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

bool isValid(const unsigned char* p, const unsigned char* end)
{
    while (p < end) {
        p += asciiPrefix(p, end);
        if (p == end)
            return true;
        int need = 0;
        unsigned char lo = 0, hi = 0;
        // leadByte gives the number of continuation bytes and the range allowed for the first of
        // them; a sequence cut short by the end is rejected before any is read.
        if (!leadByte(*p++, &need, &lo, &hi))
            return false;
        if (end - p < need)
            return false;
        for (; need > 0; --need, ++p) {
            if (*p < lo || *p > hi)
                return false;
            // Only the first continuation byte has a narrower range; every later one must be
            // 80..BF.
            lo = 0x80, hi = 0xBF;
        }
    }
    return true;
}

// Reads p[1] to p[3] without bounds checks, so the input must be complete, valid UTF-8; it writes
// at most one code unit per byte, which bounds the room out needs.
char16_t* decodeValid(const unsigned char* p, const unsigned char* end, char16_t* out)
{
    while (p < end) {
#if defined(TALLYFERN_SSE2) && !defined(TALLYFERN_PLAIN_ASCII_WIDEN)
        const __m128i zero = _mm_setzero_si128();
        while (end - p >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            if (_mm_movemask_epi8(v) != 0)
                break;
            // Interleaving with zero widens each ASCII byte to one code unit: 16 bytes become 16
            // units.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(v, zero));
            p += 16;
            out += 16;
        }
        // One 8-byte step more before the byte loop takes what is left.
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
            // Above U+FFFF the code point becomes a pair: U+1F600 leaves 0xF600, giving 0xD83D and
            // 0xDE00.
            const char32_t cp = ((b & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
            *out++ = char16_t(0xD800 + ((cp - 0x10000) >> 10));
            *out++ = char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
            p += 4;
        }
    }
    return out;
}

namespace {

bool isHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool isLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

} // namespace

// Each lone surrogate is written as its own three bytes, U+D800 as ED A0 80, while the runs
// between them, proper pairs included, go through toUtf8.
QByteArray fromUtf16KeepingSurrogates(QStringView text)
{
    QByteArray out;
    qsizetype runStart = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (!isHighSurrogate(c) && !isLowSurrogate(c))
            continue;
        if (isHighSurrogate(c) && i + 1 < n && isLowSurrogate(text[i + 1].unicode())) {
            ++i; // a pair is an ordinary character
            continue;
        }
        out += text.sliced(runStart, i - runStart).toUtf8();
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
        runStart = i + 1;
    }
    // Without a lone surrogate the whole text is converted in one call.
    if (runStart == 0)
        return text.toUtf8();
    out += text.sliced(runStart).toUtf8();
    return out;
}

QString toUtf16KeepingSurrogates(QByteArrayView bytes)
{
    // A surrogate's three bytes start with 0xED, which memchr finds a vector at a time: a key
    // without one (nearly every key) is decoded by QString::fromUtf8 alone, after one scan.
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    const char* runStart = begin;
    QString out;
    for (const char* p = begin; end - p > 2; ++p) {
        // The search stops two bytes short of the end, so p[1] and p[2] are always in range.
        p = static_cast<const char*>(std::memchr(p, 0xED, size_t(end - p - 2)));
        if (!p)
            break;
        const auto b1 = static_cast<unsigned char>(p[1]);
        const auto b2 = static_cast<unsigned char>(p[2]);
        // ED A0..BF 80..BF: a surrogate code point, which strict UTF-8 never holds.
        if (b1 < 0xA0 || b1 > 0xBF || b2 < 0x80 || b2 > 0xBF)
            continue;
        out += QString::fromUtf8(QByteArrayView(runStart, p));
        // The lead byte ED carries 0xD, so ED A0 80 gives 0xD000 | 0x800 | 0 = 0xD800.
        out += QChar(char16_t(0xD000 | ((b1 & 0x3F) << 6) | (b2 & 0x3F)));
        p += 2;
        runStart = p + 1;
    }
    // Without any surrogate sequence the bytes are decoded in one call.
    if (runStart == begin)
        return QString::fromUtf8(bytes);
    out += QString::fromUtf8(QByteArrayView(runStart, end));
    return out;
}

} // namespace Utf8
