// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// UTF-8 checked and decoded over raw bytes, for the readers that work on a file's bytes directly.
namespace Utf8 {

// Number of leading ASCII bytes in [p, end).
qsizetype asciiPrefix(const unsigned char* p, const unsigned char* end);

// What a byte that starts a multi-byte sequence asks of the ones after it: how many continuation
// bytes, and the range the first of them must lie in (the later ones lie in 0x80..0xBF). That first
// range is what refuses overlong forms, surrogates and code points above U+10FFFF. false when the
// byte cannot start a sequence.
inline bool leadByte(unsigned char b, int* need, unsigned char* lo, unsigned char* hi)
{
    if (b < 0xC2 || b > 0xF4)
        return false;
    if (b < 0xE0) {
        *need = 1;
        *lo = 0x80, *hi = 0xBF;
    } else if (b < 0xF0) {
        *need = 2;
        *lo = b == 0xE0 ? 0xA0 : 0x80;
        *hi = b == 0xED ? 0x9F : 0xBF;
    } else {
        *need = 3;
        *lo = b == 0xF0 ? 0x90 : 0x80;
        *hi = b == 0xF4 ? 0x8F : 0xBF;
    }
    return true;
}

// Strict UTF-8 (Unicode's table of well-formed byte sequences: no overlong forms, surrogates, code
// points above U+10FFFF, stray or missing continuation bytes, no sequence cut off at the end).
bool isValid(const unsigned char* p, const unsigned char* end);

// Decodes UTF-8 that is known to be valid and complete; returns the end of the written text. n
// bytes never take more than n UTF-16 code units.
char16_t* decodeValid(const unsigned char* p, const unsigned char* end, char16_t* out);

// UTF-8 in which a lone surrogate is written as the three bytes its code point would take
// (ED A0 80 for U+D800) instead of being replaced: the text reads back exactly. Text without a lone
// surrogate gives exactly QString::toUtf8's bytes.
QByteArray fromUtf16KeepingSurrogates(QStringView text);
// The reverse; any other byte that is not UTF-8 becomes U+FFFD, as in QString::fromUtf8.
QString toUtf16KeepingSurrogates(QByteArrayView bytes);

} // namespace Utf8
