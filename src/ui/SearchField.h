// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

// A filled search field framed by an outline with curved corners: its label sits in a gap of the
// outline's top edge, a search icon at the start, the line edit, and a clear button with a cross
// at the end. The label is the line edit's buddy (its accessible name); the hint is the
// placeholder. Enter emits submitted(); the clear button emits clearClicked() and nothing else, so
// the owner decides what clearing means.
class SearchField final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SearchField)

public:
    SearchField(const QString& label, const QString& hint, const QString& name, QWidget* parent = nullptr);

    QLineEdit* lineEdit() const { return m_edit; }
    QLabel* label() const { return m_label; }
    QToolButton* clearButton() const { return m_clear; }
    QString text() const;

    QSize sizeHint() const override;
    // The narrowest width that shows the whole hint: the field's minimum width.
    int hintFittingWidth() const;

signals:
    void submitted();
    void clearClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRect frameRect() const;

    QLabel* m_label = nullptr;
    QLabel* m_icon = nullptr;
    QLineEdit* m_edit = nullptr;
    QToolButton* m_clear = nullptr;
};
