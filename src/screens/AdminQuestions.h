// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "questions/Questions.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QListView;
class QPushButton;
class ProgressSpinner;
class QuestionListModel;
class ImportDialog;
class ScreenDialog;

// The question management page of the admin frame: the title, "Add" and "Import", the subject line
// and the list of stored questions; "Import" opens the import dialog, whose upload button runs
// uploadCSV, which asks for the file through FileChooser. The admin frame makes a new page each time "Questions" is
// selected after another destination, so everything here starts empty and is loaded again.
class AdminQuestions final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AdminQuestions)

public:
    // A lab machine's import the school's server did not take; %1 is its reason.
    static inline const QString serverRefusedMessage =
        QStringLiteral("The school's server did not take the questions: %1");
    static inline const QString dataNotSavedMessage =
        QStringLiteral("Data Not Saved. Please Try Again or Restart The Application.");
    static inline const QString notImplementedMessage = QStringLiteral("Feature Not Implemented Yet");
    static inline const QString answersNoteTitle = QStringLiteral("Check the answers");

    explicit AdminQuestions(QWidget* parent = nullptr);
    ~AdminQuestions() override;

    // Loads the stored question list into the listed questions, then redraws. Started once, when
    // the page is first shown.
    void getQuestion();

    // The import of a question file, started by the upload button of `dialog`: pick a file, read
    // it, check its rows, write "ques" then the trimmed subject, list the new records, close the
    // dialog and say how many questions were stored (and, in a note to close, which answers match
    // no option). A file that cannot be used is refused before anything is written, with the reason
    // on a line of the dialog (or in the transient message when the dialog has been closed
    // meanwhile). A failed write ends the run silently. When the page is gone by the time the
    // records are made, both keys are removed again and "Data Not Saved…" is shown. However it
    // ends, the subject line reads the store again.
    QCoro::Task<> uploadCSV(QPointer<ImportDialog> dialog);

    // The page's redraw: starts a new read of the subject for the subject line.
    void refresh();

    // Opens the import dialog (what "Import" does).
    ImportDialog* openImportDialog();

    const QList<Questions>& listedQuestions() const;
    QString subjectText() const { return *m_subjectText; }

    QLabel* titleLabel() const { return m_title; }
    QLabel* subjectLabel() const { return m_subjectLine; }
    QListView* questionList() const { return m_list; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> readSubject();
    ScreenDialog* showAnswersNote(const QString& text);
    static QCoro::Task<> runUpload(QPointer<AdminQuestions> page, QPointer<ImportDialog> dialog);

    QLabel* m_title = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_importButton = nullptr;
    QWidget* m_subjectRow = nullptr;
    ProgressSpinner* m_subjectSpinner = nullptr;
    QLabel* m_subjectLine = nullptr;
    QListView* m_list = nullptr;
    QuestionListModel* m_model = nullptr;

    // The subject field's text, kept by the page across openings of the dialog. Shared with the
    // import runs, which take its text after their first writes and may outlive the page.
    std::shared_ptr<QString> m_subjectText = std::make_shared<QString>();
    // The last subject a read has yielded; the line keeps it while a new read runs or fails.
    std::optional<QString> m_lastSubject;
    int m_subjectReads = 0;
    bool m_shownOnce = false;
    // The open import dialog; it is a child of the admin screen, not of the page, so its scrim can
    // cover the whole screen. Closed by the page's destructor.
    QPointer<ImportDialog> m_dialog;
};
