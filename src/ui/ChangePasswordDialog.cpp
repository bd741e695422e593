// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ChangePasswordDialog.h"

#include "access/AdminAuthority.h"
#include "access/PasswordChange.h"
#include "ui/FormField.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ChangePasswordDialog::ChangePasswordDialog(QWidget* screen) : ScreenDialog(screen, u"Change Password"_s)
{
    setObjectName(u"changePasswordDialog"_s);
    m_current = new FormField(u"Current Password"_s, u"Enter Your Current Password"_s, u"currentPasswordField"_s, this);
    m_new = new FormField(u"New Password"_s, u"Enter Your New Password"_s, u"newPasswordField"_s, this);
    m_confirm = new FormField(u"Confirm Password"_s, u"Confirm Your Password"_s, u"confirmField"_s, this);
    for (FormField* field : {m_current, m_new, m_confirm}) {
        field->setPasswordMode(true);
        content()->addWidget(field);
    }
    // The same check is used again when a stored new password is refused as too short.
    m_new->setCheck(newPasswordProblem);
    m_confirm->setCheck(
        [this](const QString& text) { return text == m_new->text() ? QString() : u"Provide Same Password"_s; });
    setMinimumWidth(400);

    QPushButton* cancel = addButton(u"Cancel"_s, u"cancelButton"_s);
    QPushButton* saveButton = addButton(u"Save"_s, u"saveButton"_s);
    connect(cancel, &QPushButton::clicked, this, [this] { closeByButton(QDialog::Rejected); });
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    connect(m_current, &FormField::returnPressed, this, [this] { m_new->lineEdit()->setFocus(Qt::TabFocusReason); });
    connect(m_new, &FormField::returnPressed, this, [this] { m_confirm->lineEdit()->setFocus(Qt::TabFocusReason); });
    connect(m_confirm, &FormField::returnPressed, this, [this] { save(); });
}

QCoro::Task<PasswordChangeResult> ChangePasswordDialog::change(QString current, QString replacement)
{
    co_return co_await AdminAuthority::current().changePassword(std::move(current), std::move(replacement));
}

QCoro::Task<> ChangePasswordDialog::save()
{
    // One save at a time: the check and the hash take a moment and the password is stored once.
    if (m_saving)
        co_return;
    // An earlier "Incorrect Password" is cleared before a new try.
    m_current->setMessage(QString());
    // Both fields are checked before either result is used, so both messages can show at once.
    const bool longEnough = m_new->validate();
    const bool same = m_confirm->validate();
    if (!longEnough || !same)
        co_return;
    m_saving = true;
    // The dialog may be destroyed while the change is awaited; the QPointer is null then, and
    // nothing of the dialog is touched.
    QPointer<ChangePasswordDialog> self(this);
    const PasswordChangeResult result = co_await change(m_current->text(), m_new->text());
    if (!self)
        co_return;
    // Cleared before the result is handled, so a failed save can be tried again.
    self->m_saving = false;
    switch (result) {
    case PasswordChangeResult::Changed:
        emit self->changed();
        self->closeByButton(QDialog::Accepted);
        break;
    case PasswordChangeResult::TooShort:
        // The stored password was refused for its length, so the message comes from the same check
        // as the field's.
        self->m_new->setMessage(newPasswordProblem(self->m_new->text()));
        break;
    case PasswordChangeResult::WrongCurrent:
    // A missing stored password and a locked one show the same message as a wrong current
    // password.
    case PasswordChangeResult::NoPassword:
    case PasswordChangeResult::Locked:
        self->m_current->setMessage(u"Incorrect Password"_s);
        break;
    case PasswordChangeResult::NotStored:
        self->m_new->setMessage(u"The new password could not be stored"_s);
        break;
    }
}
