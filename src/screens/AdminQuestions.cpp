// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/AdminQuestions.h"

#include "access/AdminSession.h"
#include "access/shared_pref_work.h"
#include "models/QuestionListModel.h"
#include "questions/QuestionFile.h"
#include "questions/QuestionImport.h"
#include "questions/QuestionSetStore.h"
#include "questions/SharedQuestionSet.h"
#include "questions/utils.h"
#include "screens/ImportDialog.h"
#include "services/Services.h"
#include "text/JsonRows.h"
#include "ui/FileChooser.h"
#include "ui/FormField.h"
#include "ui/Icons.h"
#include "ui/ProgressSpinner.h"
#include "ui/QuestionDelegate.h"
#include "ui/ScreenStack.h"
#include "ui/Snackbar.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

using namespace Qt::StringLiterals;

namespace {

// The screen of the stack that holds `widget` (the admin screen), or its window outside a stack.
QWidget* screenOf(QWidget* widget)
{
    ScreenStack* stack = ScreenStack::of(widget);
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (w->parentWidget() == stack && stack)
            return w;
    return widget->window();
}

} // namespace

AdminQuestions::AdminQuestions(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"adminQuestions"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->setSpacing(12);

    m_title = Theme::label(u"Questions"_s, TextStyle::DisplayLarge, this);
    m_title->setObjectName(u"pageTitle"_s);
    layout->addWidget(m_title, 0, Qt::AlignLeft);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_addButton = new QPushButton(Icons::icon(IconKind::Add, ColorRole::OnSecondaryContainer), u"Add"_s, this);
    m_addButton->setObjectName(u"addButton"_s);
    Theme::setButtonVariant(m_addButton, ButtonVariant::Tonal);
    m_importButton = new QPushButton(Icons::icon(IconKind::ImportExport, ColorRole::OnPrimary), u"Import"_s, this);
    m_importButton->setObjectName(u"importButton"_s);
    Theme::setButtonVariant(m_importButton, ButtonVariant::Filled);
    for (QPushButton* b : {m_addButton, m_importButton}) {
        b->setIconSize({20, 20});
        b->setMinimumHeight(40);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(m_addButton, &QPushButton::clicked, this,
            [this] { Snackbar::show(this, notImplementedMessage, TextStyle::HeadlineSmall); });
    connect(m_importButton, &QPushButton::clicked, this, [this] { openImportDialog(); });

    // The subject line: a spinner until the first read has yielded a subject, then the text.
    m_subjectRow = new QWidget(this);
    auto* subjectLayout = new QHBoxLayout(m_subjectRow);
    subjectLayout->setContentsMargins(0, 4, 0, 4);
    m_subjectSpinner = new ProgressSpinner(m_subjectRow, 32);
    m_subjectSpinner->setObjectName(u"subjectSpinner"_s);
    m_subjectLine = new QLabel(m_subjectRow);
    m_subjectLine->setObjectName(u"subjectLine"_s);
    m_subjectLine->setTextFormat(Qt::PlainText);
    m_subjectLine->setFont(Theme::font(TextStyle::HeadlineMedium));
    m_subjectLine->hide();
    subjectLayout->addWidget(m_subjectSpinner);
    subjectLayout->addWidget(m_subjectLine, 1);
    // Room for the line's text while the spinner stands in for it, so the list does not jump.
    m_subjectRow->setMinimumHeight(QFontMetrics(m_subjectLine->font()).height() + 8);
    layout->addWidget(m_subjectRow);

    m_model = new QuestionListModel(this);
    m_list = new QListView(this);
    m_list->setObjectName(u"questionList"_s);
    m_list->setAccessibleName(u"Questions"_s);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new QuestionDelegate(m_list));
    // Every entry is as high as the others: a list of any length is laid out at once and only the
    // entries in view are drawn.
    m_list->setUniformItemSizes(true);
    m_list->setLayoutMode(QListView::SinglePass);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setMouseTracking(true);
    m_list->setFrameShape(QFrame::NoFrame);
    layout->addWidget(m_list, 1);
}

AdminQuestions::~AdminQuestions()
{
    // The dialog belongs to the admin screen; a page dropped while it is open takes it along.
    if (m_dialog)
        m_dialog->closeByButton();
}

const QList<Questions>& AdminQuestions::listedQuestions() const
{
    return m_model->questions();
}

void AdminQuestions::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        getQuestion();
    }
    // Drawn anew: the subject line reads the store again.
    refresh();
}

void AdminQuestions::getQuestion()
{
    if (!AdminSession::isOpen())
        return; // the list stays empty: the answers are the administrator's
    // An undecodable stored list reads as empty: the list stays empty, with no message.
    QCoro::connect(converToListOfQuestions(), this, [this](QList<Questions> questions) {
        m_model->setQuestions(std::move(questions));
        refresh();
    });
}

void AdminQuestions::refresh()
{
    readSubject();
}

QCoro::Task<> AdminQuestions::readSubject()
{
    QPointer<AdminQuestions> self(this);
    ++m_subjectReads;
    if (!m_lastSubject) {
        m_subjectLine->hide();
        m_subjectSpinner->show();
    }
    // The one way a read fails: no store to read from.
    std::optional<QString> subject;
    if (co_await getPreferenceStore())
        subject = co_await getSubject();
    if (!self)
        co_return;
    --m_subjectReads;
    if (subject)
        m_lastSubject = subject;
    if (m_lastSubject)
        m_subjectLine->setText(u"Subject: "_s + *m_lastSubject);
    else if (m_subjectReads == 0)
        m_subjectLine->setText(u"No Data Available"_s);
    else
        co_return; // a later read is still on its way: the spinner stays
    m_subjectSpinner->hide();
    m_subjectLine->show();
}

ImportDialog* AdminQuestions::openImportDialog()
{
    if (m_dialog)
        return m_dialog;
    auto* dialog = new ImportDialog(screenOf(this), m_subjectText);
    m_dialog = dialog;
    connect(dialog, &ImportDialog::uploadPressed, this,
            [this, dialog] { runUpload(QPointer<AdminQuestions>(this), QPointer<ImportDialog>(dialog)); });
    dialog->show();
    dialog->subjectField()->lineEdit()->setFocus();
    return dialog;
}

// The upload button: check the subject, show the spinner, run the import, hide the spinner.
QCoro::Task<> AdminQuestions::runUpload(QPointer<AdminQuestions> page, QPointer<ImportDialog> dialog)
{
    if (!page || !dialog || !dialog->checkSubject())
        co_return;
    dialog->setProblem(QString());
    dialog->importStarted();
    co_await page->uploadCSV(dialog);
    if (dialog)
        dialog->importEnded();
}

QCoro::Task<> AdminQuestions::uploadCSV(QPointer<ImportDialog> dialog)
{
    if (!AdminSession::isOpen())
        co_return; // the question set is the administrator's to replace
    // The page may be dropped at any wait below; after each one only these are touched.
    QPointer<AdminQuestions> self(this);
    QPointer<QWidget> window(this->window());
    const std::shared_ptr<QString> subjectText = m_subjectText;
    const auto refuse = [&](const QString& reason) {
        if (dialog && dialog->isVisible())
            dialog->setProblem(reason);
        else if (window)
            Snackbar::show(window, reason);
    };
    // However the run ends, the subject line reads the store again (step 10 on success).
    const auto redraw = qScopeGuard([&] {
        if (self)
            self->refresh();
    });

    // 1. The file: one existing file through a filter on the extension; no title, no starting
    // folder. The file dialog runs its own event loop: a page gone meanwhile imports nothing.
    QWidget* const asker = dialog ? static_cast<QWidget*>(dialog) : this;
    const QString path = FileChooser::of(asker)->openFile(asker, {QString(), QString(), u"*.csv"_s});
    if (!self || path.isEmpty())
        co_return;

    // 2. Its rows, read and checked on a worker thread. Refused before anything is written: a file
    // that cannot be read, an empty one, cells not separated by commas, a short question row.
    CsvReadResult read = co_await getPlatFormDependentCSVData(path);
    if (!read.ok()) {
        refuse(QuestionImport::unreadableFile(read.error));
        co_return;
    }
    // 4. Without the header, and without the rows that hold no text.
    const QuestionImport::Prepared prepared = co_await QtConcurrent::run(QuestionImport::prepare, std::move(read.rows));
    if (!prepared.ok()) {
        refuse(prepared.problem);
        co_return;
    }

    // The records (step 8) need only the rows in memory: they are made on another core while the
    // rows are encoded and written, and used only once both writes have succeeded.
    QFuture<QList<Questions>> records =
        QtConcurrent::run([](PackedRows r) { return questionsFromRows(r); }, prepared.questions);

    // The admin screen may have closed while the file was read: its session with it.
    if (!AdminSession::isOpen())
        co_return;

    // Named, not a temporary of the co_await expression (GCC 12 destroys those twice).
    std::function<QString()> subjectNow = [subjectText] { return *subjectText; };

    // A shared question set (a lab's, on the school's server): the set goes there first, for every
    // machine's next test; refused there, nothing changes here either. Once shared, it is every
    // machine's set whatever becomes of the page: this machine then stores the same, as every other
    // fetches it.
    bool shared = false;
    if (SharedQuestionSet* sharedSet = Services::current().questionSet) {
        const QString subject = subjectText->trimmed();
        QByteArray json =
            co_await QtConcurrent::run([](PackedRows r) { return JsonRows::encodeRowsUtf8(r); }, prepared.questions);
        const SharedQuestionSet::Published published = co_await sharedSet->publish(std::move(json), subject);
        if (!published.ok) {
            if (self && AdminSession::isOpen())
                refuse(serverRefusedMessage.arg(published.reason));
            co_return;
        }
        shared = true;
        subjectNow = [subject] { return subject; };
    }

    // 3, 5, 6. "ques", then the subject as it is once that write is done, trimmed.
    const QuestionSetStore::Written written = co_await QuestionSetStore::store(prepared.questions, subjectNow);

    // 7. Either write failed: end here, silently; what was written stays.
    if (!written.ok())
        co_return;

    // 8. The records from the rows in memory (the same conversion as converToListOfQuestions with
    // rows of its own), started above.
    QList<Questions> madeRecords = co_await records;

    // 9. The page is gone: nothing of this import may stay, neither the new set nor the old one.
    // A page that is no longer shown counts as gone: Logout and another destination hide it at
    // once and delete it a little later, and a write's flag may arrive in between. An import the
    // shared set took stays: it is every machine's set already.
    if (!self || !self->isVisible()) {
        if (shared) {
            if (window)
                Snackbar::show(window, QuestionImport::importedMessage(prepared));
            co_return;
        }
        QuestionSetStore::discard();
        if (window)
            Snackbar::show(window, dataNotSavedMessage);
        co_return;
    }
    self->m_model->setQuestions(std::move(madeRecords));
    if (dialog && dialog->isVisible())
        dialog->closeByButton(QDialog::Accepted);
    Snackbar::show(window, QuestionImport::importedMessage(prepared));
    if (const QString note = QuestionImport::answersMessage(prepared); !note.isEmpty())
        self->showAnswersNote(note);

    // 10. Redraw (the guard above): the new list is in place; the subject line reads the new subject.
}

ScreenDialog* AdminQuestions::showAnswersNote(const QString& text)
{
    auto* note = new ScreenDialog(screenOf(this), answersNoteTitle);
    note->setObjectName(u"answersNote"_s);
    note->setMinimumWidth(420);
    auto* label = new QLabel(text, note);
    label->setObjectName(u"answersNoteText"_s);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Theme::font(TextStyle::BodyMedium));
    note->content()->addWidget(label);
    QPushButton* ok = note->addButton(u"OK"_s, u"answersNoteOkButton"_s);
    connect(ok, &QPushButton::clicked, note, [note] { note->closeByButton(QDialog::Accepted); });
    note->show();
    ok->setFocus();
    return note;
}
