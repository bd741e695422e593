// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/PasswordDialog.h"

#include "ui/FormField.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

PasswordDialog::PasswordDialog(QWidget* screen, const Texts& texts) : ScreenDialog(screen, texts.title)
{
    for (const Field& spec : texts.fields) {
        auto* field = new FormField(spec.label, spec.hint, spec.objectName, this);
        field->setPasswordMode(true);
        content()->addWidget(field);
        // Each new field takes over submitting: the previous field's Enter is switched from
        // submitted() to focusing this one, so only the last field submits. With three fields,
        // Enter in the first focuses the second, in the second focuses the third, and in the third
        // emits submitted(); with no fields, only the accept button submits.
        if (!m_fields.isEmpty()) {
            FormField* previous = m_fields.last();
            disconnect(previous, &FormField::returnPressed, this, &PasswordDialog::submitted);
            connect(previous, &FormField::returnPressed, this,
                    [field] { field->lineEdit()->setFocus(Qt::TabFocusReason); });
        }
        connect(field, &FormField::returnPressed, this, &PasswordDialog::submitted);
        m_fields.append(field);
    }
    setMinimumWidth(400);
    m_cancel = addButton(texts.cancelText, texts.cancelName);
    m_accept = addButton(texts.acceptText, texts.acceptName);
    connect(m_cancel, &QPushButton::clicked, this, &PasswordDialog::cancelled);
    connect(m_accept, &QPushButton::clicked, this, &PasswordDialog::submitted);
}
