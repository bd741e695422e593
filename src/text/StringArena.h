// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

template <class T> struct QTypedArrayData;

// Makes many strings whose UTF-16 text lies in large shared blocks: one allocation for many strings,
// and no per-string allocation. Each string holds a reference to its block, which is freed with the
// last of them, so the strings outlive the arena. Short byte strings repeat a lot in question sets
// (an answer always repeats an option; "True", "None of the above", numbers): the last string made
// for each hash value of short byte strings is kept, and an equal one shares its text. (On a Qt
// where the strings cannot share a block, each copies its text; see StringArena.cpp.)
class StringArena final {
public:
    StringArena();
    ~StringArena();
    StringArena(const StringArena&) = delete;
    StringArena& operator=(const StringArena&) = delete;

    // A string of valid, complete UTF-8 bytes. An empty one is the empty text, never the null
    // string: a null QString in stored rows stands for JSON null.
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
