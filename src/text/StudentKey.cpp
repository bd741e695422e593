// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/StudentKey.h"

#include <QVarLengthArray>

using namespace Qt::StringLiterals;

QString joinStudentKey(const QString& rollNumber, const QString& name, const QString& className, const QString& subject)
{
    // Parts are joined as given, so a name or subject holding "-" adds pieces to the key;
    // studentKeyViews tells them apart by finding the class piece.
    return rollNumber + u'-' + name + u'-' + className + u'-' + subject;
}

const QStringList& classList()
{
    static const QStringList classes{u"5th"_s, u"6th"_s, u"7th"_s, u"8th"_s, u"9th"_s, u"10th"_s, u"11th"_s, u"12th"_s};
    return classes;
}

// Follows classList() order: "5th" to "9th" give 0 to 4, and "10th" to "12th" give 5 plus the
// second digit, so "12th" gives 7.
int classListIndex(QStringView text)
{
    // "5th" … "9th", "10th" … "12th": the entries of classList(), compared without a QString.
    if (text.size() == 3 && text[1] == u't' && text[2] == u'h' && text[0] >= u'5' && text[0] <= u'9')
        return text[0].unicode() - u'5';
    if (text.size() == 4 && text[0] == u'1' && text[2] == u't' && text[3] == u'h' && text[1] >= u'0' && text[1] <= u'2')
        return 5 + (text[1].unicode() - u'0');
    return -1;
}

StudentKeyViews studentKeyViews(QStringView text)
{
    // One pass over the key's "-" positions, without a list of pieces.
    QVarLengthArray<qsizetype, 8> dashes;
    const QChar* const data = text.data();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i)
        if (data[i] == u'-')
            dashes.append(i);
    StudentKeyViews views;
    views.pieces = dashes.size() + 1;
    const auto start = [&](qsizetype piece) { return piece == 0 ? 0 : dashes[piece - 1] + 1; };
    const auto end = [&](qsizetype piece) { return piece < dashes.size() ? dashes[piece] : size; };
    // Pieces from..to-1 rejoined with their "-"; nothing when from >= to.
    const auto joined = [&](qsizetype from, qsizetype to) {
        // The view runs from the first piece's start to the last piece's end, so the dashes
        // between them stay in it.
        return from >= to ? QStringView() : text.sliced(start(from), end(to - 1) - start(from));
    };
    const auto piece = [&](qsizetype i) { return i < views.pieces ? joined(i, i + 1) : QStringView(); };

    views.rollNumber = piece(0);
    // The search starts at piece 2 so that the name has at least one piece, and the first class
    // entry wins: "7-Ann-Lee-9th-Art" gives name "Ann-Lee", class "9th", subject "Art"; a class as
    // the last piece leaves the subject a null view.
    for (qsizetype classAt = 2; classAt < views.pieces; ++classAt) {
        const QStringView candidate = piece(classAt);
        const int index = classListIndex(candidate);
        if (index >= 0) {
            views.name = joined(1, classAt);
            views.className = candidate;
            views.subject = joined(classAt + 1, views.pieces);
            views.classIndex = index;
            return views;
        }
    }
    // With no class entry, pieces 1 and 2 are taken as name and class and the rest as the subject;
    // pieces the key lacks are null views.
    views.name = piece(1);
    views.className = piece(2);
    views.subject = views.pieces > 3 ? joined(3, views.pieces) : QStringView();
    return views;
}
