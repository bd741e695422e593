// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QPointer>

#include <memory>

class QVBoxLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class DialogCover;

// A dialog over one screen: a real QDialog window parented to the screen it covers (so popping the
// screen closes it, and screen readers see a dialog), centred over the window, with a dimming scrim
// laid over the screen beneath while it is open.
//
// Only its own buttons close it: Escape, Alt+F4 and a click beside it do nothing. Close it with
// done()/accept()/closeByButton(). The modal kind (the default) is window-modal, so nothing beneath
// takes a click or a key. The ClosesOnScrimClick kind is not modal: its scrim takes every click on
// the window beneath and closes the dialog (rejected).
//
// The dialog deletes itself (deleteLater) once it has closed.
//
// Layout: title (the window title, also shown inside as a headline), content(), then buttonRow()
// aligned right. addButton() makes a button in the row.
class ScreenDialog : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScreenDialog)

public:
    enum class Kind { Modal, ClosesOnScrimClick };

    explicit ScreenDialog(QWidget* screen, const QString& title, Kind kind = Kind::Modal);
    ~ScreenDialog() override;

    Kind kind() const { return m_kind; }

    // Where the dialog's fields go.
    QVBoxLayout* content() const { return m_content; }
    // A push button in the row at the bottom; never a default button, so Enter in a field does
    // only what the field's own handler says.
    QPushButton* addButton(const QString& text, const QString& objectName);

    // The scrim over the screen beneath (visible while the dialog is).
    QWidget* scrim() const { return m_scrim; }

    void done(int result) override;
    // Escape lands here: it does nothing.
    void reject() override {}
    void closeByButton(int result = QDialog::Rejected) { done(result); }

signals:
    // The scrim of a ClosesOnScrimClick dialog was clicked (the dialog is closing).
    void scrimClicked();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Tab and Backtab cycle through the dialog's own widgets only: as a child of the screen, the
    // dialog's widgets share a focus chain with the window beneath.
    bool focusNextPrevChild(bool next) override;

private:
    void placeOverWindow();

    Kind m_kind;
    bool m_closingByButton = false;
    // The screen beneath; a QPointer because the screen may go first (then so do we, as its child).
    QPointer<QWidget> m_screen;
    QPointer<QWidget> m_scrim;            // a child of the screen, so it may die with the screen first
    std::unique_ptr<DialogCover> m_cover; // while shown
    QVBoxLayout* m_content = nullptr;
    QHBoxLayout* m_buttons = nullptr;
};
