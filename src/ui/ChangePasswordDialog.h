// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "access/PasswordChange.h"
#include "ui/ScreenDialog.h"

#include <QCoro/QCoroTask>

class FormField;

// "Change Password": the current password, the new one and its confirmation, in the look and with
// the checks of the first-run dialog (at least 8 characters under the new password, "Provide Same
// Password" under the confirmation when it differs from the new one). Save checks the current password against the
// stored one
// ("Incorrect Password" under it when wrong) and stores the new one; the dialog then closes
// (Accepted) and emits changed(). Cancel closes it and changes nothing. Enter moves to the next
// field; Enter in the last one does what Save does.
class ChangePasswordDialog final : public ScreenDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChangePasswordDialog)

public:
    explicit ChangePasswordDialog(QWidget* screen);

    FormField* currentField() const { return m_current; }
    FormField* newField() const { return m_new; }
    FormField* confirmField() const { return m_confirm; }

    QCoro::Task<> save();
    // The store's admin password, or on a lab machine the teacher's password on the server.
    static QCoro::Task<PasswordChangeResult> change(QString current, QString replacement);

signals:
    void changed();

private:
    FormField* m_current = nullptr;
    FormField* m_new = nullptr;
    FormField* m_confirm = nullptr;
    bool m_saving = false;
};
