// SPDX-License-Identifier: GPL-3.0-or-later
// store-seed STORE_FILE PASSWORD: makes a store that is past the first start, for running the
// program by hand (scripts/orca-walk): the administrator password PASSWORD in its protected form,
// and a small question set of the subject "Science", stored as the import stores one. Keys already
// in the file are kept, these three are replaced.
#include "access/PasswordHash.h"
#include "questions/QuestionSetStore.h"
#include "store/PreferenceStore.h"
#include "text/PackedRows.h"

#include <QCoreApplication>
#include <QFuture>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: store-seed STORE_FILE PASSWORD\n");
        return 2;
    }
    QString error;
    auto store = PreferenceStore::open(QCoreApplication::arguments().at(1), &error); // argv is ANSI on Windows
    if (!store) {
        std::fprintf(stderr, "store-seed: %s: %s\n", argv[1], qPrintable(error));
        return 1;
    }
    PreferenceStore::setShared(store.get());

    const QString hashed = PasswordHash::hash(QCoreApplication::arguments().at(2));
    QFuture<bool> admin = store->setText(u"admin"_s, hashed);
    admin.waitForFinished();
    const QuestionRows rows = {
        {u"Which planet is known as the Red Planet?"_s, u"Venus"_s, u"Mars"_s, u"Jupiter"_s, u"Saturn"_s, u"Mars"_s},
        {u"What gas do plants take in from the air?"_s, u"Oxygen"_s, u"Nitrogen"_s, u"Carbon dioxide"_s, u"Helium"_s,
         u"Carbon dioxide"_s},
        {u"How many legs does an insect have?"_s, u"Four"_s, u"Six"_s, u"Eight"_s, u"Ten"_s, u"Six"_s},
    };
    const QuestionSetStore::Written written =
        QCoro::waitFor(QuestionSetStore::store(PackedRows::fromRows(rows), [] { return u"Science"_s; }));
    store->flush();
    if (hashed.isEmpty() || !admin.result() || !written.ok()) {
        std::fprintf(stderr, "store-seed: %s: a write failed: %s\n", argv[1], qPrintable(store->lastError()));
        return 1;
    }
    return 0;
}
