// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/FormField.h"

#include "ui/FieldEdit.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

FormField::FormField(const QString& label, const QString& hint, const QString& name, QWidget* parent) : QWidget(parent)
{
    // The three names all derive from `name`: "email" gives "emailRow", "email" and
    // "emailMessage".
    setObjectName(name + u"Row"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    m_label = new QLabel(label, this);
    m_label->setFont(Theme::font(TextStyle::LabelLarge));
    m_edit = new FieldEdit(this);
    m_edit->setObjectName(name);
    m_edit->setPlaceholderText(hint);
    // The buddy link lets the label's mnemonic move the focus to the edit.
    m_label->setBuddy(m_edit);
    // With no label text, nothing else names the edit, so the hint stands in as its accessible
    // name.
    if (label.isEmpty()) {
        m_label->hide();
        m_edit->setAccessibleName(hint);
    }
    // Kept so setMessage can rebuild the description from the hint on every call.
    m_hint = hint;
    m_edit->setAccessibleDescription(hint);
    m_message = new QLabel(this);
    m_message->setObjectName(name + u"Message"_s);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setProperty("role", u"fieldMessage"_s);
    m_message->setFont(Theme::font(TextStyle::BodySmall));
    m_message->setWordWrap(true);
    m_message->hide();

    layout->addWidget(m_label);
    layout->addWidget(m_edit);
    layout->addWidget(m_message);

    connect(m_edit, &QLineEdit::returnPressed, this, &FormField::returnPressed);
}

void FormField::setPasswordMode(bool on)
{
    m_edit->setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal);
    // The hints ask an input method not to show, store or predict what is typed; turning the mode
    // off resets them all to none.
    m_edit->setInputMethodHints(on ? Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText : Qt::ImhNone);
}

bool FormField::validate()
{
    // With no check the result is empty, so the field passes and any earlier message is cleared.
    const QString result = m_check ? m_check(m_edit->text()) : QString();
    setMessage(result);
    return result.isEmpty();
}

void FormField::setMessage(const QString& message)
{
    // A message "Required" with hint "Your email" gives the description "Required. Your email"; an
    // empty message restores the plain hint.
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    // The "invalid" property feeds the style sheet; a property change alone does not restyle, so
    // unpolish then polish makes the style apply its rules again.
    m_edit->setProperty("invalid", !message.isEmpty());
    m_edit->style()->unpolish(m_edit);
    m_edit->style()->polish(m_edit);
    // The message, then the hint, is what a screen reader says after the field's name.
    m_edit->setAccessibleDescription(message.isEmpty() ? m_hint : message + u". "_s + m_hint);
}

QString FormField::message() const
{
    return m_message->text();
}

QString FormField::text() const
{
    return m_edit->text();
}

void FormField::setText(const QString& text)
{
    m_edit->setText(text);
}

void FormField::clear()
{
    m_edit->clear();
}
