// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/ScreenDialog.h"

#include <QString>

#include <memory>

class FormField;
class QLabel;
class QPushButton;
class ProgressSpinner;

// The "Import Questions" dialog of the question management page: the subject field (its text is
// the page's subject text holder), the upload button, a spinner below it while an import of this
// opening runs, and a line for the reason a file was refused. A click on the scrim closes it; it is
// made at each opening and deletes itself when closed.
//
// The upload flag counts runs: the upload button stays enabled during an import, and pressing it
// again starts a second, independent run. The spinner shows while any run started from this
// opening is still going, so the first run to end does not hide it under the second.
class ImportDialog final : public ScreenDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImportDialog)

public:
    static inline const QString emptySubjectMessage = QStringLiteral("Please enter subject");

    ImportDialog(QWidget* screen, std::shared_ptr<QString> subjectText);

    FormField* subjectField() const { return m_subject; }
    QPushButton* uploadButton() const { return m_upload; }
    ProgressSpinner* spinner() const { return m_spinner; }
    QLabel* problemLabel() const { return m_problem; }

    // Runs the subject field's check; the message stands under the field until the next check.
    bool checkSubject();

    void importStarted();
    void importEnded();
    bool isUploading() const { return m_runs > 0; }

    // The reason the last run refused its file; empty hides the line.
    void setProblem(const QString& text);

signals:
    void uploadPressed();

private:
    void redraw();
    void fitContents();

    std::shared_ptr<QString> m_subjectText;
    FormField* m_subject = nullptr;
    QPushButton* m_upload = nullptr;
    ProgressSpinner* m_spinner = nullptr;
    QLabel* m_problem = nullptr;
    int m_runs = 0;
};
