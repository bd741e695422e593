// SPDX-License-Identifier: GPL-3.0-or-later
#include "AdminHome.h"

#include "ui/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Builds the Dashboard page: only the title sits in the column, and the stretch under it takes all
// spare height, so the title stays pinned at the top left however tall the page is.
AdminHome::AdminHome(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"adminHome"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 16);
    // The title is reached through titleLabel().
    m_title = Theme::label(u"Dashboard"_s, TextStyle::DisplayLarge, this);
    m_title->setObjectName(u"pageTitle"_s);
    layout->addWidget(m_title, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addStretch(1);
}
