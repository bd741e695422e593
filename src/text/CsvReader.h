// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "text/PackedRows.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

// Reads the question file's dialect from UTF-8 bytes handed over in pieces of any size:
//   - a byte-order mark at the very start is skipped;
//   - the bytes must be strict UTF-8 (no overlong forms, surrogates, code points above U+10FFFF,
//     stray or missing continuation bytes, no sequence cut off at the end);
//   - rows end with CR LF only; a lone CR or LF is an ordinary character of its cell (or, in the
//     line-feed reading, rows end with LF where that reading would see CR LF, and CR is text);
//   - cells are separated by commas; a cell whose first character is a double quote is quoted:
//     inside it "" is one quote, a quote followed by a comma, CR LF or the end closes the cell,
//     and a quote followed by anything else is dropped while the cell stays quoted;
//   - a double quote inside an unquoted cell is dropped;
//   - nothing is trimmed or converted; a file ending with CR LF has no further row.
// Every way of cutting the same bytes into pieces gives the same rows. The cells' bytes are kept as
// they are (they are UTF-8), packed one after the other into one buffer.
class CsvReader {
public:
    enum class RowEnd : std::uint8_t { CrLf, Lf };

    explicit CsvReader(RowEnd rowEnd = RowEnd::CrLf);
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

    // The rows read, once finish() has returned true; empty before, and once the input has failed.
    const PackedRows& rows() const { return m_rows; }
    PackedRows takeRows();

    // The CR LF reading only: whether some row ended with CR LF, and whether a line feed stood
    // where the line-feed reading of the same bytes would end a row, before any CR LF row end.
    // (Up to the first row end of either reading both read the bytes alike, so this is exactly
    // "the line-feed reading ends at least one row with LF" whenever no row ended with CR LF.)
    bool endedRowWithCrLf() const { return m_crLfRowEnd; }
    bool lfWouldEndRow() const { return m_lfWouldEndRow; }

    // Where the first byte that is not UTF-8 stands: its row (0-based) and line (1-based, lines end
    // with LF); -1 while the input is fine.
    qsizetype errorRow() const { return m_errorRow; }
    qsizetype errorLine() const { return m_errorLine; }

    // The CR LF reading only: once a line feed stands where the line-feed reading would end a row
    // and no row has ended with CR LF, stop keeping cells (the input will be read the other way,
    // most likely: no need to hold it twice). keptAll() then says false, and rows() is incomplete.
    void setStopKeepingOnLf(bool on) { m_stopKeepingOnLf = on; }
    bool keptAll() const { return m_keeping; }

    // The size of the whole input, when known: the rows then get all the room they can take at
    // once (a little over the input's size), of which only what they fill is ever touched, instead
    // of room that grows by doubling.
    void setSizeHint(qint64 bytes) { m_sizeHint = bytes; }

private:
    enum class State : std::uint8_t {
        CellStart,    // before the first byte of a cell
        Unquoted,     // inside an unquoted cell
        UnquotedCr,   // an unquoted cell's CR was the last byte of a piece
        Quoted,       // inside a quoted cell
        AfterQuote,   // a quote inside a quoted cell; the next byte decides
        AfterQuoteCr, // that quote was followed by CR; LF ends the row
    };

    qsizetype validate(const unsigned char* p, qsizetype n);
    void fail(qint64 offset);
    void notePosition();
    void parsePiece(const char* p, const char* end);
    void parse(const char* p, const char* end);
    void watchLf(const char* p, const char* end);
    void dropQuote(const char* p);
    void append(const char* begin, const char* end);
    void appendByte(char c);
    void endCell(const char* begin, const char* end);
    void endRow();
    void endRowAtCrLf();
    void addCell(const char* begin, const char* end);
    void ensureRoom(qsizetype bytes);
    void grow(qsizetype bytes);
    void dropKept();

    PackedRows m_rows; // filled by finish()
    // The packed rows while they are read: [m_buffer.data(), m_out) is written, up to m_limit is
    // room. A cell that crosses a piece or loses quotes is collected after room for its header
    // (m_pending bytes at m_out + PackedRows::maxHeaderSize) and moved next to it when it ends.
    QByteArray m_buffer;
    char* m_out = nullptr;
    char* m_limit = nullptr;
    char* m_lastHeader = nullptr; // the header of the unfinished row's last cell
    qsizetype m_rowCount = 0;
    qsizetype m_pending = -1;         // bytes collected of the current cell; -1 when none are
    QByteArray m_head;                // the first bytes, until it is known whether they are a byte-order mark
    const char* m_runBegin = nullptr; // start of the current cell's pending bytes in this piece
    const char* m_runEnd = nullptr;   // their end, in the states that wait for one more byte
    State m_state = State::CellStart;
    RowEnd m_rowEnd;
    char m_rowEndByte; // the byte the fast scan stops at for a row end: CR or LF
    bool m_headDone = false;
    bool m_crLfRowEnd = false;
    bool m_lfWouldEndRow = false;
    bool m_stopKeepingOnLf = false;
    bool m_keeping = true;
    qint64 m_sizeHint = -1;
    qint64 m_pieceOffset = 0; // where the piece being parsed starts in the input
    qsizetype m_errorRow = -1;
    qsizetype m_errorLine = -1;

    // The UTF-8 check runs over the raw bytes ahead of the parse.
    qint64 m_offset = 0;   // bytes checked before the current piece
    qint64 m_seqStart = 0; // where the unfinished sequence began
    qint64 m_errorOffset = -1;
    int m_need = 0;                         // continuation bytes still due
    unsigned char m_lo = 0x80, m_hi = 0xBF; // allowed range of the next one
};
