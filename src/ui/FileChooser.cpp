// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/FileChooser.h"

#include "ui/DialogCover.h"

#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QWidget>

using namespace Qt::StringLiterals;

FileChooser::FileChooser(QObject* parent) : QObject(parent) {}

QString FileChooser::openFile(QWidget* parent, const Request& request)
{
    // The cover lives until the ask call returns, so the window stays covered through the dialog's
    // own event loop, whichever subclass answers.
    const DialogCover cover(parent);
    return askOpenFile(parent, request);
}

QString FileChooser::saveFile(QWidget* parent, const Request& request)
{
    const DialogCover cover(parent);
    return askSaveFile(parent, request);
}

bool FileChooser::choosePrinter(QWidget* parent, QPrinter* printer)
{
    const DialogCover cover(parent);
    return askPrinter(parent, printer);
}

QString FileChooser::askOpenFile(QWidget* parent, const Request& request)
{
    // QFileDialog gives an empty string on cancel, which openFile and saveFile pass on unchanged.
    return QFileDialog::getOpenFileName(parent, request.title, request.suggestedPath, request.filter);
}

QString FileChooser::askSaveFile(QWidget* parent, const Request& request)
{
    return QFileDialog::getSaveFileName(parent, request.title, request.suggestedPath, request.filter);
}

bool FileChooser::askPrinter(QWidget* parent, QPrinter* printer)
{
    QPrintDialog dialog(printer, parent);
    dialog.setWindowTitle(u"Print"_s);
    return dialog.exec() == QDialog::Accepted;
}

FileChooser* FileChooser::of(const QWidget* widget)
{
    // Walks from the widget up through parentWidget(); only windows are checked, nearest first,
    // and the first that directly owns a chooser wins.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (!w->isWindow())
            continue;
        if (auto* installed = w->findChild<FileChooser*>(QString(), Qt::FindDirectChildrenOnly))
            return installed;
    }
    // One shared chooser without a parent, created on first use, answers wherever no window on the
    // chain has one installed.
    static FileChooser system;
    return &system;
}

void FileChooser::install(QWidget* window, FileChooser* chooser)
{
    // Deleting the earlier choosers keeps at most one per window, so of() cannot find a stale one
    // first.
    for (FileChooser* old : window->findChildren<FileChooser*>(QString(), Qt::FindDirectChildrenOnly))
        delete old;
    // Ownership passes to the window; the chooser is deleted with it.
    chooser->setParent(window);
}
