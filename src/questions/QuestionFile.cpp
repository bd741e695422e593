// SPDX-License-Identifier: GPL-3.0-or-later
#include "questions/QuestionFile.h"

#include "text/CsvReader.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Both the file and bytes held in memory are fed to the reader in pieces of at most this size.
constexpr qint64 kPieceSize = 64 * 1024;

const QString saveAsUtf8 = u"Spreadsheets save UTF-8 with \"CSV UTF-8\" (Excel) or the \"Unicode (UTF-8)\" character "
                           "set (LibreOffice)."_s;

// Bytes shown as mebibytes with one decimal: 268435456 gives "256.0", and 1500000 gives "1.4".
QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1);
}

QString tooLarge(const QString& name, qint64 size)
{
    return u"The file %1 is %2 MB; a question file may hold at most %3 MB."_s.arg(name, megabytes(size),
                                                                                  megabytes(maxQuestionFileBytes));
}

// A UTF-16 byte-order mark, either byte order.
bool isUtf16(QByteArrayView start)
{
    return start.startsWith("\xFF\xFE") || start.startsWith("\xFE\xFF");
}

QString savedAsUtf16(const QString& name)
{
    return u"The file %1 is saved as UTF-16, not UTF-8. "_s.arg(name) + saveAsUtf8;
}

// Feeds the whole input to a reader (not finishing it); false with *error set when the input
// cannot be read or must not be.
using Source = std::function<bool(CsvReader& reader, QString* error)>;

// Feeds `bytes` in 64 KiB pieces, as a file is read.
bool feedBytes(QByteArrayView bytes, const QString& name, CsvReader& reader, QString* error)
{
    // The byte-order mark is refused before the reader sees any byte, and the message names the
    // file.
    if (isUtf16(bytes)) {
        *error = savedAsUtf16(name);
        return false;
    }
    // For example, 150000 bytes go in as 65536, 65536 and 18928. A false from feed stops the
    // feeding early, but true is still returned, which leaves finish() to report where the bytes
    // went wrong.
    reader.setSizeHint(bytes.size());
    for (qsizetype at = 0; at < bytes.size(); at += kPieceSize)
        if (!reader.feed(bytes.sliced(at, std::min<qsizetype>(kPieceSize, bytes.size() - at))))
            break;
    return true;
}

CsvReadResult notUtf8(const CsvReader& reader, const QString& name, bool lineFeedRows)
{
    CsvReadResult result;
    result.lineFeedRows = lineFeedRows;
    // errorRow counts from 0 and is shown from 1; errorLine is shown as the reader gives it.
    result.errorOffset = reader.errorOffset();
    result.error = u"The file %1 is not valid UTF-8 at byte %2 (row %3, line %4). "_s.arg(name)
                       .arg(reader.errorOffset())
                       .arg(reader.errorRow() + 1)
                       .arg(reader.errorLine()) +
                   saveAsUtf8;
    return result;
}

// The reader is made for one row end and keeps every cell, so its result stands as it is, and
// lineFeedRows records which row end was used.
CsvReadResult readAs(const Source& source, const QString& name, CsvReader::RowEnd rowEnd)
{
    CsvReadResult result;
    CsvReader reader(rowEnd);
    // When the source fails, result.error already holds its message and the rows stay empty.
    if (!source(reader, &result.error))
        return result;
    if (!reader.finish())
        return notUtf8(reader, name, rowEnd == CsvReader::RowEnd::Lf);
    result.rows = reader.takeRows();
    result.lineFeedRows = rowEnd == CsvReader::RowEnd::Lf;
    return result;
}

CsvReadResult read(const Source& source, const QString& name)
{
    CsvReadResult result;
    bool readAgainWithCrLf = false;
    {
        // Cells are kept only while the file may still be read this way: a file of LF rows is not
        // held twice.
        CsvReader reader;
        // With this set, the reader stops keeping cells once a line feed would have ended a row,
        // so keptAll() tells whether the kept rows are the whole file.
        reader.setStopKeepingOnLf(true);
        if (!source(reader, &result.error))
            return result;
        const bool fine = reader.finish();
        // withCrLf holds when some row ended with CR LF, or when no line feed would end a row; in
        // both cases the dialect's reading is the answer.
        const bool withCrLf = reader.endedRowWithCrLf() || !reader.lfWouldEndRow();
        // The first reading's rows are used only when both hold. An invalid UTF-8 error is
        // reported from here only in that case; otherwise the second reading finds and reports it.
        if (withCrLf && reader.keptAll()) {
            if (!fine)
                return notUtf8(reader, name, false);
            result.rows = reader.takeRows();
            return result;
        }
        // A CR LF row end after a line feed that looked like one (rare): read again, keeping all.
        readAgainWithCrLf = withCrLf;
    } // the first reading is let go before the second starts
    // This reads the source a second time, so the source must be able to give its bytes again,
    // which is why the file source seeks back to 0.
    return readAs(source, name, readAgainWithCrLf ? CsvReader::RowEnd::CrLf : CsvReader::RowEnd::Lf);
}

} // namespace

CsvReadResult readQuestionBytes(QByteArrayView bytes, const QString& name)
{
    // The size is checked before any byte is fed; the braces leave the rows empty and set only the
    // error.
    if (bytes.size() > maxQuestionFileBytes)
        return {{}, tooLarge(name, bytes.size())};
    return read([&](CsvReader& reader, QString* error) { return feedBytes(bytes, name, reader, error); }, name);
}

CsvReadResult readQuestionFile(const QString& path)
{
    CsvReadResult result;
    if (path.isEmpty()) {
        result.error = u"No file was chosen."_s;
        return result;
    }
    QFile file(path);
    // Unbuffered, because the pieces are read straight into the buffer made below.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        result.error = u"The file %1 cannot be opened: %2."_s.arg(path, file.errorString());
        return result;
    }
    // For a sequential device, size() need not give the full length, so the pipe loop below checks
    // the limit again as the bytes arrive.
    if (file.size() > maxQuestionFileBytes) {
        result.error = tooLarge(path, file.size());
        return result;
    }
    // One buffer serves both readings, because the source below captures it by reference.
    const auto piece = std::make_unique<char[]>(kPieceSize);
    // A pipe cannot be read twice: it is taken whole (within the limit) and read from memory.
    if (file.isSequential()) {
        QByteArray bytes;
        for (;;) {
            const qint64 n = file.read(piece.get(), kPieceSize);
            if (n < 0) {
                result.error = u"The file %1 cannot be read: %2."_s.arg(path, file.errorString());
                return result;
            }
            if (n == 0)
                break;
            // The limit is checked before appending, so the held bytes never go past
            // maxQuestionFileBytes.
            if (bytes.size() + n > maxQuestionFileBytes) {
                result.error = tooLarge(path, bytes.size() + n);
                return result;
            }
            bytes.append(piece.get(), n);
        }
        return readQuestionBytes(bytes, path);
    }
    const Source fromFile = [&](CsvReader& reader, QString* error) {
        // Seeking back to the start lets read() call this source twice over the same open file.
        if (!file.seek(0)) {
            *error = u"The file %1 cannot be read: %2."_s.arg(path, file.errorString());
            return false;
        }
        reader.setSizeHint(file.size());
        for (bool first = true;; first = false) {
            const qint64 n = file.read(piece.get(), kPieceSize);
            if (n < 0) {
                *error = u"The file %1 cannot be read: %2."_s.arg(path, file.errorString());
                return false;
            }
            if (n == 0)
                break;
            // Only the first piece can begin with the byte-order mark.
            if (first && isUtf16(QByteArrayView(piece.get(), n))) {
                *error = savedAsUtf16(path);
                return false;
            }
            if (!reader.feed(QByteArrayView(piece.get(), n)))
                break;
        }
        return true;
    };
    return read(fromFile, path);
}

QCoro::Task<CsvReadResult> getPlatFormDependentCSVData(QString path)
{
    // readQuestionFile runs on Qt's global thread pool, and co_await resumes this coroutine with
    // its result.
    co_return co_await QtConcurrent::run(readQuestionFile, path);
}
