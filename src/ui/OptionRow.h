// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QLabel;
class QRadioButton;

// One answer option: a radio button beside a label that wraps long texts onto further lines
// (a QRadioButton's own text never wraps). The radio button carries the option text as its
// accessible name, takes the keyboard focus and is what screen readers announce; a click anywhere
// on the row clicks it. The row paints a tint behind a checked option and a ring around the
// focused one.
class OptionRow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OptionRow)

public:
    explicit OptionRow(QWidget* parent = nullptr);

    QRadioButton* radio() const { return m_radio; }
    QLabel* label() const { return m_label; }

    QString text() const;
    void setText(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyTheme();

    QRadioButton* m_radio = nullptr;
    QLabel* m_label = nullptr;
    bool m_pressed = false;
};
