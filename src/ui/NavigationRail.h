// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/Icons.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

class QButtonGroup;
class QVBoxLayout;

// One destination of a NavigationRail: an icon with its label, checkable. Screen readers meet it as
// a page tab named by the label, selected while it is the current destination (the rail is the tab
// list); its accessibility action selects it as a click does.
class RailDestination final : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RailDestination)

public:
    RailDestination(IconKind icon, const QString& label, QWidget* parent = nullptr);

    void setExtended(bool extended);
    bool isExtended() const { return m_extended; }

    // Where the icon and the label are drawn, in the button's coordinates.
    QRect iconRect() const;
    QRect labelRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QRect indicatorRect() const;

    IconKind m_icon;
    bool m_extended = false;
    bool m_hovered = false;
};

// The side bar of destinations. Narrow form: each destination shows its icon with the label under
// it. Extended (wide) form: the bar is wider and each label stands beside its icon. The current
// destination is highlighted by a pill behind its icon (narrow) or behind icon and label (wide).
//
// Keyboard: Tab reaches the destinations, Up/Down (and Home/End) move between them, Space or Enter
// selects the focused one.
class NavigationRail final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NavigationRail)

public:
    static constexpr int narrowWidth = 88;
    static constexpr int wideWidth = 220;

    explicit NavigationRail(QWidget* parent = nullptr);

    // Appends a destination and yields its position. `objectName` names the button.
    int addDestination(IconKind icon, const QString& label, const QString& objectName);
    int count() const { return int(m_destinations.size()); }
    RailDestination* destination(int index) const;

    int currentIndex() const { return m_current; }
    // Highlights the destination without emitting destinationSelected.
    void setCurrentIndex(int index);

    void setExtended(bool extended);
    bool isExtended() const { return m_extended; }

signals:
    // The user selected the destination at `index`: also when it already was the current one.
    void destinationSelected(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void moveFocus(RailDestination* from, int step, bool toEnd);

    friend class RailDestination;
    QVBoxLayout* m_layout = nullptr;
    QButtonGroup* m_group = nullptr;
    QList<RailDestination*> m_destinations;
    int m_current = -1;
    bool m_extended = false;
};
