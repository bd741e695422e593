// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/PrintProgressDialog.h"

#include "ui/Theme.h"

#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

using namespace Qt::StringLiterals;

namespace {

QString entriesText(qsizetype done, qsizetype entries)
{
    // The singular is used only for exactly one entry; zero and many take the plural, e.g. "3 of 5
    // entries printed".
    return entries == 1 ? u"%1 of 1 entry printed"_s.arg(done) : u"%1 of %2 entries printed"_s.arg(done).arg(entries);
}

} // namespace

PrintProgressDialog::PrintProgressDialog(QWidget* screen, qsizetype entries)
    : ScreenDialog(screen, u"Printing"_s),
      m_entries(entries)
{
    setObjectName(u"printProgressDialog"_s);
    m_status = new QLabel(entriesText(0, entries), this);
    m_status->setObjectName(u"printProgressText"_s);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setFont(Theme::font(TextStyle::BodyLarge));
    content()->addWidget(m_status);

    m_bar = new QProgressBar(this);
    m_bar->setObjectName(u"printProgressBar"_s);
    m_bar->setAccessibleName(u"Print progress"_s);
    // A progress bar's range is an int; a count past it is shown in proportion.
    m_bar->setRange(0, int(std::clamp<qsizetype>(entries, 1, INT_MAX)));
    m_bar->setValue(0);
    m_bar->setMinimumWidth(360);
    content()->addWidget(m_bar);

    m_cancel = addButton(u"Cancel"_s, u"cancelButton"_s);
    connect(m_cancel, &QPushButton::clicked, this, &PrintProgressDialog::cancel);
}

void PrintProgressDialog::setDone(qsizetype done)
{
    // Clamped between the count already reached and the total, so progress never goes back or past
    // the end: setDone(7) after setDone(9) keeps 9.
    m_done = std::clamp<qsizetype>(done, m_done, m_entries);
    // Past INT_MAX entries the count is scaled to the bar's range: 1,500,000,000 of 3,000,000,000
    // done shows about INT_MAX / 2.
    const qsizetype shown = m_entries > INT_MAX ? m_done * INT_MAX / m_entries : m_done;
    m_bar->setValue(int(shown));
    // Once cancelled, the label keeps saying it is stopping while the bar still follows the pages.
    if (!m_cancelled)
        m_status->setText(entriesText(m_done, m_entries));
}

void PrintProgressDialog::cancel()
{
    // A second request, such as Escape after Cancel, does nothing, so cancelRequested is emitted
    // at most once.
    if (m_cancelled)
        return;
    m_cancelled = true;
    m_status->setText(u"Cancelling…"_s);
    emit cancelRequested();
}

void PrintProgressDialog::keyPressEvent(QKeyEvent* event)
{
    // Escape stops the print, as Cancel does; the dialog itself closes once it has stopped.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        cancel();
        return;
    }
    // Every other key is left to the base dialog.
    ScreenDialog::keyPressEvent(event);
}
