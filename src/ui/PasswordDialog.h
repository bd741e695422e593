// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/ScreenDialog.h"

#include <QList>
#include <QString>

class FormField;
class QPushButton;

// A dialog of password fields over one screen, with a cancel and an accept button: the first-run
// form ("Create Admin Password": new, confirm), the admin prompt ("Password?": one field) and a
// change of password (current, new, confirm) differ only by the fields and texts they are given.
//
// Every field hides what is typed. Enter in a field moves the focus to the next one; Enter in the
// last field does what the accept button does. The dialog runs no check of its own: the owner
// connects accepted-by-user handling to submitted(), runs the fields' checks (FormField::validate,
// FormField::setMessage) and closes the dialog with closeByButton().
class PasswordDialog final : public ScreenDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PasswordDialog)

public:
    struct Field {
        QString label;
        QString hint;
        QString objectName; // the line edit's; see FormField
    };
    struct Texts {
        QString title;
        QList<Field> fields;
        QString cancelText;
        QString cancelName;
        QString acceptText;
        QString acceptName;
    };

    PasswordDialog(QWidget* screen, const Texts& texts);

    int fieldCount() const { return int(m_fields.size()); }
    FormField* field(int index) const { return m_fields.value(index); }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* acceptButton() const { return m_accept; }

signals:
    // The cancel button was pressed (the dialog stays open; the owner decides).
    void cancelled();
    // The accept button was pressed, or Enter in the last field.
    void submitted();

private:
    QList<FormField*> m_fields;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_accept = nullptr;
};
