// SPDX-License-Identifier: GPL-3.0-or-later
#include "AdminResult.h"

#include "AttemptLog.h"
#include "models/ResultListModel.h"
#include "shared_pref_work.h"
#include "ui/ResultListView.h"
#include "ui/SearchField.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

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
    // A zero minimum width with the Ignored horizontal policy lets the 2:1 stretch factors alone
    // split the row, so a long title or field cannot shift the split.
    m_title->setMinimumWidth(0);
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_search = new SearchField(u"Search Student"_s, u"Enter Student Name"_s, u"searchField"_s, this);
    m_search->setMinimumWidth(0);
    m_search->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    heading->addWidget(m_title, 2, Qt::AlignVCenter);
    heading->addWidget(m_search, 1, Qt::AlignVCenter);
    layout->addLayout(heading);

    // Shown only when an attempt list could not be read: those attempts are not listed below.
    m_unreadableNote = new QLabel(this);
    m_unreadableNote->setObjectName(u"unreadableAttemptsNote"_s);
    // Plain text, so the message is never read as rich text.
    m_unreadableNote->setTextFormat(Qt::PlainText);
    m_unreadableNote->setWordWrap(true);
    m_unreadableNote->setFont(Theme::font(TextStyle::BodyMedium));
    m_unreadableNote->setContentsMargins(24, 0, 24, 0);
    m_unreadableNote->hide();
    layout->addWidget(m_unreadableNote);

    m_model = new ResultListModel(this);
    m_view = new ResultListView(this);
    m_view->setModel(m_model);
    layout->addWidget(m_view, 1);

    connect(m_search, &SearchField::submitted, this, &AdminResults::search);
    connect(m_search, &SearchField::clearClicked, this, &AdminResults::clearSearch);
}

QLineEdit* AdminResults::searchEdit() const
{
    return m_search->lineEdit();
}

void AdminResults::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The store is read on the first show only; later shows keep the list and any search that is
    // on screen.
    if (!m_shownOnce) {
        m_shownOnce = true;
        getStudents(); // not waited for
    }
}

QCoro::Task<> AdminResults::getStudents()
{
    QPointer<AdminResults> self(this);
    // Both reads finish before self is checked; if the page was destroyed in between, the results
    // are dropped.
    QStringList keys = co_await getStudentlList();
    const QString unreadable = AttemptLog::unreadableMessage(co_await AttemptLog::unreadable());
    if (!self)
        co_return;
    self->m_unreadableNote->setText(unreadable);
    // An empty message hides the note.
    self->m_unreadableNote->setVisible(!unreadable.isEmpty());
    self->m_fullList = std::move(keys);
    // Emptying the lower-cased cache makes the next search rebuild it from the new list.
    self->m_lowerKeys.clear();
    self->m_loaded = true;
    self->showList(self->m_fullList);
}

void AdminResults::search()
{
    // QString::toLower applies the full Unicode case tables and ignores the locale.
    const QString needle = m_search->text().toLower();
    // The cache is rebuilt only when its size differs from the list's; getStudents empties it
    // whenever a new list arrives.
    if (m_lowerKeys.size() != m_fullList.size()) {
        m_lowerKeys.clear();
        m_lowerKeys.reserve(m_fullList.size());
        for (const QString& key : std::as_const(m_fullList))
            m_lowerKeys.append(key.toLower());
    }
    QStringList matches;
    // Matching by index pairs each lower-cased key with its original, so the matches keep their
    // original spelling and list order. For example, the text "ANN" becomes "ann" and matches
    // "Anna_1" through "anna_1". An empty needle matches every key.
    for (qsizetype i = 0; i < m_fullList.size(); ++i) {
        if (m_lowerKeys.at(i).contains(needle))
            matches.append(m_fullList.at(i));
    }
    showList(std::move(matches));
}

void AdminResults::clearSearch()
{
    m_search->lineEdit()->clear();
    m_search->lineEdit()->clearFocus();
    // The full list comes from memory, not from the store.
    showList(m_fullList);
}

void AdminResults::showList(QStringList keys)
{
    // The model's keys are set from this copy.
    m_shownList = std::move(keys);
    // A reset drops every cached value: the entries on screen read theirs again.
    m_model->setKeys(m_shownList);
}
