// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/PrintToFile.h"

#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QPrinter>

using namespace Qt::StringLiterals;

PrintToFile::PrintToFile(QPrinter* printer) : m_printer(printer), m_file(printer->outputFileName())
{
    // A link at the chosen name refuses the print before any file is made; m_part stays empty, so
    // neither finish() nor discard() touches the printer.
    m_refusal = PrivateFiles::linkRefusal(m_file);
    if (!m_refusal.isEmpty())
        return;
    m_part = PrivateFiles::createBeside(m_file);
    // If no file can be made beside it, the printer keeps the chosen name and finish() reports
    // this refusal.
    if (m_part.isEmpty()) {
        m_refusal = u"%1 cannot be written"_s.arg(QDir::toNativeSeparators(m_file));
        return;
    }
    m_printer->setOutputFileName(m_part);
}

PrintToFile::~PrintToFile()
{
    discard();
}

void PrintToFile::giveBackName()
{
    // The name is given back only if the constructor switched it.
    if (!m_part.isEmpty())
        m_printer->setOutputFileName(m_file);
}

QString PrintToFile::finish()
{
    if (!m_refusal.isEmpty())
        return m_refusal;
    if (m_part.isEmpty())
        return u"%1 cannot be written"_s.arg(QDir::toNativeSeparators(m_file));
    // The printer names the chosen file again before the rename, whatever its outcome.
    giveBackName();
    QString why;
    const bool renamed = PrivateFiles::renameOver(m_part, m_file, &why);
    // A failed rename removes the part, so no file is left behind.
    if (!renamed)
        QFile::remove(m_part);
    // Cleared so that the destructor's discard() finds nothing more to remove.
    m_part.clear();
    return renamed ? QString() : u"%1 cannot be written (%2)"_s.arg(QDir::toNativeSeparators(m_file), why);
}

void PrintToFile::discard()
{
    if (m_part.isEmpty())
        return;
    giveBackName();
    // Qt's PDF engine writes as it paints and cannot abort: the pages so far go with the part.
    QFile::remove(m_part);
    m_part.clear();
}
