// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/JsonRows.h"
#include "platform/StringArena.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

#include <cstdint>
#include <vector>

// Reads the question file's dialect from UTF-8 bytes handed over in pieces of any size:
//   - a byte-order mark at the very start is skipped;
//   - the bytes must be strict UTF-8 (no overlong forms, surrogates, code points above U+10FFFF,
//     stray or missing continuation bytes, no sequence cut off at the end);
//   - rows end with CR LF only; a lone CR or LF is an ordinary character of its cell;
//   - cells are separated by commas; a cell whose first character is a double quote is quoted:
//     inside it "" is one quote, a quote followed by a comma, CR LF or the end closes the cell,
//     and a quote followed by anything else is dropped while the cell stays quoted;
//   - a double quote inside an unquoted cell is dropped;
//   - nothing is trimmed or converted; a file ending with CR LF has no further row.
// Every way of cutting the same bytes into pieces gives the same rows.
class CsvReader {
public:
    CsvReader();
    ~CsvReader();
    CsvReader(const CsvReader&) = delete;
    CsvReader& operator=(const CsvReader&) = delete;

    // Both return false once the bytes are known not to be UTF-8; input after that is ignored.
    bool feed(QByteArrayView bytes);
    bool finish();

    bool failed() const { return m_errorOffset >= 0; }
    // Offset from the start of the file (0 = first byte, the byte-order mark counting) of the first
    // byte of the sequence that is not UTF-8; -1 while the input is fine.
    qint64 errorOffset() const { return m_errorOffset; }

    // The rows read so far; complete after finish(). Empty once the input has failed.
    const QuestionRows& rows() const { return m_rows; }
    QuestionRows takeRows();

    // Rows end only at CR LF, so the row at index i (0-based) is row number i + 1 of the file.
    static qsizetype rowNumber(qsizetype index) { return index + 1; }

private:
    enum class State : std::uint8_t {
        CellStart,    // before the first byte of a cell
        Unquoted,     // inside an unquoted cell
        UnquotedCr,   // an unquoted cell's CR was the last byte of a piece
        Quoted,       // inside a quoted cell
        AfterQuote,   // a quote inside a quoted cell; the next byte decides
        AfterQuoteCr, // that quote was followed by CR; LF ends the row
    };

    bool validate(const unsigned char* p, qsizetype n);
    void fail(qint64 offset);
    void parse(const char* p, const char* end);
    void append(const char* begin, const char* end);
    void endCell(const char* begin, const char* end);
    void endRow();
    void addCell(const char* begin, const char* end);

    QuestionRows m_rows;
    std::vector<QString> m_row;       // the cells of the unfinished row
    QByteArray m_cell;                // a cell's bytes when it crosses a piece or loses quotes
    QByteArray m_head;                // the first bytes, until it is known whether they are a byte-order mark
    const char* m_runBegin = nullptr; // start of the current cell's pending bytes in this piece
    const char* m_runEnd = nullptr;   // their end, in the states that wait for one more byte
    State m_state = State::CellStart;
    bool m_headDone = false;

    // The UTF-8 check runs over the raw bytes ahead of the parse.
    qint64 m_offset = 0;   // bytes checked before the current piece
    qint64 m_seqStart = 0; // where the unfinished sequence began
    qint64 m_errorOffset = -1;
    int m_need = 0;                         // continuation bytes still due
    unsigned char m_lo = 0x80, m_hi = 0xBF; // allowed range of the next one

    // Cells' UTF-16 text goes into large shared blocks, equal short cells share one text.
    StringArena m_strings;
};
