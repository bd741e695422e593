// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

class QPrinter;
class QWidget;

// Where every page asks the user for a file or a printer: the system's dialogs by default. A window
// may have its own chooser installed (tests install one that answers at once, or deletes the page
// while it "is open"), which every page and dialog inside that window then uses.
//
// Each call may run an event loop of its own (the system's dialogs do): the caller's widget may be
// gone when it returns, so the caller takes a QPointer to itself before the call and checks it after.
// During the call the window of `parent` is covered (DialogCover): none of its controls takes an
// accessibility action, whichever chooser answers.
class FileChooser : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileChooser)

public:
    struct Request {
        QString title;         // the dialog's title ("Back Up", "Export"); may be empty
        QString suggestedPath; // the folder to start in, with a file name for a file to save
        QString filter;        // "CSV files (*.csv);;All files (*)"
    };

    explicit FileChooser(QObject* parent = nullptr);

    // One existing file to read; an empty text when cancelled.
    QString openFile(QWidget* parent, const Request& request);
    // A file to write; an empty text when cancelled.
    QString saveFile(QWidget* parent, const Request& request);
    // The print dialog for `printer`; true when the user chose to print.
    bool choosePrinter(QWidget* parent, QPrinter* printer);

    // The chooser installed on the nearest window around `widget` (through the dialogs' parents),
    // else the system's.
    static FileChooser* of(const QWidget* widget);
    // Installs `chooser` on `window`, which takes it over (a later install replaces it).
    static void install(QWidget* window, FileChooser* chooser);

protected:
    // The dialogs themselves, asked while the window is covered.
    virtual QString askOpenFile(QWidget* parent, const Request& request);
    virtual QString askSaveFile(QWidget* parent, const Request& request);
    virtual bool askPrinter(QWidget* parent, QPrinter* printer);
};
