// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

// A raised card: a rounded surface-container panel with a soft shadow painted in its margins.
// Put content in it with a layout as usual; the layout's margins are set to leave room for the
// shadow plus `padding`.
class Card final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Card)

public:
    static constexpr int shadowMargin = 6;
    static constexpr int radius = 12;

    explicit Card(QWidget* parent = nullptr);

    // Margins for the card's layout: the shadow plus `padding` on every side.
    static QMargins contentMargins(int padding);

protected:
    void paintEvent(QPaintEvent* event) override;
};
