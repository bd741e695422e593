#include "AdminPage.h"

#include "ui/AppBar.h"
#include "ui/ScreenStack.h"

#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

AdminPage::AdminPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"adminPage"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new AppBar(u"Admin Panel"_s, this);
    QToolButton* logout = bar->addTrailingButton(IconKind::Logout, u"Logout"_s, u"logoutButton"_s);
    connect(logout, &QToolButton::clicked, this, [this] {
        if (ScreenStack* stack = ScreenStack::of(this))
            stack->pop();
    });
    layout->addWidget(bar);
    layout->addStretch(1);
}
