// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/FileChooser.h"

#include <QList>
#include <QPrinter>
#include <QString>

#include <functional>

// A FileChooser that answers at once, as the test says, in place of the system's dialogs: the
// file named by `answer` (empty: cancelled), and `printAnswer` for the print dialog. `whileOpen`
// runs while the "dialog is open", where a real dialog's own event loop would let anything happen:
// a test deletes the page under it there. Every request is recorded.
class ScriptedChooser final : public FileChooser {
public:
    enum class Kind { Open, Save, Print };
    struct Asked {
        Kind kind;
        Request request;
    };

    std::function<QString(Kind kind, const Request& request)> answer;
    bool printAnswer = false;
    // The file the print dialog's "Print to File" names (as a PDF); empty: the printer.
    QString printFile;
    std::function<void()> whileOpen;
    QList<Asked> asked;

    // Installs a new chooser on `window` and yields it (the window owns it).
    static ScriptedChooser* installOn(QWidget* window)
    {
        auto* chooser = new ScriptedChooser;
        FileChooser::install(window, chooser);
        return chooser;
    }

protected:
    QString askOpenFile(QWidget*, const Request& request) override { return respond(Kind::Open, request); }
    QString askSaveFile(QWidget*, const Request& request) override { return respond(Kind::Save, request); }
    bool askPrinter(QWidget*, QPrinter* printer) override
    {
        asked.append({Kind::Print, {}});
        if (whileOpen)
            whileOpen();
        if (printAnswer && !printFile.isEmpty()) {
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(printFile);
        }
        return printAnswer;
    }

private:
    QString respond(Kind kind, const Request& request)
    {
        asked.append({kind, request});
        if (whileOpen)
            whileOpen();
        return answer ? answer(kind, request) : QString();
    }
};
