// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A workbook checked against what a test expects of it by a reader that is not ours:
// tests/xlsx_cells.py (Python's zipfile and XML parser), which compares the cells it reads with the
// expected JSON object (its keys "cells", "formulas" and "frozen"; "column": "L" narrows "cells"
// to one column).
//
// On Linux the reader runs at once. A Windows program cannot start the build machine's Python, so
// there the workbook and the expected object are left as NAME.xlsx and NAME.json in the folder
// that TALLYFERN_XLSX_READBACK names, and the ctest step xlsx_readback reads them back with the same
// reader after the Windows programs have ended (tests/CMakeLists.txt lists the names it waits for).

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

namespace XlsxCells {

using namespace Qt::StringLiterals;

// What check() answers when this system cannot read workbooks back (Windows without the folder).
inline const QString& noReader()
{
    static const QString text = QStringLiteral(
        "no reader: a Windows run leaves its workbooks in the folder TALLYFERN_XLSX_READBACK names, for the "
        "build machine to read back");
    return text;
}

// An empty text when the workbook holds what `expected` says (or, on Windows, when it has been left
// for the read-back step); otherwise what differs, or noReader().
inline QString check(const QString& name, const QString& workbook, const QJsonObject& expected)
{
    const QByteArray json = QJsonDocument(expected).toJson();
#ifdef Q_OS_WIN
    const QString folder = qEnvironmentVariable("TALLYFERN_XLSX_READBACK");
    if (folder.isEmpty())
        return noReader();
    const QDir into(folder);
    if (!into.mkpath(u"."_s))
        return u"cannot make "_s + folder;
    const QString copy = into.filePath(name + u".xlsx"_s);
    QFile::remove(copy);
    if (!QFile::copy(workbook, copy))
        return u"cannot copy "_s + QDir::toNativeSeparators(workbook) + u" to "_s + copy;
    QFile out(into.filePath(name + u".json"_s));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(json) != json.size() || !out.flush())
        return u"cannot write "_s + out.fileName();
    return {};
#else
    QTemporaryDir dir;
    QFile out(dir.filePath(name + u".json"_s));
    if (!out.open(QIODevice::WriteOnly) || out.write(json) != json.size() || !out.flush())
        return u"cannot write "_s + out.fileName();
    out.close();
    QProcess python;
    python.setProcessChannelMode(QProcess::MergedChannels);
    python.start(u"python3"_s, {QFINDTESTDATA("xlsx_cells.py"), u"--expect"_s, out.fileName(), workbook});
    if (!python.waitForFinished(60000))
        return u"xlsx_cells.py did not finish: "_s + python.errorString();
    const QString said = QString::fromUtf8(python.readAll());
    if (python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        return said.isEmpty() ? u"xlsx_cells.py failed"_s : said;
    return {};
#endif
}

} // namespace XlsxCells

// Fails with what differs; skips where the workbook cannot be read back.
#define XLSX_VERIFY(name, workbook, expected)                                                                          \
    do {                                                                                                               \
        const QString xlsxWhy = XlsxCells::check(name, workbook, expected);                                            \
        if (xlsxWhy == XlsxCells::noReader())                                                                          \
            QSKIP(qPrintable(xlsxWhy));                                                                                \
        QVERIFY2(xlsxWhy.isEmpty(), qPrintable(xlsxWhy));                                                              \
    } while (false)
