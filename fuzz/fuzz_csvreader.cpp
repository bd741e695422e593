// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds CsvReader the input in pieces whose sizes come from the input's first two bytes, in both
// readings (rows ending with CR LF, and with LF), and aborts unless each outcome equals that of the
// same bytes fed whole and that of the plain character-by-character reading, and unless the CR LF
// reading's two flags (a row ended with CR LF; the LF reading would end a row) say what the plain
// readings count. The packed rows must also give the JSON of the same rows as QStrings, byte for
// byte, and be what packing those QStrings gives.

#include "rows_reference.h"
#include "text/CsvReader.h"
#include "text/JsonRows.h"

#include "csv_reference.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

struct Outcome {
    QuestionRows rows;
    qint64 errorOffset = -1;
    bool crLfRowEnd = false;
    bool lfWouldEndRow = false;
    qsizetype errorLine = -1;
    bool operator==(const Outcome&) const = default;
};

Outcome outcome(const CsvReader& reader)
{
    return {unpackRows(reader.rows()), reader.errorOffset(), reader.endedRowWithCrLf(), reader.lfWouldEndRow(),
            reader.errorLine()};
}

Outcome readWhole(QByteArrayView bytes, CsvReader::RowEnd rowEnd)
{
    CsvReader reader(rowEnd);
    reader.feed(bytes);
    reader.finish();
    return outcome(reader);
}

Outcome readInPieces(QByteArrayView bytes, std::uint32_t seed, CsvReader::RowEnd rowEnd)
{
    CsvReader reader(rowEnd);
    std::uint32_t state = seed * 2654435761u + 1;
    qsizetype at = 0;
    while (at < bytes.size()) {
        state = state * 1664525u + 1013904223u;
        // mostly tiny pieces, now and then a long one; an empty piece now and then too
        const std::uint32_t r = state >> 16;
        const qsizetype size = (r & 3) == 0 ? qsizetype(r % 97) : qsizetype(r % 5);
        const qsizetype n = std::min<qsizetype>(size, bytes.size() - at);
        reader.feed(bytes.sliced(at, n));
        at += n;
    }
    reader.finish();
    return outcome(reader);
}

[[noreturn]] void fault(const char* what)
{
    std::fprintf(stderr, "fuzz_csvreader: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::uint32_t seed = data[0] | (std::uint32_t(data[1]) << 8);
    const QByteArrayView bytes(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));

    for (const CsvReader::RowEnd rowEnd : {CsvReader::RowEnd::CrLf, CsvReader::RowEnd::Lf}) {
        const bool lf = rowEnd == CsvReader::RowEnd::Lf;
        const Outcome whole = readWhole(bytes, rowEnd);
        {
            CsvReader reader(rowEnd);
            reader.feed(bytes);
            reader.finish();
            if (JsonRows::encodeRowsUtf8(reader.rows()) != questionsJson(whole.rows))
                fault("the JSON of the packed rows differs from that of the rows");
            if (PackedRows::fromRows(whole.rows) != reader.rows())
                fault("the packed rows differ from the rows packed again");
        }
        if (readInPieces(bytes, seed, rowEnd) != whole)
            fault("pieces differ from the whole");
        if (readInPieces(bytes, seed ^ 0x5a5a, rowEnd) != whole)
            fault("pieces differ from the whole");

        qsizetype rowEnds = 0;
        const std::optional<QuestionRows> plain = CsvReference::read(bytes.toByteArray(), lf, &rowEnds);
        if (plain.has_value() != (whole.errorOffset < 0))
            fault("UTF-8 verdict differs from Qt's decoder");
        if (plain && *plain != whole.rows)
            fault("rows differ from the plain reading");
        if (plain && !lf) {
            if (whole.crLfRowEnd != (rowEnds > 0))
                fault("the CR LF row end flag differs from the plain reading");
            qsizetype lfRowEnds = 0;
            CsvReference::read(bytes.toByteArray(), true, &lfRowEnds);
            if (!whole.crLfRowEnd && whole.lfWouldEndRow != (lfRowEnds > 0))
                fault("the LF row end flag differs from the plain LF reading");
        }
    }
    return 0;
}
