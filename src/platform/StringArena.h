// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

template <class T> struct QTypedArrayData;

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

} // namespace Utf8

// Makes many strings whose UTF-16 text lies in large shared blocks: one allocation for many strings,
// and no per-string allocation. Each string holds a reference to its block, which is freed with the
// last of them, so the strings outlive the arena. Short byte strings repeat a lot in question sets
// (an answer always repeats an option; "True", "None of the above", numbers): the last string made
// for each hash value of short byte strings is kept, and an equal one shares its text.
class StringArena final {
public:
    StringArena();
    ~StringArena();
    StringArena(const StringArena&) = delete;
    StringArena& operator=(const StringArena&) = delete;

    // A string of valid, complete UTF-8 bytes; an empty one is the null string.
    QString fromValidUtf8(const char* begin, qsizetype size);

    // Text built piece by piece: room for up to maxUnits code units from the returned pointer,
    // then commit() with the end of what was written. A reservation not committed is given up
    // by the next one.
    char16_t* reserve(qsizetype maxUnits);
    QString commit(char16_t* end);

    // Lets go of the current block and of the short strings kept; the strings made keep their text.
    void release();

private:
    using Block = QTypedArrayData<char16_t>;

    static constexpr qsizetype kShortString = 40;
    struct ShortString {
        QString text;
        std::uint8_t size = 0;
        char bytes[kShortString];
    };
    static constexpr std::size_t kShortStrings = 1024;

    void releaseBlock();

    Block* m_block = nullptr;
    char16_t* m_next = nullptr;
    char16_t* m_end = nullptr;
    qsizetype m_nextBlockChars;
    std::unique_ptr<ShortString[]> m_shortStrings;
};
