// SPDX-License-Identifier: GPL-3.0-or-later
// The results browser at scale: 100,000 stored attempts beside 1,000.
//
// For each size the attempts are stored through PreferenceStore (one value per key plus the
// attempt list), then the results page is opened offscreen. Reported: the time from making the
// page until the entries on screen are drawn with their values, the time of a search over every
// key (the first one also lower-cases the keys once; later ones reuse that), and how many entries
// read their value while the list is scrolled through 20 screens — it must stay near the number
// of entries shown, not the number of attempts.

#include "AdminResult.h"
#include "BenchUtil.h"
#include "access/shared_pref_work.h"
#include "models/ResultListModel.h"
#include "store/PreferenceStore.h"
#include "ui/ResultDelegate.h"
#include "ui/ResultListView.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

struct Figures {
    double firstDrawMs = 0;
    double firstSearchMs = 0;
    double laterSearchMs = 0;
    qint64 readsOnOpen = 0;
    qint64 readsAfterScroll = 0;
    int perScreen = 0;
    qsizetype matches = 0;
};

QString keyOf(int i)
{
    static const QStringList classes = {u"5th"_s, u"6th"_s,  u"7th"_s,  u"8th"_s,
                                        u"9th"_s, u"10th"_s, u"11th"_s, u"12th"_s};
    return u"%1-student number %2-%3-Science"_s.arg(1000 + i).arg(i).arg(classes.at(i % classes.size()));
}

bool visibleValuesLoaded(AdminResults* page)
{
    ResultListView* view = page->listView();
    ResultListModel* model = page->model();
    const QModelIndex first = view->indexAt(QPoint(1, 1));
    if (!first.isValid())
        return model->rowCount() == 0;
    for (int row = first.row(); row < model->rowCount(); ++row) {
        if (view->visualRect(model->index(row)).top() > view->viewport()->height())
            break;
        const auto state = model->markState(row);
        if (state != ResultListModel::MarkState::Loaded && state != ResultListModel::MarkState::Failed)
            return false;
    }
    return true;
}

void settle(AdminResults* page)
{
    QElapsedTimer guard;
    guard.start();
    while (!(page->isLoaded() && visibleValuesLoaded(page)) && guard.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

Figures measure(int attempts)
{
    const QString base = QDir(u"/dev/shm"_s).exists() ? u"/dev/shm"_s : QDir::tempPath();
    QTemporaryDir dir(base + u"/tallyfern-bench-XXXXXX"_s);
    QString error;
    std::unique_ptr<PreferenceStore> store = PreferenceStore::open(dir.filePath(u"preferences.sqlite"_s), &error);
    if (!store) {
        std::fprintf(stderr, "cannot open the store: %s\n", qPrintable(error));
        std::exit(1);
    }
    PreferenceStore::setShared(store.get());
    QStringList keys;
    keys.reserve(attempts);
    for (int i = 0; i < attempts; ++i) {
        keys.append(keyOf(i));
        store->setText(keys.last(), i % 7 == 0 ? u"Not Submited"_s : u"%1 / 20"_s.arg(i % 21));
    }
    store->setList(PrefKey::studentList, keys);
    store->flush();

    Figures f;
    // Opening: repeated with a fresh page each time; the median counts.
    f.firstDrawMs = bench::medianMs(5, [] {
        AdminResults page;
        page.resize(1280, 800);
        page.show();
        settle(&page);
        page.listView()->viewport()->repaint();
    });

    AdminResults page;
    page.resize(1280, 800);
    page.show();
    settle(&page);
    page.listView()->viewport()->repaint();
    f.readsOnOpen = page.model()->readCount();
    f.perScreen = page.listView()->viewport()->height() / ResultDelegate::rowHeight() + 1;

    // A search that every key has to be looked at for, matching about one key in ten.
    page.searchEdit()->setText(u"7-STUDENT"_s);
    f.firstSearchMs = bench::millisecondsOf([&] {
        page.search();
        page.listView()->viewport()->repaint();
    });
    f.matches = page.shownList().size();
    f.laterSearchMs = bench::medianMs(5, [&] {
        page.search();
        page.listView()->viewport()->repaint();
    });
    page.clearSearch();
    settle(&page);

    const qint64 before = page.model()->readCount();
    QScrollBar* bar = page.listView()->verticalScrollBar();
    for (int screen = 0; screen < 20; ++screen) {
        bar->setValue(bar->value() + page.listView()->viewport()->height());
        settle(&page);
    }
    bar->setValue(bar->maximum());
    settle(&page);
    f.readsAfterScroll = page.model()->readCount() - before;

    PreferenceStore::setShared(nullptr);
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Theme::apply(false);

    const Figures small = measure(1000);
    const Figures large = measure(100000);

    std::printf("results browser, 100,000 attempts beside 1,000 (ratio = large / small; attempts ratio 100)\n");
    bench::report("open until first entries drawn", large.firstDrawMs, "1,000 attempts", small.firstDrawMs);
    bench::report("first search over all keys", large.firstSearchMs, "1,000 attempts", small.firstSearchMs);
    bench::report("later search over all keys", large.laterSearchMs, "1,000 attempts", small.laterSearchMs);
    std::printf("matches of the search: %lld of 100,000, %lld of 1,000\n", qlonglong(large.matches),
                qlonglong(small.matches));
    std::printf("values read on opening: %lld (100,000), %lld (1,000); about %d entries fit on screen\n",
                qlonglong(large.readsOnOpen), qlonglong(small.readsOnOpen), large.perScreen);
    std::printf("values read while scrolling 20 screens and to the end: %lld of 100,000 entries%s\n",
                qlonglong(large.readsAfterScroll),
                large.readsAfterScroll < 100000 / 10 ? "  (only entries drawn on the way: ok)"
                                                     : "  (too many: not lazy)");
    return large.readsAfterScroll < 100000 / 10 ? 0 : 1;
}
