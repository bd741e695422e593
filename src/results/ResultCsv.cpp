// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/ResultCsv.h"

#include "utils.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace {

QString percentText(double percent)
{
    // One decimal at most, with a point whatever the locale: "60", "66.7".
    QString text = QString::number(percent, 'f', 1);
    if (text.endsWith(u".0"))
        text.chop(2);
    return text;
}

void appendRow(QString& out, std::initializer_list<QString> cells)
{
    bool first = true;
    for (const QString& text : cells) {
        if (!first)
            out += u',';
        first = false;
        out += ResultCsv::cell(text);
    }
    out += u"\r\n";
}

} // namespace

QString ResultCsv::defaultFileName(QDate date)
{
    return u"tallyfern-results-"_s + date.toString(u"yyyy-MM-dd"_s) + u".csv"_s;
}

QString ResultCsv::cell(const QString& text)
{
    bool guard = false;
    if (!text.isEmpty()) {
        const QChar first = text.front();
        guard = first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' || first == u'\r';
    }
    bool quote = false;
    for (const QChar c : text) {
        if (c == u',' || c == u'"' || c == u'\r' || c == u'\n') {
            quote = true;
            break;
        }
    }
    if (!guard && !quote)
        return text;
    QString value = guard ? u'\'' + text : text;
    if (!quote)
        return value;
    value.replace(u"\""_s, u"\"\""_s);
    return u'"' + value + u'"';
}

QByteArray ResultCsv::encode(const QList<AttemptValue>& attempts)
{
    QString text;
    text.reserve(64 + attempts.size() * 64);
    appendRow(text, {u"Roll number"_s, u"Name"_s, u"Class"_s, u"Subject"_s, u"Score"_s, u"Out of"_s, u"Percent"_s,
                     u"Status"_s});
    for (const AttemptValue& attempt : attempts) {
        const StudentKeyParts parts = studentKeyParts(attempt.key);
        // The name as the results page shows it.
        const QString name = parts.name.toUpper();
        if (const std::optional<Score> score = parseScore(attempt.value)) {
            appendRow(text, {parts.rollNumber, name, parts.className, parts.subject, QString::number(score->correct),
                             QString::number(score->outOf), percentText(score->percent()), u"Submitted"_s});
        } else {
            appendRow(text, {parts.rollNumber, name, parts.className, parts.subject, QString(), QString(), QString(),
                             attempt.value});
        }
    }
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

bool ResultCsv::writeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QString shown = QDir::toNativeSeparators(path);
    if (QFileInfo(path).isDir())
        return fail(u"%1 is a folder"_s.arg(shown));
    // QSaveFile writes a temporary file in the same folder and renames it on commit().
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return fail(u"%1 cannot be written: %2"_s.arg(shown, file.errorString()));
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(u"%1 cannot be written: %2"_s.arg(shown, why));
    }
    if (!file.commit())
        return fail(u"%1 cannot be written: %2"_s.arg(shown, file.errorString()));
    return true;
}
