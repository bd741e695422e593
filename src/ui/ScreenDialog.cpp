// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ScreenDialog.h"

#include "ui/AccessibleFactory.h"
#include "ui/DialogCover.h"
#include "ui/Theme.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The dimming layer over the covered screen.
class Scrim final : public QWidget {
public:
    Scrim(QWidget* screen, ScreenDialog* dialog) : QWidget(screen), m_dialog(dialog)
    {
        setObjectName(u"dialogScrim"_s);
        setAttribute(Qt::WA_NoSystemBackground);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Theme::scrimColor(Theme::isDarkShown())); }
    void mousePressEvent(QMouseEvent* e) override
    {
        e->accept();
        if (m_dialog && m_dialog->kind() == ScreenDialog::Kind::ClosesOnScrimClick) {
            emit m_dialog->scrimClicked();
            m_dialog->done(QDialog::Rejected);
        }
    }
    // Swallow everything else that could reach the screen beneath.
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }
    void wheelEvent(QWheelEvent* e) override { e->accept(); }

private:
    QPointer<ScreenDialog> m_dialog;
};

} // namespace

ScreenDialog::ScreenDialog(QWidget* screen, const QString& title, Kind kind)
    : QDialog(screen, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_kind(kind),
      m_screen(screen)
{
    installAccessibleFactory();
    setWindowTitle(title);
    setWindowModality(kind == Kind::Modal ? Qt::WindowModal : Qt::NonModal);
    setSizeGripEnabled(false);
    setAutoFillBackground(true);
    // A raised container over the dimmed window, framed so that its edge reads against the scrim
    // in both themes.
    setBackgroundRole(QPalette::Midlight);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->setSpacing(16);
    auto* heading = new QLabel(title, this);
    heading->setObjectName(u"dialogTitle"_s);
    heading->setFont(Theme::font(TextStyle::HeadlineSmall));
    heading->setWordWrap(true);
    outer->addWidget(heading);
    m_content = new QVBoxLayout;
    m_content->setSpacing(8);
    outer->addLayout(m_content);
    m_buttons = new QHBoxLayout;
    m_buttons->setSpacing(8);
    m_buttons->addStretch(1);
    outer->addSpacing(8);
    outer->addLayout(m_buttons);
    setMinimumWidth(320);

    if (screen) {
        m_scrim = new Scrim(screen, this);
        screen->installEventFilter(this);
        screen->window()->installEventFilter(this);
    }
}

void ScreenDialog::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QPen(Theme::dialogFrameColor(Theme::isDarkShown()), 1));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

ScreenDialog::~ScreenDialog()
{
    // The scrim belongs to the screen; a dialog deleted before its screen takes it along.
    if (m_scrim) {
        m_scrim->hide();
        m_scrim->deleteLater();
    }
}

QPushButton* ScreenDialog::addButton(const QString& text, const QString& objectName)
{
    auto* button = new QPushButton(text, this);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    button->setDefault(false);
    Theme::setButtonVariant(button, ButtonVariant::Text);
    m_buttons->addWidget(button);
    return button;
}

void ScreenDialog::done(int result)
{
    if (!isVisible() && !m_closingByButton) {
        QDialog::done(result); // never shown: just record the result
        return;
    }
    m_closingByButton = true;
    QDialog::done(result);
    m_closingByButton = false;
    deleteLater();
}

void ScreenDialog::showEvent(QShowEvent* event)
{
    if (m_scrim && m_screen) {
        m_scrim->setGeometry(m_screen->rect());
        m_scrim->show();
        m_scrim->raise();
    }
    if (m_screen && !m_cover)
        m_cover = std::make_unique<DialogCover>(m_screen);
    placeOverWindow();
    QDialog::showEvent(event);
    // Keys go to the dialog from the start (some platforms leave the window beneath active).
    activateWindow();
}

void ScreenDialog::hideEvent(QHideEvent* event)
{
    if (m_scrim)
        m_scrim->hide();
    if (!event->spontaneous()) // not when the window system merely minimises it
        m_cover.reset();
    QDialog::hideEvent(event);
}

void ScreenDialog::closeEvent(QCloseEvent* event)
{
    // Alt+F4 and the window manager's close: only the dialog's own buttons close it.
    if (m_closingByButton)
        event->accept();
    else
        event->ignore();
}

void ScreenDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool ScreenDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The window beneath became active while the dialog covers it (its own activation arrived
    // late, or the user switched to the window): hand the activation, and so the keys, back. The
    // scrim stops the mouse of the non-modal kind, this its keys.
    if (m_screen && watched == m_screen->window() && event->type() == QEvent::WindowActivate && isVisible()) {
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                activateWindow();
        });
    }
    if (watched == m_screen && m_scrim) {
        if (event->type() == QEvent::Resize)
            m_scrim->setGeometry(m_screen->rect());
        else if (event->type() == QEvent::ChildAdded && m_scrim->isVisible())
            m_scrim->raise();
    }
    return QDialog::eventFilter(watched, event);
}

bool ScreenDialog::focusNextPrevChild(bool next)
{
    QList<QWidget*> chain;
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && w->window() == this && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(this) &&
            w->isEnabled() && !w->focusProxy())
            chain.append(w);
    }
    if (chain.isEmpty())
        return false;
    const qsizetype at = chain.indexOf(focusWidget());
    qsizetype target = 0;
    if (at < 0)
        target = next ? 0 : chain.size() - 1;
    else
        target = (at + (next ? 1 : chain.size() - 1)) % chain.size();
    chain.at(target)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void ScreenDialog::placeOverWindow()
{
    if (!m_screen)
        return;
    adjustSize();
    // adjustSize() caps a window at two thirds of the screen; the minimum width set above keeps the
    // layout from raising the dialog's minimum to what its content needs, so raise it here.
    resize(size().expandedTo(minimumSizeHint()));
    const QRect window = m_screen->window()->geometry();
    const QSize size = sizeHint().expandedTo(minimumSizeHint()).expandedTo(this->size());
    QPoint topLeft = window.center() - QPoint(size.width() / 2, size.height() / 2);
    move(topLeft);
}
