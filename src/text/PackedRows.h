// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "text/QuestionRows.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

// Rows of cells packed into one buffer of UTF-8 text: what the question file reader produces and
// what the import checks and stores, at about the size of the file itself. (As QuestionRows, every
// cell is a QString of its own, 24 bytes beside its text, so a file of one-letter cells would take
// over ten times its size.) Copies share the buffer until one is changed.
//
// The buffer holds the cells in order, each as a header and its bytes. The header is the cell's
// byte count times two, plus one on a row's last cell, in 7-bit groups, low group first, each but
// the last with bit 7 set: a cell of up to 63 bytes takes one byte more than its text. A row has
// at least one cell. The cells are complete, valid UTF-8 wherever the bytes come from (the reader
// checks them; fromRows encodes them).
class PackedRows {
public:
    // One row: a view into the buffer, valid while the buffer is not changed.
    class Row {
    public:
        // The number of cells (counted when the row is reached).
        qsizetype size() const { return m_cells; }
        // Cell i's UTF-8 bytes; walks the row from its start.
        QByteArrayView at(qsizetype i) const;

        // The cells in order.
        class const_iterator {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = QByteArrayView;
            using difference_type = std::ptrdiff_t;
            using pointer = void;
            using reference = QByteArrayView;

            const_iterator() = default;
            QByteArrayView operator*() const { return {m_text, m_size}; }
            const_iterator& operator++()
            {
                if (m_last)
                    m_header = m_text + m_size; // the row's end: nothing more is read
                else
                    read(m_text + m_size);
                return *this;
            }
            const_iterator operator++(int)
            {
                const_iterator old = *this;
                ++*this;
                return old;
            }
            bool operator==(const const_iterator& other) const { return m_header == other.m_header; }

        private:
            friend class Row;
            explicit const_iterator(const char* header) { read(header); }
            void read(const char* header);

            const char* m_header = nullptr; // this cell's header
            const char* m_text = nullptr;
            qsizetype m_size = 0;
            bool m_last = true;
        };
        const_iterator begin() const { return const_iterator(m_begin); }
        const_iterator end() const
        {
            const_iterator it;
            it.m_header = m_end;
            return it;
        }

        // Where the row's bytes lie in the buffer (its first header up to the next row).
        const char* data() const { return m_begin; }
        qsizetype byteSize() const { return m_end - m_begin; }

    private:
        friend class PackedRows;
        const char* m_begin = nullptr;
        const char* m_end = nullptr;
        qsizetype m_cells = 0;
    };

    // The rows in order.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Row;
        using difference_type = std::ptrdiff_t;
        using pointer = const Row*;
        using reference = const Row&;

        const_iterator() = default;
        const Row& operator*() const { return m_row; }
        const Row* operator->() const { return &m_row; }
        const_iterator& operator++()
        {
            reach(m_row.m_end);
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const const_iterator& other) const { return m_row.m_begin == other.m_row.m_begin; }

    private:
        friend class PackedRows;
        const_iterator(const char* at, const char* end) : m_bufferEnd(end) { reach(at); }
        void reach(const char* at);

        Row m_row;
        const char* m_bufferEnd = nullptr;
    };

    PackedRows() = default;

    qsizetype size() const { return m_rows; }
    bool isEmpty() const { return m_rows == 0; }
    const_iterator begin() const { return {m_bytes.constData(), m_bytes.constData() + m_bytes.size()}; }
    const_iterator end() const
    {
        const char* const e = m_bytes.constData() + m_bytes.size();
        return {e, e};
    }

    // The packed bytes (the layout above).
    QByteArrayView bytes() const { return m_bytes; }

    // Keeps the rows for which keep(index, row) is true, in order, in place: nothing is allocated.
    template <class Keep> void retain(Keep&& keep);

    // From one QString per cell. A null QString becomes the empty text, and a row of no cells
    // (which no reader of the question file makes) a row of one empty cell.
    static PackedRows fromRows(const QuestionRows& rows);

    // Takes `bytes`, already in the layout above with `rows` rows, as they are (a reader that
    // writes the headers itself, as the CSV reader does, hands its buffer over without a copy).
    static PackedRows adopt(QByteArray bytes, qsizetype rows)
    {
        PackedRows packed;
        packed.m_bytes = std::move(bytes);
        packed.m_rows = rows;
        return packed;
    }

    friend bool operator==(const PackedRows& a, const PackedRows& b)
    {
        return a.m_rows == b.m_rows && a.m_bytes == b.m_bytes;
    }

    // The header's size for a cell of n bytes.
    static int headerSize(qsizetype n)
    {
        int size = 1;
        for (std::uint64_t v = std::uint64_t(n) >> 6; v != 0; v >>= 7)
            ++size;
        return size;
    }
    // The longest header.
    static constexpr int maxHeaderSize = 10;
    // Writes the header of a cell of n bytes at out (not a row's last cell); returns its end.
    static char* writeHeader(char* out, qsizetype n)
    {
        std::uint64_t v = std::uint64_t(n) << 1;
        while (v >= 0x80) {
            *out++ = char(0x80 | (v & 0x7F));
            v >>= 7;
        }
        *out++ = char(v);
        return out;
    }
    // Reads a header at p: the cell's size, whether it ends its row; returns the text's start.
    static const char* readHeader(const char* p, qsizetype* n, bool* last)
    {
        auto b = static_cast<unsigned char>(*p++);
        if (b < 0x80) [[likely]] {
            *n = qsizetype(b >> 1);
            *last = b & 1;
            return p;
        }
        std::uint64_t v = b & 0x7F;
        for (int shift = 7;; shift += 7) {
            b = static_cast<unsigned char>(*p++);
            v |= std::uint64_t(b & 0x7F) << shift;
            if (b < 0x80)
                break;
        }
        *n = qsizetype(v >> 1);
        *last = v & 1;
        return p;
    }

private:
    QByteArray m_bytes;
    qsizetype m_rows = 0;
};

inline void PackedRows::Row::const_iterator::read(const char* header)
{
    m_header = header;
    m_text = readHeader(header, &m_size, &m_last);
}

template <class Keep> void PackedRows::retain(Keep&& keep)
{
    if (m_rows == 0)
        return;
    char* const base = m_bytes.data(); // detaches when shared
    const char* const end = base + m_bytes.size();
    char* out = base;
    qsizetype kept = 0;
    qsizetype index = 0;
    for (const_iterator it(base, end), stop(end, end); it != stop; ++it, ++index) {
        const Row& row = *it;
        if (!keep(index, row))
            continue;
        if (out != row.data())
            std::memmove(out, row.data(), std::size_t(row.byteSize()));
        out += row.byteSize();
        ++kept;
    }
    m_bytes.truncate(out - base);
    m_rows = kept;
}
