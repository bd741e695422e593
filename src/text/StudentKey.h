// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// Splitting a student key ("roll-name-class-subject") into its parts, below the store, which splits
// the keys of an older layout's attempt list when it makes their records.

// The key of the parts: "roll-name-class-subject", joined as given.
QString joinStudentKey(const QString& rollNumber, const QString& name, const QString& className,
                       const QString& subject);

// A key split as getStudentDetailsFromKey splits it (see utils.h), as views into the key, without a
// text of its own (the dashboard, the export and the printed report split every key they read). `pieces` counts the
// key's "-" plus one; `classIndex` is the class's position in classList(), -1 when the key holds none of its entries.
struct StudentKeyViews {
    QStringView rollNumber;
    QStringView name;
    QStringView className;
    QStringView subject;
    qsizetype pieces = 1;
    int classIndex = -1;
};
StudentKeyViews studentKeyViews(QStringView key);

// The position of `text` in classList(), or -1 when it is none of its entries.
int classListIndex(QStringView text);

// The classes a student can pick, in order.
const QStringList& classList();
