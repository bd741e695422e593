// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/AdminHome.h"

#include "admin/StoreMaintenance.h"
#include "attempts/MachineStates.h"
#include "results/DashboardFeed.h"
#include "screens/LabMachinesPanel.h"
#include "services/Services.h"
#include "text/Isolated.h"
#include "ui/Card.h"
#include "ui/ChangePasswordDialog.h"
#include "ui/DropDown.h"
#include "ui/FileChooser.h"
#include "ui/FormField.h"
#include "ui/Icons.h"
#include "ui/ProgressSpinner.h"
#include "ui/ReachableSelectionModel.h"
#include "ui/ScoreChart.h"
#include "ui/ScreenDialog.h"
#include "ui/Snackbar.h"
#include "ui/SourceErrorNote.h"
#include "ui/Theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <coroutine>

using namespace Qt::StringLiterals;

namespace {

QString percentText(double percent)
{
    QString text = QString::number(percent, 'f', 1);
    if (text.endsWith(u".0"))
        text.chop(2);
    return text + u" %"_s;
}

QString count(qsizetype n, const QString& one, const QString& many)
{
    return u"%1 %2"_s.arg(n).arg(n == 1 ? one : many);
}

QString documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

const QString backupFilter = u"Tallyfern back-ups (*.sqlite);;All files (*)"_s;

// Rows of the item analysis added in one turn of the event loop: a question set of thousands of
// questions fills its table in steps, the window served between them.
constexpr int itemRowsPerTurn = 100;

// Awaited, lets the event loop run once (the layout and paint of what was just shown, input, the
// window's other work) before going on. A timer of 1 ms, not 0: a 0 ms single shot is a posted call
// that runs before the paint it should let through. Not QCoro::sleepFor either: awaited in a loop,
// its timer is destroyed inside its own timeout.
struct NextTurn {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const
    {
        // The application as the context, not the page: the page may be gone by then, which the
        // coroutine checks for itself; it is resumed either way, so its frame is freed.
        QTimer::singleShot(1, Qt::PreciseTimer, QCoreApplication::instance(), [waiting] { waiting.resume(); });
    }
    void await_resume() const noexcept {}
};

// A cell that draws a text of the store (a subject, a class, a question) isolated, so that its
// direction marks stay inside it; a screen reader is given the text itself.
QTableWidgetItem* storeTextCell(const QString& prefix, const QString& text)
{
    auto* cell = new QTableWidgetItem(prefix + isolated(text));
    cell->setData(Qt::AccessibleTextRole, QString(prefix + text));
    return cell;
}

// Tables as tall as their rows, one line each: the page scrolls, not the table, and no row is
// measured from its contents (which took longer than the window may wait, for many rows).
void setUpRows(QTableWidget* table)
{
    ReachableSelectionModel::installOn(table);
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 14);
    table->setWordWrap(false);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void fitHeightToRows(QTableWidget* table)
{
    table->setFixedHeight(table->horizontalHeader()->sizeHint().height() + 2 * table->frameWidth() +
                          table->rowCount() * table->verticalHeader()->defaultSectionSize());
}

} // namespace

AdminHome::AdminHome(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"adminHome"_s);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(u"dashboardScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Not a stop of its own: Tab goes through the controls inside, which the area scrolls into view.
    scroll->setFocusPolicy(Qt::NoFocus);
    outer->addWidget(scroll);
    auto* page = new QWidget(scroll);
    page->setObjectName(u"dashboardContent"_s);
    scroll->setWidget(page);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->setSpacing(16);
    m_title = Theme::label(u"Dashboard"_s, TextStyle::DisplayLarge, page);
    m_title->setObjectName(u"pageTitle"_s);
    layout->addWidget(m_title, 0, Qt::AlignLeft | Qt::AlignTop);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(12);
    m_backUpButton = new QPushButton(u"Back Up"_s, page);
    m_backUpButton->setObjectName(u"backUpButton"_s);
    m_restoreButton = new QPushButton(u"Restore"_s, page);
    m_restoreButton->setObjectName(u"restoreButton"_s);
    m_passwordButton = new QPushButton(u"Change Password"_s, page);
    m_passwordButton->setObjectName(u"changePasswordButton"_s);
    for (QPushButton* b : {m_backUpButton, m_restoreButton, m_passwordButton}) {
        b->setAccessibleName(b->text());
        Theme::setButtonVariant(b, ButtonVariant::Tonal);
        b->setMinimumHeight(40);
        actions->addWidget(b);
    }
    actions->addStretch(1);
    layout->addLayout(actions);
    connect(m_backUpButton, &QPushButton::clicked, this, [this] { backUp(); });
    connect(m_restoreButton, &QPushButton::clicked, this, [this] { restore(); });
    connect(m_passwordButton, &QPushButton::clicked, this, &AdminHome::openChangePassword);

    // Shown only when the records' source (a lab's server) could not be read.
    m_sourceNote = Theme::label(QString(), TextStyle::BodyMedium, page);
    m_sourceNote->setObjectName(u"sourceErrorNote"_s);
    m_sourceNote->setWordWrap(true);
    m_sourceNote->hide();
    layout->addWidget(m_sourceNote);
    m_feed = new DashboardFeed(this);
    connect(m_feed, &DashboardFeed::sourceErrorRead, this,
            [this](const QString& error) { showSourceError(m_sourceNote, error); });
    connect(m_feed, &DashboardFeed::figuresRead, this, [this](const DashboardData& data) {
        m_data = data;
        drawFigures(); // not waited for
    });
    // The machines handing in with this one (a lab's, while the teacher is logged in on the server).
    if (MachineStates* machines = Services::current().machines; machines && machines->isReadable()) {
        m_machines = new LabMachinesPanel(machines, page);
        layout->addWidget(m_machines);
    }

    m_spinner = new ProgressSpinner(page);
    m_spinner->setObjectName(u"dashboardSpinner"_s);
    layout->addWidget(m_spinner, 0, Qt::AlignHCenter);

    m_figures = new QWidget(page);
    m_figures->setObjectName(u"dashboardFigures"_s);
    m_figures->hide();
    auto* figures = new QVBoxLayout(m_figures);
    figures->setContentsMargins(0, 0, 0, 0);
    figures->setSpacing(16);

    auto* cards = new QGridLayout;
    cards->setSpacing(12);
    cards->addWidget(makeCard(u"Submitted tests"_s, u"submittedCard"_s, &m_submitted), 0, 0);
    cards->addWidget(makeCard(u"Students"_s, u"studentsCard"_s, &m_students), 0, 1);
    cards->addWidget(makeCard(u"Not Submited"_s, u"notSubmittedCard"_s, &m_notSubmitted), 0, 2);
    cards->addWidget(makeCard(u"Current subject"_s, u"subjectCard"_s, &m_subject, &m_questions), 0, 3);
    for (int column = 0; column < 4; ++column)
        cards->setColumnStretch(column, 1);
    figures->addLayout(cards);

    auto* tableTitle = Theme::label(u"By subject and class"_s, TextStyle::TitleLarge, m_figures);
    figures->addWidget(tableTitle);
    m_table = new QTableWidget(0, 6, m_figures);
    m_table->setObjectName(u"groupTable"_s);
    m_table->setAccessibleName(u"Results by subject and class"_s);
    m_table->setHorizontalHeaderLabels({u"Subject"_s, u"Class"_s, u"Tests"_s, u"Average"_s, u"Highest"_s, u"Lowest"_s});
    setUpRows(m_table);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setTabKeyNavigation(false); // Tab leaves the table for the drop-down and the chart
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    figures->addWidget(m_table);

    auto* chartHeading = new QHBoxLayout;
    chartHeading->setSpacing(12);
    chartHeading->addWidget(Theme::label(u"Score distribution"_s, TextStyle::TitleLarge, m_figures), 1);
    auto* subjectLabel = new QLabel(u"Subject"_s, m_figures);
    m_subjectBox = new DropDown(m_figures);
    m_subjectBox->setObjectName(u"subjectBox"_s);
    m_subjectBox->setMinimumWidth(220);
    subjectLabel->setBuddy(m_subjectBox);
    chartHeading->addWidget(subjectLabel);
    chartHeading->addWidget(m_subjectBox);
    figures->addLayout(chartHeading);
    m_chart = new ScoreChart(m_figures);
    figures->addWidget(m_chart);
    connect(m_subjectBox, &QComboBox::currentIndexChanged, this, [this] { showBands(); });

    figures->addWidget(Theme::label(u"Item analysis"_s, TextStyle::TitleLarge, m_figures));
    m_itemNote = Theme::label(QString(), TextStyle::BodyMedium, m_figures);
    m_itemNote->setObjectName(u"itemAnalysisNote"_s);
    m_itemNote->setWordWrap(true);
    figures->addWidget(m_itemNote);
    m_itemTable = new QTableWidget(0, 9, m_figures);
    m_itemTable->setObjectName(u"itemTable"_s);
    m_itemTable->setAccessibleName(u"Item analysis"_s);
    m_itemTable->setHorizontalHeaderLabels(
        {u"Question"_s, u"Right"_s, u"Discrimination"_s, u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"None"_s, u"Check"_s});
    setUpRows(m_itemTable);
    m_itemTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_itemTable->setTabKeyNavigation(false);
    m_itemTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_itemTable->setSelectionMode(QAbstractItemView::SingleSelection);
    // The figures' columns as wide as their heading or a six-digit count, set once rather than
    // measured from every row; the question takes the rest and shows its whole text as a tooltip.
    QHeaderView* itemHeader = m_itemTable->horizontalHeader();
    itemHeader->setSectionResizeMode(QHeaderView::Fixed);
    itemHeader->setSectionResizeMode(0, QHeaderView::Stretch);
    const QFontMetrics headerMetrics(itemHeader->font());
    for (int column = 1; column < 8; ++column) {
        const QString heading = m_itemTable->horizontalHeaderItem(column)->text();
        itemHeader->resizeSection(column, std::max(headerMetrics.horizontalAdvance(heading),
                                                   m_itemTable->fontMetrics().horizontalAdvance(u"000000"_s)) +
                                              28);
    }
    figures->addWidget(m_itemTable);

    layout->addWidget(m_figures);
    layout->addStretch(1);

    // Shown one at a time once the figures are there (loadFigures), each in the place kept for it,
    // so that showing one moves nothing else and only it is painted.
    for (QWidget* part :
         {static_cast<QWidget*>(m_table), static_cast<QWidget*>(m_chart), static_cast<QWidget*>(m_itemTable)}) {
        QSizePolicy policy = part->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        part->setSizePolicy(policy);
    }
}

AdminHome::~AdminHome() = default;

ChangePasswordDialog* AdminHome::changePasswordDialog() const
{
    return m_passwordDialog;
}

QWidget* AdminHome::makeCard(const QString& caption, const QString& name, QLabel** value, QLabel** note)
{
    auto* card = new Card(m_figures);
    card->setObjectName(name);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(Card::contentMargins(16));
    layout->setSpacing(4);
    layout->addWidget(Theme::label(caption, TextStyle::TitleMedium, card));
    *value = Theme::label(QString(), TextStyle::HeadlineLarge, card);
    (*value)->setObjectName(name.chopped(4) + u"Value"_s);
    (*value)->setWordWrap(true);
    layout->addWidget(*value);
    if (note) {
        *note = Theme::label(QString(), TextStyle::BodyMedium, card);
        (*note)->setObjectName(name.chopped(4) + u"Note"_s);
        layout->addWidget(*note);
    }
    layout->addStretch(1);
    return card;
}

void AdminHome::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    startLoadingOnce();
}

void AdminHome::startLoadingOnce()
{
    if (m_loadStarted || !isVisible())
        return;
    m_loadStarted = true;
    loadFigures(); // not waited for
}

QCoro::Task<> AdminHome::loadFigures()
{
    return m_feed->read();
}

QCoro::Task<> AdminHome::drawFigures()
{
    QPointer<AdminHome> self(this);
    const int drawing = ++m_drawing; // figures told later (or a restore) take over from these
    // The widgets are filled and shown in steps, each in a turn of the event loop of its own, so
    // that the window never waits long for them: the cards first, then the chart's bands (laid out
    // while it is hidden), the table, the chart, and the item rows a hundred at a time.
    showCardsAndGroups();
    startItems();
    for (QWidget* part :
         {static_cast<QWidget*>(m_table), static_cast<QWidget*>(m_chart), static_cast<QWidget*>(m_itemTable)})
        part->hide();
    m_spinner->hide();
    m_figures->show();
    co_await NextTurn{};
    if (!self || self->m_drawing != drawing)
        co_return;
    self->showBands();
    co_await NextTurn{};
    if (!self || self->m_drawing != drawing)
        co_return;
    self->m_table->show();
    co_await NextTurn{};
    if (!self || self->m_drawing != drawing)
        co_return;
    self->m_chart->show();
    for (int from = 0; from < self->m_itemTable->rowCount(); from += itemRowsPerTurn) {
        co_await NextTurn{};
        if (!self || self->m_drawing != drawing)
            co_return;
        self->showItemRows(from, std::min(from + itemRowsPerTurn, self->m_itemTable->rowCount()));
    }
    co_await NextTurn{};
    if (!self || self->m_drawing != drawing)
        co_return;
    self->m_itemTable->show();
    self->m_loaded = true;
    emit self->figuresShown();
}

void AdminHome::showCardsAndGroups()
{
    const ResultFigures& f = m_data.figures;
    m_submitted->setText(QString::number(f.submitted));
    m_students->setText(QString::number(f.students));
    m_notSubmitted->setText(QString::number(f.notSubmitted));
    m_subject->setText(m_data.subject.isEmpty() ? u"None"_s : isolated(m_data.subject));
    m_questions->setText(count(m_data.questions, u"question"_s, u"questions"_s));

    m_table->setRowCount(int(f.groups.size()));
    for (int row = 0; row < f.groups.size(); ++row) {
        const GroupFigures& g = f.groups.at(row);
        // Named as in the subject drop-down, not an empty cell a screen reader skips.
        m_table->setItem(row, 0,
                         g.subject.isEmpty() ? new QTableWidgetItem(u"(no subject)"_s) : storeTextCell({}, g.subject));
        m_table->setItem(row, 1, storeTextCell({}, g.className));
        const QStringList figures = {QString::number(g.tests), percentText(g.averagePercent),
                                     percentText(g.highestPercent), percentText(g.lowestPercent)};
        for (int column = 2; column < 6; ++column) {
            auto* item = new QTableWidgetItem(figures.at(column - 2));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_table->setItem(row, column, item);
        }
    }
    fitHeightToRows(m_table);

    // "All subjects" holds no subject at all; "(no subject)" holds the empty one.
    const QVariant chosen = m_subjectBox->currentData();
    {
        const QSignalBlocker blocker(m_subjectBox);
        m_subjectBox->clear();
        m_subjectBox->addItem(u"All subjects"_s);
        for (const QString& subject : f.subjects) {
            if (subject.isEmpty()) {
                m_subjectBox->addItem(u"(no subject)"_s, subject);
                continue;
            }
            m_subjectBox->addItem(isolated(subject), subject);
            m_subjectBox->setItemData(m_subjectBox->count() - 1, subject, Qt::AccessibleTextRole);
        }
        const int again = chosen.isValid() ? m_subjectBox->findData(chosen) : 0;
        m_subjectBox->setCurrentIndex(again < 0 ? 0 : again);
    }
}

void AdminHome::startItems()
{
    const ItemAnalysis& analysis = m_data.items;
    const QString text = itemAnalysisText(analysis);
    m_itemNote->setText(text.left(text.indexOf(u'.') + 1));
    m_itemTable->setAccessibleDescription(text);
    m_itemTable->clearContents();
    m_itemTable->setRowCount(analysis.attempts > 0 ? int(analysis.items.size()) : 0);
    // As wide as the longest of its marks, up to 360 pixels: the question keeps the most room.
    const QFontMetrics metrics = m_itemTable->fontMetrics();
    int checkWidth = QFontMetrics(m_itemTable->horizontalHeader()->font()).horizontalAdvance(u"Check"_s);
    for (int row = 0; row < m_itemTable->rowCount(); ++row)
        checkWidth = std::max(checkWidth, metrics.horizontalAdvance(analysis.items.at(row).marks()));
    m_itemTable->horizontalHeader()->resizeSection(8, std::min(checkWidth + 28, 360));
    fitHeightToRows(m_itemTable);
}

void AdminHome::showItemRows(int from, int to)
{
    for (int row = from; row < to; ++row) {
        const ItemFigures& item = m_data.items.items.at(row);
        QList<QTableWidgetItem*> cells{storeTextCell(u"%1. "_s.arg(row + 1), item.question)};
        cells.first()->setToolTip(isolated(item.question));
        cells.append(new QTableWidgetItem(percentText(100 * item.facility)));
        cells.append(
            new QTableWidgetItem(item.discrimination ? QString::number(*item.discrimination, 'f', 2) : u"–"_s));
        for (const int chosen : item.optionCounts)
            cells.append(new QTableWidgetItem(QString::number(chosen)));
        cells.append(new QTableWidgetItem(QString::number(item.unanswered)));
        cells.append(new QTableWidgetItem(item.marks()));
        cells.last()->setToolTip(item.marks());
        for (int column = 0; column < cells.size(); ++column) {
            QTableWidgetItem* cell = cells.at(column);
            if (column >= 1 && column <= 7)
                cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (item.flagged())
                cell->setForeground(Theme::color(ColorRole::Error));
            m_itemTable->setItem(row, column, cell);
        }
    }
}

void AdminHome::showBands()
{
    const QVariant subject = m_subjectBox->currentData();
    m_chart->setBands(subject.isValid() ? m_data.figures.bands(subject.toString()) : m_data.figures.allBands);
}

void AdminHome::setBusy(bool busy)
{
    m_busy = busy;
    for (QPushButton* b : {m_backUpButton, m_restoreButton})
        b->setEnabled(!busy);
}

QCoro::Task<> AdminHome::backUp()
{
    if (m_busy)
        co_return;
    // Taken before the file dialog: its event loop may see this page deleted.
    QPointer<AdminHome> self(this);
    const QString target = FileChooser::of(this)->saveFile(
        this,
        {u"Back Up"_s, QDir(documentsFolder()).filePath(defaultBackupFileName(QDate::currentDate())), backupFilter});
    if (!self || target.isEmpty())
        co_return;
    self->setBusy(true);
    const QString error = co_await backUpStore(target);
    if (!self)
        co_return;
    self->setBusy(false);
    Snackbar::show(self, error.isEmpty() ? u"Backed up to %1"_s.arg(isolated(QDir::toNativeSeparators(target)))
                                         : u"Back-up failed: %1"_s.arg(error));
    emit self->backUpFinished(error);
}

QCoro::Task<> AdminHome::restore()
{
    if (m_busy)
        co_return;
    QPointer<AdminHome> self(this);
    const QString source = FileChooser::of(this)->openFile(this, {u"Restore"_s, documentsFolder(), backupFilter});
    if (!self || source.isEmpty())
        co_return;
    self->setBusy(true);
    RestoreCheck check = co_await checkRestoreFile(source);
    if (!self)
        co_return;
    if (!check.candidate) {
        self->setBusy(false);
        self->refuseRestore(check.error);
        emit self->restoreFinished(check.error);
        co_return;
    }
    self->confirmRestore(std::move(check.candidate), check.summary, source);
}

void AdminHome::refuseRestore(const QString& reason)
{
    auto* dialog = new ScreenDialog(this, u"Cannot Restore"_s);
    dialog->setObjectName(u"restoreRefusedDialog"_s);
    auto* text = Theme::label(reason, TextStyle::BodyLarge, dialog);
    text->setObjectName(u"restoreReason"_s);
    text->setWordWrap(true);
    dialog->content()->addWidget(text);
    dialog->setMinimumWidth(440);
    QPushButton* ok = dialog->addButton(u"OK"_s, u"okButton"_s);
    connect(ok, &QPushButton::clicked, dialog, [dialog] { dialog->closeByButton(); });
    m_restoreDialog = dialog;
    dialog->show();
    ok->setFocus(Qt::OtherFocusReason);
}

void AdminHome::confirmRestore(std::shared_ptr<RestoreCandidate> candidate, const StoreSummary& summary,
                               const QString& file)
{
    auto* dialog = new ScreenDialog(this, u"Restore Back-up?"_s);
    dialog->setObjectName(u"restoreConfirmDialog"_s);
    const QString holds = u"%1 holds %2, the subject %3 and %4.\n\nThe data shown now is first copied beside the "
                          u"store, then replaced by this back-up. The administrator password stays the one in use "
                          u"now: a back-up never brings back an older one."_s.arg(
                              isolated(QFileInfo(file).fileName()), count(summary.results, u"result"_s, u"results"_s),
                              summary.subject.isEmpty() ? u"(none)"_s : u"“%1”"_s.arg(isolated(summary.subject)),
                              count(summary.questions, u"question"_s, u"questions"_s));
    auto* text = Theme::label(holds, TextStyle::BodyLarge, dialog);
    text->setObjectName(u"restoreSummary"_s);
    text->setWordWrap(true);
    dialog->content()->addWidget(text);
    dialog->setMinimumWidth(440);
    QPushButton* cancel = dialog->addButton(u"Cancel"_s, u"cancelButton"_s);
    QPushButton* replace = dialog->addButton(u"Replace"_s, u"replaceButton"_s);
    connect(cancel, &QPushButton::clicked, dialog, [this, dialog] {
        dialog->closeByButton();
        setBusy(false);
    });
    connect(replace, &QPushButton::clicked, dialog, [this, dialog, candidate] {
        dialog->closeByButton(QDialog::Accepted);
        replaceStore(candidate);
    });
    m_restoreDialog = dialog;
    dialog->show();
    cancel->setFocus(Qt::OtherFocusReason);
}

void AdminHome::replaceStore(std::shared_ptr<RestoreCandidate> candidate)
{
    ++m_drawing; // the figures drawn now are the replaced store's: their drawing stops
    m_figures->hide();
    m_spinner->show();
    // Said on the page once the store is replaced, unless the page went meanwhile.
    QCoro::connect(restoreStore(std::move(candidate)), this, [this](const RestoreOutcome& outcome) {
        setBusy(false);
        if (outcome.error.isEmpty()) {
            Snackbar::show(this, u"Restored. The data it replaced is in %1"_s.arg(
                                     isolated(QFileInfo(outcome.safetyCopy).fileName())));
        } else {
            refuseRestore(u"Nothing was changed: %1"_s.arg(outcome.error));
        }
        emit restoreFinished(outcome.error);
        loadFigures(); // not waited for
    });
}

void AdminHome::openChangePassword()
{
    if (m_passwordDialog)
        return;
    auto* dialog = new ChangePasswordDialog(this);
    connect(dialog, &ChangePasswordDialog::changed, this, [this] { Snackbar::show(this, u"Password changed"_s); });
    m_passwordDialog = dialog;
    dialog->show();
    dialog->currentField()->lineEdit()->setFocus(Qt::OtherFocusReason);
}
