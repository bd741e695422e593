// SPDX-License-Identifier: GPL-3.0-or-later
// Export and Print on the results page, and the printed report.
#include "AdminResult.h"
#include "results/ResultCsv.h"
#include "shared_pref_work.h"
#include "ui/ResultReport.h"
#include "ui/Snackbar.h"
#include "ui/Theme.h"

#include "StoreFixture.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace {

// The text of each page of a PDF, through poppler's pdftotext; empty when it is not installed.
QStringList pdfPages(const QString& pdf)
{
    const QString tool = QStandardPaths::findExecutable(u"pdftotext"_s);
    if (tool.isEmpty())
        return {};
    QProcess process;
    process.start(tool, {u"-layout"_s, pdf, u"-"_s});
    process.waitForFinished(30000);
    QStringList pages = QString::fromUtf8(process.readAllStandardOutput()).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

} // namespace

class TestResultExport : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<StoreFixture> m_store;
    std::unique_ptr<QMainWindow> m_window;
    std::unique_ptr<QTemporaryDir> m_dir;
    QTemporaryDir& files() { return *m_dir; }

    AdminResults* openLoadedPage()
    {
        auto* page = new AdminResults;
        m_window->setCentralWidget(page);
        m_window->show();
        if (!QTest::qWaitFor([&] { return page->isLoaded(); }))
            return nullptr;
        return page;
    }

    void storeAttempts(int count)
    {
        QStringList keys;
        for (int i = 0; i < count; ++i) {
            keys.append(
                u"%1-pupil %1-%2-%3"_s.arg(i).arg(i % 2 ? u"7th"_s : u"5th"_s, i % 3 ? u"Science"_s : u"Maths"_s));
            m_store->store()->setText(keys.last(), u"%1 / 5"_s.arg(i % 6));
        }
        QVERIFY(StoreFixture::flag(m_store->store()->setList(PrefKey::studentList, keys)));
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        Theme::apply(false);
    }
    void init()
    {
        m_store = std::make_unique<StoreFixture>();
        m_window = std::make_unique<QMainWindow>();
        m_window->resize(1100, 720);
        m_dir = std::make_unique<QTemporaryDir>();
    }
    void cleanup()
    {
        m_window.reset();
        m_store.reset();
    }

    void buttons_areNamedForScreenReaders()
    {
        AdminResults* page = openLoadedPage();
        QVERIFY(page);
        QCOMPARE(page->exportButton()->accessibleName(), u"Export"_s);
        QCOMPARE(page->printButton()->accessibleName(), u"Print"_s);
    }

    void export_writesTheEntriesOfTheCurrentSearch()
    {
        storeAttempts(12);
        AdminResults* page = openLoadedPage();
        QVERIFY(page);
        QTest::keyClicks(page->searchEdit(), u"MATHS"_s);
        QTest::keyClick(page->searchEdit(), Qt::Key_Return);
        QCOMPARE(page->shownList().size(), 4);

        QString suggested;
        const QString target = files().filePath(u"out.csv"_s);
        page->setSaveFileChooser([&](const QString& name) {
            suggested = name;
            return target;
        });
        QSignalSpy finished(page, &AdminResults::exportFinished);
        page->exportButton()->click();
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(1).toString(), QString());
        QCOMPARE(suggested, ResultCsv::defaultFileName(QDate::currentDate()));

        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        const QList<QByteArray> lines = bytes.mid(3).split('\n');
        QCOMPARE(lines.size(), 1 + 4 + 1); // header, four entries, nothing after the last CR LF
        QCOMPARE(lines.at(1), QByteArray("0,PUPIL 0,5th,Maths,0,5,0,Submitted\r"));
        QCOMPARE(lines.at(4), QByteArray("9,PUPIL 9,7th,Maths,3,5,60,Submitted\r"));
        QVERIFY(Snackbar::current(page)->text().startsWith(u"Exported 4 entries to"_s));
    }

    void export_failure_saysWhy()
    {
        storeAttempts(2);
        AdminResults* page = openLoadedPage();
        QVERIFY(page);
        page->setSaveFileChooser([&](const QString&) { return files().filePath(u"missing/out.csv"_s); });
        QSignalSpy finished(page, &AdminResults::exportFinished);
        page->exportButton()->click();
        QTRY_COMPARE(finished.size(), 1);
        QVERIFY(!finished.at(0).at(1).toString().isEmpty());
        QVERIFY(Snackbar::current(page)->text().startsWith(u"Export failed: "_s));
    }

    void export_cancelled_writesNothing()
    {
        storeAttempts(2);
        AdminResults* page = openLoadedPage();
        QVERIFY(page);
        page->setSaveFileChooser([](const QString&) { return QString(); });
        QSignalSpy finished(page, &AdminResults::exportFinished);
        page->exportButton()->click();
        QTest::qWait(50);
        QCOMPARE(finished.size(), 0);
        QVERIFY(QDir(files().path()).isEmpty());
    }

    // A long report on A4: every page starts with the table's header.
    void print_repeatsTheHeaderOnEveryPage()
    {
        storeAttempts(150);
        AdminResults* page = openLoadedPage();
        QVERIFY(page);
        QTest::keyClicks(page->searchEdit(), u"pupil"_s);
        QTest::keyClick(page->searchEdit(), Qt::Key_Return);
        const QString pdf = files().filePath(u"report.pdf"_s);
        {
            QPdfWriter writer(pdf);
            writer.setPageSize(QPageSize(QPageSize::A4));
            writer.setResolution(300);
            QCoro::waitFor(page->printTo(&writer));
        }
        const QStringList pages = pdfPages(pdf);
        if (pages.isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        QVERIFY2(pages.size() >= 3, qPrintable(QString::number(pages.size())));
        QVERIFY(pages.first().contains(u"Tallyfern results"_s));
        QVERIFY(pages.first().contains(u"Search: pupil"_s));
        QVERIFY(pages.first().contains(u"150 entries"_s));
        for (const QString& text : pages) {
            // The header row (its first cell may wrap: "Roll" above "number").
            QVERIFY2(text.contains(u"Roll"_s) && text.contains(u"Subject"_s) && text.contains(u"Score"_s),
                     qPrintable(text));
        }
        QVERIFY(pages.last().contains(u"PUPIL 149"_s));
        int entries = 0;
        for (const QString& text : pages)
            entries += text.count(u"PUPIL "_s);
        QCOMPARE(entries, 150);
    }

    void report_holdsEachEntryAsShown()
    {
        const std::unique_ptr<QTextDocument> doc = ResultReport::build(
            {{u"12a-anne marie-7th-Science"_s, u"3 / 5"_s}, {u"7-bob-5th-Maths"_s, u"Not Submited"_s}}, QString(),
            QDateTime(QDate(2026, 5, 6), QTime(7, 8)));
        const QString text = doc->toPlainText();
        QVERIFY(text.contains(u"Printed 2026-05-06 07:08"_s));
        QVERIFY(!text.contains(u"Search:"_s));
        QVERIFY(text.contains(u"2 entries"_s));
        for (const QString& cell : {u"12a"_s, u"ANNE MARIE"_s, u"7th"_s, u"Science"_s, u"3 / 5"_s, u"Not Submited"_s})
            QVERIFY2(text.contains(cell), qPrintable(cell));
    }
};

QTEST_MAIN(TestResultExport)
#include "tst_resultexport.moc"
