// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/AdminResult.h"

#include "models/ResultListModel.h"
#include "results/AttemptReview.h"
#include "results/ResultCsv.h"
#include "results/ResultXlsx.h"
#include "results/ResultsFeed.h"
#include "text/Isolated.h"
#include "ui/AttemptReviewDialog.h"
#include "ui/FileChooser.h"
#include "ui/PrintProgressDialog.h"
#include "ui/PrintToFile.h"
#include "ui/ResultListView.h"
#include "ui/ResultReport.h"
#include "ui/SearchField.h"
#include "ui/Snackbar.h"
#include "ui/SourceErrorNote.h"
#include "ui/Theme.h"

#include <QCoro/QCoroFuture>
#include <QDate>
#include <QDir>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <climits>
#include <memory>

using namespace Qt::StringLiterals;

AdminResults::AdminResults(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"adminResults"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 16, 0, 0);
    layout->setSpacing(16);

    // Heading row: two thirds title, one third search field.
    auto* heading = new QHBoxLayout;
    heading->setContentsMargins(24, 0, 24, 0);
    heading->setSpacing(24);
    m_title = Theme::label(u"Results"_s, TextStyle::DisplayLarge, this);
    m_title->setObjectName(u"pageTitle"_s);
    m_title->setMinimumWidth(0);
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_search = new SearchField(u"Search Student"_s, u"Enter Student Name"_s, u"searchField"_s, this);
    // One third of the row, but never narrower than the field's own minimum (its whole hint).
    m_search->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    heading->addWidget(m_title, 2, Qt::AlignVCenter);
    heading->addWidget(m_search, 1, Qt::AlignVCenter);
    layout->addLayout(heading);

    // Shown only when an attempt list could not be read: those attempts are not listed below.
    m_unreadableNote = new QLabel(this);
    m_unreadableNote->setObjectName(u"unreadableAttemptsNote"_s);
    m_unreadableNote->setTextFormat(Qt::PlainText);
    m_unreadableNote->setWordWrap(true);
    m_unreadableNote->setFont(Theme::font(TextStyle::BodyMedium));
    m_unreadableNote->setContentsMargins(24, 0, 24, 0);
    m_unreadableNote->hide();
    layout->addWidget(m_unreadableNote);

    // Shown only when the records' source (a lab's server) could not be read.
    m_sourceNote = new QLabel(this);
    m_sourceNote->setObjectName(u"sourceErrorNote"_s);
    m_sourceNote->setTextFormat(Qt::PlainText);
    m_sourceNote->setWordWrap(true);
    m_sourceNote->setFont(Theme::font(TextStyle::BodyMedium));
    m_sourceNote->setContentsMargins(24, 0, 24, 0);
    m_sourceNote->hide();
    layout->addWidget(m_sourceNote);

    // The entries shown leave the program as a spreadsheet file or on paper.
    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(24, 0, 24, 0);
    actions->setSpacing(12);
    actions->addStretch(1);
    m_exportButton = new QPushButton(u"Export"_s, this);
    m_exportButton->setObjectName(u"exportButton"_s);
    m_printButton = new QPushButton(u"Print"_s, this);
    m_printButton->setObjectName(u"printButton"_s);
    for (QPushButton* b : {m_exportButton, m_printButton}) {
        b->setAccessibleName(b->text());
        Theme::setButtonVariant(b, ButtonVariant::Tonal);
        b->setMinimumHeight(40);
        actions->addWidget(b);
    }
    layout->addLayout(actions);
    connect(m_exportButton, &QPushButton::clicked, this, [this] { exportResults(); });
    connect(m_printButton, &QPushButton::clicked, this, [this] { printResults(); });

    m_model = new ResultListModel(this);
    m_view = new ResultListView(this);
    m_view->setModel(m_model);
    layout->addWidget(m_view, 1);

    // An entry opens its answers: a click, Enter or a double click on it.
    connect(m_view, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { reviewAttempt(index.row()); });
    connect(m_view, &QAbstractItemView::activated, this,
            [this](const QModelIndex& index) { reviewAttempt(index.row()); });
    connect(m_search, &SearchField::submitted, this, &AdminResults::search);
    connect(m_search, &SearchField::clearClicked, this, &AdminResults::clearSearch);

    // What the feed reads, drawn: the first entries at once, then every one.
    m_feed = new ResultsFeed(this);
    connect(m_feed, &ResultsFeed::firstEntriesRead, this, [this](const QList<AttemptRecord>& first) {
        m_attempts = first;
        showList(m_attempts);
    });
    connect(m_feed, &ResultsFeed::sourceErrorRead, this,
            [this](const QString& error) { showSourceError(m_sourceNote, error); });
    connect(m_feed, &ResultsFeed::entriesRead, this, &AdminResults::showEntries);
}

AdminResults::~AdminResults()
{
    // Freeing 100,000 records takes a few tens of milliseconds: a worker does it, not the window.
    m_model->setAttempts({});
    m_shownAttempts = {};
    QThreadPool::globalInstance()->start([attempts = std::exchange(m_attempts, {})] {});
}

QLineEdit* AdminResults::searchEdit() const
{
    return m_search->lineEdit();
}

void AdminResults::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        getStudents(); // not waited for
    }
}

bool AdminResults::isLoaded() const
{
    return m_feed->isLoaded();
}

QCoro::Task<> AdminResults::getStudents()
{
    return m_feed->read();
}

void AdminResults::showEntries(const ResultsFeed::Entries& entries, bool again)
{
    m_unreadableNote->setText(entries.unreadable);
    m_unreadableNote->setVisible(!entries.unreadable.isEmpty());
    m_attempts = entries.attempts;
    m_searchTexts = entries.search;
    if (!again) {
        if (entries.read && m_model->rowCount() > 0 && !m_searchWaits) {
            m_shownAttempts = m_attempts;
            m_model->extendTo(m_shownAttempts); // where the first entries are, scrolled or not
        } else {
            showList(m_attempts);
        }
        if (std::exchange(m_searchWaits, false))
            search();
        return;
    }
    // Read again while shown: the same search over the new list, at the same place in it, the
    // keyboard's current entry still current wherever it moved.
    const int at = m_view->verticalScrollBar()->value();
    const QModelIndex current = m_view->currentIndex();
    const QString currentId = current.isValid() ? m_shownAttempts.value(current.row()).id : QString();
    if (m_shownSearch.isEmpty())
        showList(m_attempts);
    else
        search();
    for (qsizetype row = 0; !currentId.isEmpty() && row < m_shownAttempts.size(); ++row) {
        if (m_shownAttempts.at(row).id == currentId) {
            m_view->setCurrentIndex(m_model->index(int(row)));
            break;
        }
    }
    m_view->verticalScrollBar()->setValue(at);
}

QStringList AdminResults::fullList() const
{
    QStringList keys;
    keys.reserve(m_attempts.size());
    for (const AttemptRecord& attempt : m_attempts)
        keys.append(attempt.studentKey);
    return keys;
}

QStringList AdminResults::shownList() const
{
    return m_model->keys();
}

ScreenDialog* AdminResults::reviewDialog() const
{
    return m_reviewDialog;
}

QCoro::Task<> AdminResults::reviewAttempt(int row)
{
    if (row < 0 || row >= m_shownAttempts.size() || m_reviewDialog)
        co_return;
    QPointer<AdminResults> self(this);
    const std::optional<AttemptReview> review = co_await loadAttemptReview(m_shownAttempts.at(row).id);
    if (!self || !review || self->m_reviewDialog)
        co_return;
    auto* dialog = new AttemptReviewDialog(self, *review);
    self->m_reviewDialog = dialog;
    dialog->open();
    if (dialog->answers()->isVisible())
        dialog->answers()->setFocus(Qt::OtherFocusReason);
}

void AdminResults::search()
{
    if (!isLoaded()) {
        m_searchWaits = true;
        return;
    }
    m_shownSearch = m_search->text();
    const QList<qsizetype> rows = m_searchTexts.find(m_search->text());
    if (rows.size() == m_attempts.size()) {
        showList(m_attempts);
        return;
    }
    QList<AttemptRecord> matches;
    matches.reserve(rows.size());
    for (const qsizetype row : rows)
        matches.append(m_attempts.at(row));
    showList(std::move(matches));
}

void AdminResults::clearSearch()
{
    m_search->lineEdit()->clear();
    m_search->lineEdit()->clearFocus();
    m_shownSearch.clear();
    m_searchWaits = false;
    showList(m_attempts);
}

void AdminResults::showList(QList<AttemptRecord> attempts)
{
    m_shownAttempts = std::move(attempts);
    m_model->setAttempts(m_shownAttempts);
    // A reset keeps the old scroll offset, which means nothing in a new list: start at its top.
    m_view->scrollToTop();
}

namespace {

// Encodes and writes on a worker thread: an Excel workbook for a name ending in .xlsx, else CSV.
// Yields why it failed; empty once written.
QString writeExport(const QList<AttemptRecord>& attempts, const QString& path)
{
    QString error;
    if (path.endsWith(u".xlsx"_s, Qt::CaseInsensitive))
        ResultXlsx::writeFile(path, attempts, &error);
    else
        ResultCsv::writeFile(path, ResultCsv::encodeAttempts(attempts), &error);
    return error;
}

} // namespace

QCoro::Task<> AdminResults::exportResults()
{
    // Taken before the file dialog: its event loop may see this page deleted.
    QPointer<AdminResults> self(this);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = FileChooser::of(this)->saveFile(
        this, {u"Export"_s, QDir(folder).filePath(ResultCsv::defaultFileName(QDate::currentDate())),
               u"CSV files (*.csv);;Excel workbooks (*.xlsx);;All files (*)"_s});
    if (!self || path.isEmpty())
        co_return;
    self->m_exportButton->setEnabled(false);
    co_await self->m_feed->whenListed();
    if (!self)
        co_return;
    const qsizetype rows = self->m_shownAttempts.size();
    QFuture<QString> work = QtConcurrent::run(writeExport, self->m_shownAttempts, path);
    const QString error = co_await work;
    if (!self)
        co_return;
    self->m_exportButton->setEnabled(true);
    Snackbar::show(self, error.isEmpty()
                             ? u"Exported %1 to %2"_s.arg(rows == 1 ? u"1 entry"_s : u"%1 entries"_s.arg(rows),
                                                          isolated(QDir::toNativeSeparators(path)))
                             : u"Export failed: %1"_s.arg(error));
    emit self->exportFinished(path, error);
}

QCoro::Task<> AdminResults::printResults()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(u"Tallyfern results"_s);
    // Taken before the print dialog: its event loop may see this page deleted.
    QPointer<AdminResults> self(this);
    if (!FileChooser::of(this)->choosePrinter(this, &printer) || !self)
        co_return;
    co_await self->printOn(&printer);
}

namespace {

QString pagesText(int pages)
{
    return pages == 1 ? u"1 page"_s : u"%1 pages"_s.arg(pages);
}

} // namespace

QCoro::Task<QString> AdminResults::printOn(QPrinter* printer)
{
    QPointer<AdminResults> self(this);
    co_await m_feed->whenListed();
    if (!self)
        co_return QString();
    const QString file = printer->outputFileName();
    if (file.isEmpty()) {
        const ResultReport::Printed printed = co_await printTo(printer);
        if (self)
            Snackbar::show(self,
                           printed.cancelled ? u"Print cancelled"_s : u"Printed %1"_s.arg(pagesText(printed.pages)));
        co_return QString();
    }
    PrintToFile toFile(printer);
    if (const QString refusal = toFile.refusal(); !refusal.isEmpty()) {
        Snackbar::show(self, u"Print failed: %1"_s.arg(refusal));
        co_return refusal;
    }
    const ResultReport::Printed printed = co_await printTo(printer);
    const QString shownFile = isolated(QDir::toNativeSeparators(file));
    if (printed.cancelled) {
        toFile.discard();
        if (self)
            Snackbar::show(self, u"Print cancelled: %1 not written"_s.arg(shownFile));
        co_return u"cancelled"_s;
    }
    const QString error = toFile.finish();
    if (self)
        Snackbar::show(self, error.isEmpty() ? u"Printed %1 to %2"_s.arg(pagesText(printed.pages), shownFile)
                                             : u"Print failed: %1"_s.arg(error));
    co_return error;
}

namespace {

// Paints the report page by page on a worker thread (a QPainter on a printer or a PDF writer needs
// no GUI thread), telling its progress through the promise and stopping once `cancel` is set.
void printReport(QPromise<ResultReport::Printed>& promise, const QList<AttemptRecord>& attempts, const QString& search,
                 const QDateTime& when, QPagedPaintDevice* device, const std::shared_ptr<std::atomic_bool>& cancel)
{
    promise.setProgressRange(0, int(std::min<qsizetype>(attempts.size(), INT_MAX)));
    promise.addResult(
        ResultReport::print(attempts, search, when, device, [&promise, &cancel](qsizetype done, qsizetype) {
            promise.setProgressValue(int(std::min<qsizetype>(done, INT_MAX)));
            return !cancel->load();
        }));
}

} // namespace

PrintProgressDialog* AdminResults::printDialog() const
{
    return m_printDialog;
}

QCoro::Task<ResultReport::Printed> AdminResults::printTo(QPagedPaintDevice* device)
{
    QPointer<AdminResults> self(this);
    const QString search = m_shownSearch;
    m_printButton->setEnabled(false);
    // Set by Cancel, or when the dialog goes with the page: the worker stops at its next few rows.
    auto cancel = std::make_shared<std::atomic_bool>(false);
    QPointer<PrintProgressDialog> dialog = new PrintProgressDialog(this, m_shownAttempts.size());
    m_printDialog = dialog;
    connect(dialog, &PrintProgressDialog::cancelRequested, dialog, [cancel] { cancel->store(true); });
    connect(dialog, &QObject::destroyed, this, [cancel] { cancel->store(true); });
    // The device is the caller's and lives until this task is done; nothing else paints on it.
    QFuture<ResultReport::Printed> work =
        QtConcurrent::run(printReport, m_shownAttempts, search, QDateTime::currentDateTime(), device, cancel);
    QFutureWatcher<ResultReport::Printed> watcher;
    connect(&watcher, &QFutureWatcherBase::progressValueChanged, dialog, [dialog](int done) { dialog->setDone(done); });
    watcher.setFuture(work);
    dialog->open();
    dialog->cancelButton()->setFocus(Qt::OtherFocusReason);
    const ResultReport::Printed printed = co_await work;
    if (dialog)
        dialog->closeByButton(printed.cancelled ? QDialog::Rejected : QDialog::Accepted);
    if (self)
        self->m_printButton->setEnabled(true);
    co_return printed;
}
