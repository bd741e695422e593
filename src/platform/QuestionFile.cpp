// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/QuestionFile.h"

#include "platform/CsvReader.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
// Each read fills at most this much of one heap buffer.
constexpr qint64 kPieceSize = 64 * 1024;
}

CsvReadResult readQuestionFile(const QString& path)
{
    CsvReadResult result;
    if (path.isEmpty()) {
        result.error = u"No file was chosen."_s;
        return result;
    }
    QFile file(path);
    // Unbuffered, because the file is already read in large pieces of our own and QFile's own
    // buffer would only add a copy.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        result.error = u"The file %1 cannot be opened: %2."_s.arg(path, file.errorString());
        return result;
    }
    CsvReader reader;
    const auto piece = std::make_unique<char[]>(kPieceSize);
    for (;;) {
        const qint64 n = file.read(piece.get(), kPieceSize);
        if (n < 0) {
            result.error = u"The file %1 cannot be read: %2."_s.arg(path, file.errorString());
            return result;
        }
        if (n == 0)
            break;
        // When feed refuses a piece, reading stops there and finish() decides the result.
        if (!reader.feed(QByteArrayView(piece.get(), n)))
            break;
    }
    // Any refusal by finish() is reported as invalid UTF-8 at the reader's offset.
    if (!reader.finish()) {
        result.errorOffset = reader.errorOffset();
        result.error = u"The file %1 is not valid UTF-8 at byte %2 (counting from 0); "
                       "save it as UTF-8 and try again."_s.arg(path)
                           .arg(reader.errorOffset());
        return result;
    }
    result.rows = reader.takeRows();
    return result;
}

QCoro::Task<CsvReadResult> getPlatFormDependentCSVData(QString path)
{
    // path is a by-value copy, so it outlives the suspension. The read runs on the global thread
    // pool, and the task resumes when that future finishes.
    co_return co_await QtConcurrent::run(readQuestionFile, path);
}
