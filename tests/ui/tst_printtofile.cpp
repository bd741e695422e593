// SPDX-License-Identifier: GPL-3.0-or-later
// A print to a file: a link refused, the file its owner's alone, nothing left by a print that
// did not finish.

#include "FileModes.h"
#include "ui/PrintToFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray startOf(const QString& path, qint64 size)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(size) : QByteArray();
}

// One page, as a print paints it; false when the printer cannot be painted on.
bool paintAPage(QPrinter* printer)
{
    QPainter painter;
    if (!painter.begin(printer))
        return false;
    painter.drawText(QPointF(100, 100), u"Results"_s);
    return painter.end();
}

} // namespace

class TestPrintToFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void printsSafely_data()
    {
        QTest::addColumn<QString>("before");              // what the chosen name is: "nothing", "a file", "a link"
        QTest::addColumn<QString>("end");                 // how the print ends: "finished", "cancelled", "dropped"
        QTest::addColumn<QByteArray>("chosenStartsWith"); // the chosen file's first bytes; empty: none
        QTest::addColumn<QStringList>("files");           // every file of the folder then

        const QByteArray pdf = "%PDF-";
        const QByteArray earlier = "last week's report";
        QTest::newRow("a new name") << u"nothing"_s << u"finished"_s << pdf << QStringList{u"report.pdf"_s};
        QTest::newRow("an existing file, replaced")
            << u"a file"_s << u"finished"_s << pdf << QStringList{u"report.pdf"_s};
        QTest::newRow("cancelled") << u"nothing"_s << u"cancelled"_s << QByteArray() << QStringList();
        QTest::newRow("cancelled over an existing file")
            << u"a file"_s << u"cancelled"_s << earlier << QStringList{u"report.pdf"_s};
        QTest::newRow("gone before it finished") << u"nothing"_s << u"dropped"_s << QByteArray() << QStringList();
        QTest::newRow("a symbolic link") << u"a link"_s << u"finished"_s << QByteArray()
                                         << QStringList{u"bashrc"_s, u"report.pdf"_s};
    }

    void printsSafely()
    {
        QFETCH(QString, before);
        QFETCH(QString, end);
        QFETCH(QByteArray, chosenStartsWith);
        QFETCH(QStringList, files);
#ifdef Q_OS_WIN
        if (before == u"a link")
            QSKIP("QFile::link makes a shortcut (.lnk) on Windows, a plain file, not a symbolic link");
#endif
        const UmaskScope mask(0); // what a file gets is its own mode, not the umask's
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString chosen = dir.filePath(u"report.pdf"_s);
        const QString victim = dir.filePath(u"bashrc"_s);
        if (before == u"a file") {
            QVERIFY(writeFile(chosen, "last week's report"));
#ifdef Q_OS_UNIX
            QVERIFY(setModeOf(chosen, 0644)); // readable to others: the print must not keep that
#endif
        } else if (before == u"a link") {
            QVERIFY(writeFile(victim, "export PATH\n"));
            QVERIFY(setModeOf(victim, 0644));
            QVERIFY(QFile::link(victim, chosen));
        }

        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(chosen);
        {
            std::optional<PrintToFile> toFile(std::in_place, &printer);
            if (before == u"a link") {
                QVERIFY2(toFile->refusal().contains(u"is a symbolic link"_s), qPrintable(toFile->refusal()));
                QCOMPARE(printer.outputFileName(), chosen);
                QCOMPARE(toFile->finish(), toFile->refusal());
            } else {
                QCOMPARE(toFile->refusal(), QString());
                // The pages go to a new file beside the chosen one, its owner's alone from the start.
                const QString part = printer.outputFileName();
                QVERIFY(part != chosen);
                QCOMPARE(QFileInfo(part).absolutePath(), QFileInfo(chosen).absolutePath());
#ifdef Q_OS_UNIX
                QCOMPARE(modeOf(part), 0600);
#endif
                QVERIFY(paintAPage(&printer));
                if (end == u"finished")
                    QCOMPARE(toFile->finish(), QString());
                else if (end == u"cancelled")
                    toFile->discard();
                else
                    toFile.reset();
                QCOMPARE(printer.outputFileName(), chosen);
            }
        }

        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name), files);
        if (before == u"a link") {
            QVERIFY(QFileInfo(chosen).isSymLink());
            QCOMPARE(startOf(victim, 100), QByteArray("export PATH\n"));
#ifdef Q_OS_UNIX
            QCOMPARE(modeOf(victim), 0644);
#endif
            return;
        }
        if (chosenStartsWith.isEmpty()) {
            QVERIFY(!QFileInfo::exists(chosen));
            return;
        }
        QCOMPARE(startOf(chosen, chosenStartsWith.size()), chosenStartsWith);
#ifdef Q_OS_UNIX
        QCOMPARE(modeOf(chosen), end == u"finished" ? 0600 : 0644);
#endif
    }
};

QTEST_MAIN(TestPrintToFile)
#include "tst_printtofile.moc"
