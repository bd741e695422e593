// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/Icons.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;

// A screen's top bar: the title centred over the whole bar (whatever the buttons on either side),
// icon buttons at the leading (left) and trailing (right) ends. No back arrow: screens that need a
// way back add a button of their own.
class AppBar final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppBar)

public:
    static constexpr int barHeight = 64;

    explicit AppBar(const QString& title, QWidget* parent = nullptr);

    QString title() const;
    QLabel* titleLabel() const { return m_title; }

    // An icon-only button; `toolTip` is also its accessible name unless `accessibleName` is given.
    QToolButton* addLeadingButton(IconKind icon, const QString& toolTip, const QString& objectName,
                                  const QString& accessibleName = {});
    QToolButton* addTrailingButton(IconKind icon, const QString& toolTip, const QString& objectName,
                                   const QString& accessibleName = {});

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QToolButton* makeButton(IconKind icon, const QString& toolTip, const QString& objectName,
                            const QString& accessibleName);
    void placeTitle();

    QLabel* m_title = nullptr;
    QHBoxLayout* m_leading = nullptr;
    QHBoxLayout* m_trailing = nullptr;
};
