// SPDX-License-Identifier: GPL-3.0-or-later
// Export and Print on the results page, and the printed report.
#include "access/PasswordHash.h"
#include "access/shared_pref_work.h"
#include "questions/utils.h"
#include "record/ScoreText.h"
#include "results/ResultCsv.h"
#include "results/ResultStatistics.h"
#include "screens/AdminResult.h"
#include "store/AttemptTable.h"
#include "ui/AccessibleFactory.h"
#include "ui/PrintProgressDialog.h"
#include "ui/ResultReport.h"
#include "ui/Snackbar.h"
#include "ui/Theme.h"

#include "AdminSessionFixture.h"
#include "FileModes.h"
#include "ScriptedChooser.h"
#include "StoreFixture.h"
#include "UiSupport.h"
#include "Wait.h"
#include "XlsxCells.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(QList<AttemptValue>)

namespace {

// What poppler's pdftotext prints for the PDF with these options; null when it is not installed.
QString pdftotext(const QString& option, const QString& pdf)
{
    const QString tool = QStandardPaths::findExecutable(u"pdftotext"_s);
    if (tool.isEmpty())
        return {};
    QProcess process;
    process.start(tool, {option, pdf, u"-"_s});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The text of each page of a PDF; empty when pdftotext is not installed.
QStringList pdfPages(const QString& pdf)
{
    const QString text = pdftotext(u"-layout"_s, pdf);
    if (text.isNull())
        return {};
    QStringList pages = text.split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// A word of a PDF with its box in points, through pdftotext -bbox; empty when it is not installed.
struct PdfWord {
    int page;
    QRectF box;
    QString text;
};

QList<PdfWord> pdfWords(const QString& pdf)
{
    const QString text = pdftotext(u"-bbox"_s, pdf);
    static const QRegularExpression word(
        uR"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(.*)</word>)re"_s);
    QList<PdfWord> words;
    int page = -1;
    for (const QString& line : text.split(u'\n')) {
        if (line.contains(u"<page "_s))
            ++page;
        const QRegularExpressionMatch match = word.match(line);
        if (!match.hasMatch())
            continue;
        QString text = match.captured(5);
        text.replace(u"&lt;"_s, u"<"_s).replace(u"&gt;"_s, u">"_s).replace(u"&quot;"_s, u"\""_s);
        text.replace(u"&amp;"_s, u"&"_s);
        words.append({page,
                      QRectF(QPointF(match.captured(1).toDouble(), match.captured(2).toDouble()),
                             QPointF(match.captured(3).toDouble(), match.captured(4).toDouble())),
                      text});
    }
    return words;
}

} // namespace

class TestResultExport : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<AdminSessionFixture> m_session; // the results are the administrator's
    std::unique_ptr<StoreFixture> m_store;
    std::unique_ptr<QMainWindow> m_window;
    ScriptedChooser* m_chooser = nullptr; // the window's file and print dialogs
    std::unique_ptr<QTemporaryDir> m_dir;
    QTemporaryDir& files() { return *m_dir; }

    // Records of these keys and texts, as the upgrade of an older store makes them; the names as
    // if typed in capitals.
    static QList<AttemptRecord> recordsOf(const QList<AttemptValue>& attempts)
    {
        QList<AttemptRecord> records;
        for (const AttemptValue& attempt : attempts) {
            AttemptRecord record = AttemptLog::beginForKey(attempt.key);
            record.nameTyped = record.name.toUpper();
            if (const auto score = ScoreText::parse(attempt.value)) {
                record.score = score->first;
                record.questionCount = score->second;
                record.submittedAt = record.startedAt;
            }
            records.append(record);
        }
        return records;
    }

    // The report of these entries as an A4 PDF, printed on 2026-05-06 at 07:08.
    QString printReport(const QList<AttemptValue>& attempts, const QString& search, qreal marginMm = 0)
    {
        const QString pdf = files().filePath(u"report.pdf"_s);
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(marginMm, marginMm, marginMm, marginMm), QPageLayout::Millimeter);
        writer.setResolution(300);
        ResultReport::print(recordsOf(attempts), search, QDateTime(QDate(2026, 5, 6), QTime(7, 8)), &writer);
        return pdf;
    }

    AdminResults* openLoadedPage() { return UiTest::showLoaded<AdminResults>(*m_window); }

    // Attempts taken and submitted as the home screen and the quiz do, the names typed in capitals.
    void storeAttempts(int count)
    {
        for (int i = 0; i < count; ++i) {
            const AttemptRecord attempt =
                AttemptLog::begin(QString::number(i), u"pupil %1"_s.arg(i), u"PUPIL %1"_s.arg(i),
                                  i % 2 ? u"7th"_s : u"5th"_s, i % 3 ? u"Science"_s : u"Maths"_s);
            AttemptLog::start(attempt); // committed before the submit, which is waited for
            QVERIFY(QCoro::waitFor(AttemptLog::submit(attempt, QList<qint8>(5, 0), i % 6)).record);
        }
    }

    // Many attempts at once, as an older store's attempt list leaves them: one write of the list,
    // then one transaction making their records (none submitted).
    void storeListedAttempts(int count)
    {
        QStringList keys;
        keys.reserve(count);
        for (int i = 0; i < count; ++i)
            keys.append(u"%1-pupil %1-5th-Science"_s.arg(i));
        QVERIFY(StoreFixture::flag(m_store->store()->setList(PrefKey::studentList, keys)));
        m_store->recordListedAttempts();
    }

    // Starts the print of the shown entries to `pdf` as a user does: Print, then the print dialog's
    // "Print to File"; yields the progress dialog once it has counted some entries printed.
    PrintProgressDialog* startPrintingTo(AdminResults* page, const QString& pdf)
    {
        m_chooser->printAnswer = true;
        m_chooser->printFile = pdf;
        QTest::mouseClick(page->printButton(), Qt::LeftButton);
        PrintProgressDialog* dialog = page->printDialog();
        if (!dialog || !TestWait::until([&] { return dialog->isVisible() && dialog->progressBar()->value() > 0; }))
            return nullptr;
        return dialog;
    }

private slots:
    void initTestCase()
    {
        PasswordHash::useLowestCostsForTests();
        QStandardPaths::setTestModeEnabled(true);
        Theme::apply(false);
        installAccessibleFactory(); // as the window does before any page is made
        m_session = std::make_unique<AdminSessionFixture>();
    }
    void init()
    {
        m_store = std::make_unique<StoreFixture>();
        m_window = std::make_unique<QMainWindow>();
        m_window->resize(1100, 720);
        m_chooser = ScriptedChooser::installOn(m_window.get());
        m_dir = std::make_unique<QTemporaryDir>();
    }
    void cleanup()
    {
        m_chooser = nullptr;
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
        m_chooser->answer = [&](ScriptedChooser::Kind, const FileChooser::Request& request) {
            suggested = QFileInfo(request.suggestedPath).fileName();
            return target;
        };
        QSignalSpy finished(page, &AdminResults::exportFinished);
        page->exportButton()->click();
        WAIT_COMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(1).toString(), QString());
        QCOMPARE(suggested, ResultCsv::defaultFileName(QDate::currentDate()));

        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        const QList<QByteArray> lines = bytes.mid(3).split('\n');
        QCOMPARE(lines.size(), 1 + 4 + 1); // header, four entries, nothing after the last CR LF
        QCOMPARE(lines.at(0), QByteArray("Roll number,Name,Class,Subject,Score,Out of,Percent,Status,Started,Submitted,"
                                         "Duration,Attempt id\r"));
        const AttemptRecord& first = page->shownAttempts().at(0);
        QCOMPARE(lines.at(1), "0,PUPIL 0,5th,Maths,0,5,0,Submitted," +
                                  AttemptLog::localTimeText(first.startedAt).toUtf8() + ',' +
                                  AttemptLog::localTimeText(first.submittedAt).toUtf8() + ',' +
                                  AttemptLog::durationText(first).toUtf8() + ',' + first.id.toUtf8() + '\r');
        QVERIFY(lines.at(4).startsWith("9,PUPIL 9,7th,Maths,3,5,60,Submitted,"));
        QVERIFY(Snackbar::current(page)->text().startsWith(u"Exported 4 entries to"_s));
    }

    // The export writes the attempts shown, one row each, whatever was recorded after the page read
    // them.
    void export_writesTheAttemptsShown_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("rows");
        QTest::newRow("all") << QString() << 9;
        QTest::newRow("a search") << u"science"_s << 6;
    }
    void export_writesTheAttemptsShown()
    {
        QFETCH(QString, search);
        QFETCH(int, rows);
        storeAttempts(9);
        AdminResults* page = openLoadedPage();
        QVERIFY(page);
        if (!search.isEmpty()) {
            QTest::keyClicks(page->searchEdit(), search);
            QTest::keyClick(page->searchEdit(), Qt::Key_Return);
        }
        QCOMPARE(page->shownAttempts().size(), rows);
        storeAttempts(1); // recorded after the page read the list

        const QString target = files().filePath(u"out.csv"_s);
        m_chooser->answer = [&](ScriptedChooser::Kind, const FileChooser::Request&) { return target; };
        QSignalSpy finished(page, &AdminResults::exportFinished);
        page->exportButton()->click();
        WAIT_COMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(1).toString(), QString());

        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QCOMPARE(bytes, ResultCsv::encodeAttempts(page->shownAttempts()));
        QCOMPARE(bytes.count('\n'), rows + 1);
    }

    // Export and Print clicked before the attempts are read wait for every one of them.
    void exportAndPrint_beforeTheListIsRead_takeEveryAttempt_data()
    {
        QTest::addColumn<bool>("print");
        QTest::newRow("export") << false;
        QTest::newRow("print") << true;
    }
    void exportAndPrint_beforeTheListIsRead_takeEveryAttempt()
    {
        QFETCH(bool, print);
        storeListedAttempts(600); // more than the first entries shown while the rest are read
        auto* page = new AdminResults;
        m_window->setCentralWidget(page);
        m_window->show(); // starts the reading
        QVERIFY(!page->isLoaded());
        const QString target = files().filePath(print ? u"out.pdf"_s : u"out.csv"_s);
        QSignalSpy finished(page, &AdminResults::exportFinished);
        if (print) {
            m_chooser->printAnswer = true;
            m_chooser->printFile = target;
            QTest::mouseClick(page->printButton(), Qt::LeftButton);
        } else {
            m_chooser->answer = [&](ScriptedChooser::Kind, const FileChooser::Request&) { return target; };
            QTest::mouseClick(page->exportButton(), Qt::LeftButton);
        }
        if (!print) {
            WAIT_COMPARE(finished.size(), 1);
            QCOMPARE(finished.at(0).at(1).toString(), QString());
            QCOMPARE(page->shownAttempts().size(), 600);
            QFile file(target);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll().count('\n'), 600 + 1);
            return;
        }
        WAIT_VERIFY(Snackbar::current(page) && !page->printDialog());
        static const QRegularExpression printed(u"^Printed (\\d+) pages"_s);
        const QRegularExpressionMatch match = printed.match(Snackbar::current(page)->text());
        QVERIFY2(match.hasMatch(), qPrintable(Snackbar::current(page)->text()));
        // As many pages as the report of every entry has.
        QCOMPARE(page->shownAttempts().size(), 600);
        QPdfWriter every(files().filePath(u"every.pdf"_s));
        const ResultReport::Printed all = QCoro::waitFor(page->printTo(&every));
        QVERIFY(all.pages > 1);
        QCOMPARE(match.captured(1).toInt(), all.pages);
    }

    // A name ending in .xlsx makes an Excel workbook of the same rows.
    void export_toXlsx_writesAWorkbookOfTheShownAttempts()
    {
        storeAttempts(3);
        AdminResults* page = openLoadedPage();
        QVERIFY(page);
        const QString target = files().filePath(u"out.XLSX"_s);
        QString filter;
        m_chooser->answer = [&](ScriptedChooser::Kind, const FileChooser::Request& request) {
            filter = request.filter;
            return target;
        };
        QSignalSpy finished(page, &AdminResults::exportFinished);
        page->exportButton()->click();
        WAIT_COMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(1).toString(), QString());
        QVERIFY2(filter.contains(u"*.xlsx"_s), qPrintable(filter));
        // The attempt ids, in the order shown, under their header.
        QJsonArray ids{QJsonArray{u"L1"_s, u"string"_s, u"Attempt id"_s}};
        for (const AttemptRecord& attempt : page->shownAttempts())
            ids.append(QJsonArray{u"L%1"_s.arg(ids.size() + 1), u"string"_s, attempt.id});
        QCOMPARE(ids.size(), 3 + 1);
        XLSX_VERIFY(u"resultexport-shown"_s, target, (QJsonObject{{u"column"_s, u"L"_s}, {u"cells"_s, ids}}));
    }

    void export_failure_saysWhy()
    {
        storeAttempts(2);
        AdminResults* page = openLoadedPage();
        QVERIFY(page);
        m_chooser->answer = [&](ScriptedChooser::Kind, const FileChooser::Request&) {
            return files().filePath(u"missing/out.csv"_s);
        };
        QSignalSpy finished(page, &AdminResults::exportFinished);
        page->exportButton()->click();
        WAIT_COMPARE(finished.size(), 1);
        QVERIFY(!finished.at(0).at(1).toString().isEmpty());
        QVERIFY(Snackbar::current(page)->text().startsWith(u"Export failed: "_s));
    }

    void export_cancelled_writesNothing()
    {
        storeAttempts(2);
        AdminResults* page = openLoadedPage();
        QVERIFY(page);
        m_chooser->answer = {}; // cancelled
        QSignalSpy finished(page, &AdminResults::exportFinished);
        page->exportButton()->click();
        QCOMPARE(m_chooser->asked.size(), 1);
        UiTest::settle();
        QCOMPARE(finished.size(), 0);
        QVERIFY(QDir(files().path()).isEmpty());
    }

    // Printing to a file: a name planted as a link is refused and its target left as it was; a
    // file printed is its owner's alone.
    void printToFile_refusesALinkAndKeepsTheFilePrivate_data()
    {
        QTest::addColumn<bool>("link");
        QTest::newRow("a plain name") << false;
        QTest::newRow("a symbolic link") << true;
    }
    void printToFile_refusesALinkAndKeepsTheFilePrivate()
    {
        QFETCH(bool, link);
#ifdef Q_OS_WIN
        if (link)
            QSKIP("QFile::link makes a shortcut (.lnk) on Windows, a plain file, not a symbolic link");
#endif
        storeAttempts(3);
        AdminResults* page = openLoadedPage();
        QVERIFY(page);
        const UmaskScope mask(0);
        const QString victim = files().filePath(u"bashrc"_s);
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("export PATH\n");
        file.close();
        const QString pdf = files().filePath(u"report.pdf"_s);
        if (link)
            QVERIFY(QFile::link(victim, pdf));
        QString error;
        {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            error = QCoro::waitFor(page->printOn(&printer));
        }
        if (link) {
            QVERIFY2(error.contains(u"is a symbolic link"_s), qPrintable(error));
            QVERIFY(Snackbar::current(page)->text().startsWith(u"Print failed: "_s));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("export PATH\n"));
            return;
        }
        QCOMPARE(error, QString());
        QVERIFY(QFileInfo(pdf).isFile() && QFileInfo(pdf).size() > 0);
        QFile printed(pdf);
        QVERIFY(printed.open(QIODevice::ReadOnly));
        QVERIFY(printed.read(5) == "%PDF-");
        // Printed under a name of its own first: nothing else is left beside it.
        QCOMPARE(QDir(files().path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{u"bashrc"_s, u"report.pdf"_s}));
#ifdef Q_OS_UNIX
        QCOMPARE(modeOf(pdf), 0600);
#endif
    }

    // A long print to a file cancelled part way, by each of the ways a user has: it stops, says so in
    // the transient message, and leaves neither the file nor a part of it (an earlier file of that
    // name stays as it was). While it prints, the window behind the dialog takes no action.
    void printToFile_cancelledPartWay_leavesNoFile_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("earlierFile");
        QTest::newRow("the Cancel button") << u"click"_s << false;
        QTest::newRow("Escape") << u"escape"_s << false;
        QTest::newRow("Cancel's accessibility action") << u"accessibility"_s << false;
        QTest::newRow("over an earlier file") << u"click"_s << true;
    }
    void printToFile_cancelledPartWay_leavesNoFile()
    {
        QFETCH(QString, how);
        QFETCH(bool, earlierFile);
        // Enough that the print is still running when the test presses Cancel (at 60 µs a row in a
        // release build, several hundred milliseconds); it stops within 32 rows of the press.
        const int entries = 4000;
        storeListedAttempts(entries);
        AdminResults* page = openLoadedPage();
        QVERIFY(page);
        QCOMPARE(page->shownAttempts().size(), entries);
        const QString pdf = files().filePath(u"report.pdf"_s);
        if (earlierFile) {
            QFile file(pdf);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("last week's report");
        }
        PrintProgressDialog* dialog = startPrintingTo(page, pdf);
        QVERIFY(dialog);
        QPointer<PrintProgressDialog> guard(dialog);

        // Named for screen readers, the count read as the bar's value and as the sentence.
        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(dialog->progressBar());
        QCOMPARE(bar->text(QAccessible::Name), u"Print progress"_s);
        QVERIFY(bar->valueInterface());
        QCOMPARE(bar->valueInterface()->maximumValue().toInt(), entries);
        QVERIFY(bar->valueInterface()->currentValue().toInt() > 0);
        QVERIFY2(dialog->statusLabel()->text().endsWith(u" of %1 entries printed"_s.arg(entries)),
                 qPrintable(dialog->statusLabel()->text()));
        QCOMPARE(dialog->windowTitle(), u"Printing"_s);
        // Nothing behind it takes an action.
        for (QWidget* behind :
             {static_cast<QWidget*>(page->printButton()), static_cast<QWidget*>(page->exportButton())})
            QVERIFY(QAccessible::queryAccessibleInterface(behind)->actionInterface()->actionNames().isEmpty());
        QVERIFY(dialog->cancelButton()->hasFocus());

        const int doneAtCancel = dialog->progressBar()->value();
        QVERIFY2(doneAtCancel < entries, "the print ended before it could be cancelled");
        if (how == u"click") {
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        } else if (how == u"escape") {
            QTest::keyClick(dialog->cancelButton(), Qt::Key_Escape);
        } else {
            QAccessibleInterface* cancel = QAccessible::queryAccessibleInterface(dialog->cancelButton());
            QCOMPARE(cancel->text(QAccessible::Name), u"Cancel"_s);
            cancel->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        }
        WAIT_VERIFY(guard.isNull() || !guard->isVisible());
        WAIT_VERIFY(page->printButton()->isEnabled());
        QVERIFY(Snackbar::current(page));
        QVERIFY2(Snackbar::current(page)->text().startsWith(u"Print cancelled"_s),
                 qPrintable(Snackbar::current(page)->text()));
        UiTest::settle();
        if (earlierFile) {
            QCOMPARE(QDir(files().path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"report.pdf"_s});
            QFile file(pdf);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("last week's report"));
        } else {
            QVERIFY(QDir(files().path()).isEmpty());
        }
    }

    // A print to a file that runs to its end says how many pages it printed, the file's own count.
    void printToFile_finished_reportsItsPages()
    {
        storeAttempts(150);
        AdminResults* page = openLoadedPage();
        QVERIFY(page);
        const QString pdf = files().filePath(u"report.pdf"_s);
        m_chooser->printAnswer = true;
        m_chooser->printFile = pdf;
        QTest::mouseClick(page->printButton(), Qt::LeftButton);
        WAIT_VERIFY(page->printButton()->isEnabled());
        QVERIFY(!page->printDialog());
        QVERIFY(Snackbar::current(page));
        const QString message = Snackbar::current(page)->text();
        static const QRegularExpression printed(u"^Printed (\\d+) pages to .*report\\.pdf"_s);
        const QRegularExpressionMatch match = printed.match(message);
        QVERIFY2(match.hasMatch(), qPrintable(message));
        QVERIFY(QFileInfo(pdf).size() > 0);
        const QStringList pages = pdfPages(pdf);
        if (pages.isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        QCOMPARE(match.captured(1).toInt(), pages.size());
        QVERIFY(pages.size() > 1);
    }

    // The page deleted while its save or print dialog is open (another page tab pressed from the
    // accessibility bus meanwhile): once the dialog returns nothing is written or printed, and
    // nothing touches the page.
    void pageDeletedUnderItsDialog_writesAndPrintsNothing_data()
    {
        QTest::addColumn<bool>("print");
        QTest::newRow("Export's file dialog") << false;
        QTest::newRow("the print dialog") << true;
    }
    void pageDeletedUnderItsDialog_writesAndPrintsNothing()
    {
        QFETCH(bool, print);
        storeAttempts(3);
        QPointer<AdminResults> page = openLoadedPage();
        QVERIFY(page);
        const QString target = files().filePath(u"out.csv"_s);
        m_chooser->answer = [&](ScriptedChooser::Kind, const FileChooser::Request&) { return target; };
        m_chooser->printAnswer = true;
        m_chooser->whileOpen = [&] { delete page.data(); };
        (print ? page->printButton() : page->exportButton())->click();
        QCOMPARE(m_chooser->asked.size(), 1);
        QCOMPARE(m_chooser->asked.at(0).kind, print ? ScriptedChooser::Kind::Print : ScriptedChooser::Kind::Save);
        QVERIFY(page.isNull());
        UiTest::settle();
        QVERIFY(QDir(files().path()).isEmpty());
        QVERIFY(!Snackbar::current(m_window.get()));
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

        // Every entry once, in the order of the list shown, whatever page it falls on.
        QStringList printed;
        static const QRegularExpression pupil(u"PUPIL \\d+"_s);
        for (const QString& text : pages) {
            for (const QRegularExpressionMatch& match : pupil.globalMatch(text))
                printed.append(match.captured());
        }
        QStringList shown;
        for (const AttemptRecord& attempt : page->shownAttempts())
            shown.append(attempt.nameTyped);
        QCOMPARE(shown.size(), 150);
        QCOMPARE(printed, shown);
        // Numbered pages: the last line of each page is its number.
        for (int i = 0; i < pages.size(); ++i)
            QCOMPARE(pages.at(i).trimmed().split(u'\n').last().trimmed(), QString::number(i + 1));
    }

    void report_heading_data()
    {
        QTest::addColumn<QList<AttemptValue>>("attempts");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("absent");
        const QList<AttemptValue> two = {{u"12a-anne marie-7th-Science"_s, u"3 / 5"_s},
                                         {u"7-bob-5th-Maths"_s, u"Not Submited"_s}};
        const QStringList cells = {u"12a"_s, u"ANNE MARIE"_s, u"7th"_s, u"Science"_s, u"3 / 5"_s, u"Not Submited"_s};
        QTest::newRow("no search") << two << QString() << (QStringList{u"2 entries"_s} + cells) << u"Search:"_s;
        QTest::newRow("a search") << two << u"anne"_s << (QStringList{u"Search: anne"_s, u"2 entries"_s} + cells)
                                  << QString();
        QTest::newRow("one entry") << two.first(1) << u"7th"_s << QStringList{u"Search: 7th"_s, u"1 entry"_s}
                                   << u"BOB"_s;
        QTest::newRow("nothing found") << QList<AttemptValue>() << u"zzz"_s
                                       << QStringList{u"Search: zzz"_s, u"0 entries"_s, u"Roll number"_s}
                                       << u"Submited"_s;
    }

    void report_heading()
    {
        QFETCH(QList<AttemptValue>, attempts);
        QFETCH(QString, search);
        QFETCH(QStringList, expected);
        QFETCH(QString, absent);
        const QStringList pages = pdfPages(printReport(attempts, search));
        if (pages.isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        QCOMPARE(pages.size(), 1);
        // pdftotext may drop a narrow space ("3 / 5" read as "3/5"): the texts are compared without them.
        const QString text = QString(pages.first()).remove(QRegularExpression(u"\\s"_s));
        QVERIFY2(text.contains(u"Tallyfernresults"_s), qPrintable(pages.first()));
        QVERIFY2(text.contains(u"Printed2026-05-0607:08"_s), qPrintable(pages.first()));
        for (const QString& line : expected)
            QVERIFY2(text.contains(QString(line).remove(u' ')), qPrintable(line + u" in\n"_s + pages.first()));
        if (!absent.isEmpty())
            QVERIFY2(!text.contains(QString(absent).remove(u' ')), qPrintable(absent + u" in\n"_s + pages.first()));
    }

    // A name wider than its column wraps inside it: every letter printed, none under the next column;
    // one too long for a whole page is cut with "…", and the rows after it are there as usual.
    void report_longName_staysInItsColumn_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("whole");
        QTest::newRow("many words") << u"anne marie "_s.repeated(9).trimmed() << true;
        QTest::newRow("one long word") << u"Wolfeschlegelsteinhausenbergerdorffwelchevoralternwarengewissenhaft"_s
                                       << true;
        QTest::newRow("longer than a page") << u"name "_s.repeated(4000).trimmed() << false;
    }

    void report_longName_staysInItsColumn()
    {
        QFETCH(QString, name);
        QFETCH(bool, whole);
        const QString pdf =
            printReport({{u"1-%1-7th-Science"_s.arg(name), u"3 / 5"_s}, {u"2-bob-5th-Maths"_s, u"4 / 5"_s}}, QString());
        const QList<PdfWord> words = pdfWords(pdf);
        if (words.isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        const auto header = [&](const QString& text) {
            for (const PdfWord& word : words) {
                if (word.page == 0 && word.text == text)
                    return word.box;
            }
            return QRectF();
        };
        const qreal tableTop = header(u"Name"_s).top();
        const qreal nameLeft = header(u"Name"_s).left();
        const qreal classLeft = header(u"Class"_s).left();
        QVERIFY(nameLeft > 0 && classLeft > nameLeft);

        QList<PdfWord> column;
        for (const PdfWord& word : words) {
            const bool inTable = word.page > 0 || word.box.top() > tableTop;
            if (inTable && word.box.left() >= nameLeft - 1 && word.box.left() < classLeft && word.text != u"Name"_s)
                column.append(word);
            QVERIFY2(word.box.left() >= classLeft || word.box.right() <= classLeft,
                     qPrintable(word.text + u" crosses into the Class column"_s));
        }
        std::stable_sort(column.begin(), column.end(), [](const PdfWord& a, const PdfWord& b) {
            return a.page != b.page ? a.page < b.page : a.box.top() < b.box.top() - 1;
        });
        QString letters;
        for (const PdfWord& word : column)
            letters += word.text;
        const QString expected = name.toUpper().remove(u' ') + u"BOB"_s;
        if (whole) {
            QCOMPARE(letters, expected);
        } else {
            QVERIFY2(letters.endsWith(u"…BOB"_s), qPrintable(letters));
            QVERIFY2(letters.size() > 100 && expected.startsWith(letters.chopped(4)), qPrintable(letters));
        }
        int bobs = 0, classes = 0;
        for (const PdfWord& word : words) {
            bobs += word.text == u"BOB"_s;
            classes += word.text == u"7th"_s || word.text == u"5th"_s;
        }
        QCOMPARE(bobs, 1);
        QCOMPARE(classes, 2);
    }

    // The page layout's margins are kept, and the text never comes nearer the paper's edge than 20 mm.
    void report_keepsThePageMargins_data()
    {
        QTest::addColumn<qreal>("marginMm");
        QTest::addColumn<qreal>("expectedMm");
        QTest::newRow("none") << 0.0 << 20.0;
        QTest::newRow("narrow") << 8.0 << 20.0;
        QTest::newRow("wide") << 35.0 << 35.0;
    }

    void report_keepsThePageMargins()
    {
        QFETCH(qreal, marginMm);
        QFETCH(qreal, expectedMm);
        QList<AttemptValue> attempts;
        for (int i = 0; i < 80; ++i)
            attempts.append({u"%1-pupil %1-5th-Science"_s.arg(i), u"Not Submited"_s});
        const QList<PdfWord> words = pdfWords(printReport(attempts, u"pupil"_s, marginMm));
        if (words.isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        const qreal margin = (expectedMm - 0.5) * 72 / 25.4;                               // points
        const QSizeF paper = QPageSize(QPageSize::A4).size(QPageSize::Point).transposed(); // landscape
        QRectF used;
        for (const PdfWord& word : words)
            used = used.united(word.box);
        QVERIFY2(used.left() >= margin && used.top() >= margin,
                 qPrintable(u"%1 %2"_s.arg(used.left()).arg(used.top())));
        QVERIFY2(used.right() <= paper.width() - margin && used.bottom() <= paper.height() - margin,
                 qPrintable(u"%1 %2"_s.arg(used.right()).arg(used.bottom())));
        QVERIFY(words.last().page >= 1); // a second page, whose margins count as well
    }
};

QTEST_MAIN(TestResultExport)
#include "tst_resultexport.moc"
