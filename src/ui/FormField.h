// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;

// A labelled single-line text field with a check message under it.
//
// The label is a visible QLabel whose buddy is the line edit (that is its accessible name); with an
// empty label text the label is hidden and the hint becomes the accessible name. The hint is the
// placeholder text. The check runs only when validate() is called; its message stays under the
// field until the next validate() (or setMessage()), whatever is typed in between.
class FormField final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FormField)

public:
    // A check yields the message to show, or an empty text when the value passes.
    using Check = std::function<QString(const QString& text)>;

    // `name` becomes the line edit's objectName ("nameField"); the message label gets name +
    // "Message" and this widget name + "Row".
    FormField(const QString& label, const QString& hint, const QString& name, QWidget* parent = nullptr);

    void setPasswordMode(bool on);
    void setCheck(Check check) { m_check = std::move(check); }

    // Runs the check (a field without one passes) and shows or clears its message.
    bool validate();
    // Shows a message of the caller's own (an asynchronous check); empty clears it.
    void setMessage(const QString& message);
    QString message() const;

    QString text() const;
    void setText(const QString& text);
    void clear();

    QLineEdit* lineEdit() const { return m_edit; }
    QLabel* label() const { return m_label; }
    QLabel* messageLabel() const { return m_message; }

signals:
    // Enter in the field.
    void returnPressed();

private:
    QLabel* m_label = nullptr;
    QLineEdit* m_edit = nullptr;
    QLabel* m_message = nullptr;
    QString m_hint;
    Check m_check;
};
