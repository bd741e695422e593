// SPDX-License-Identifier: GPL-3.0-or-later
// csvdump FILE: reads a question file with the program's own reader and prints its rows as one
// JSON array of arrays of strings on standard output, or the reason the file cannot be used on
// standard error with exit status 1.

#include "questions/QuestionFile.h"
#include "text/JsonRows.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fputs("usage: csvdump FILE\n", stderr);
        return 2;
    }
    const CsvReadResult result = readQuestionFile(args.at(1));
    if (!result.ok()) {
        std::fprintf(stderr, "csvdump: %s\n", result.error.toLocal8Bit().constData());
        return 1;
    }
    const QByteArray json = JsonRows::encodeRowsUtf8(result.rows);
    std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
    std::fputc('\n', stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
