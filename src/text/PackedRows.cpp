// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/PackedRows.h"

QByteArrayView PackedRows::Row::at(qsizetype i) const
{
    Q_ASSERT(i >= 0 && i < m_cells);
    const_iterator it = begin();
    for (; i > 0; --i)
        ++it;
    return *it;
}

void PackedRows::const_iterator::reach(const char* at)
{
    m_row.m_begin = at;
    m_row.m_cells = 0;
    // At the buffer's end no header is read: the row stays empty at that address, equal to end(),
    // since iterators compare by m_begin.
    if (at == m_bufferEnd) {
        m_row.m_end = at;
        return;
    }
    const char* p = at;
    // The last flag stops the walk, so m_end lands just past the final cell's text, where the next
    // row begins.
    for (bool last = false; !last;) {
        qsizetype n = 0;
        p = readHeader(p, &n, &last) + n;
        ++m_row.m_cells;
    }
    m_row.m_end = p;
}

PackedRows PackedRows::fromRows(const QuestionRows& rows)
{
    PackedRows packed;
    for (const QStringList& row : rows) {
        const qsizetype cells = std::max<qsizetype>(1, row.size()); // a row has at least one cell
        for (qsizetype i = 0; i < cells; ++i) {
            const QByteArray text = i < row.size() ? row.at(i).toUtf8() : QByteArray();
            char header[maxHeaderSize];
            char* end = writeHeader(header, text.size());
            // The flag is the header value's lowest bit, which sits in the first byte because the
            // low group comes first: a 3-byte last cell gets header 6 | 1 = 7.
            if (i == cells - 1)
                header[0] = char(header[0] | 1);
            packed.m_bytes.append(header, end - header);
            packed.m_bytes.append(text);
        }
        ++packed.m_rows;
    }
    return packed;
}
