// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up: from the start of the process to the first paint of the home screen (store opened,
// theme read), offscreen, beside a bare Qt Widgets window with a form of similar size. Both are
// this executable started again as a child in the given role; each child reports its first paint
// and ends. Runs alternate between the two, and the medians are compared.
#include "screens/HomePage.h"
#include "screens/MyApp.h"
#include "store/PreferenceStore.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

constexpr int runs = 11;

// Ends the process right after the first paint of `watched`.
class FirstPaint final : public QObject {
public:
    explicit FirstPaint(QWidget* watched) : QObject(watched) { watched->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            watched->removeEventFilter(this);
            QTimer::singleShot(0, qApp, [] {
                std::fputs("painted\n", stdout);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    bool m_seen = false;
};

int runTallyfern(int argc, char* argv[], const QString& storePath)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Tallyfern"_s);
    QString error;
    std::unique_ptr<PreferenceStore> store = PreferenceStore::open(storePath, &error);
    if (!store) {
        std::fprintf(stderr, "cannot open the store: %s\n", qPrintable(error));
        return 1;
    }
    PreferenceStore::setShared(store.get());
    int status = 0;
    {
        MyApp window;
        new FirstPaint(window.homePage());
        window.show();
        status = QApplication::exec();
    }
    PreferenceStore::setShared(nullptr);
    return status;
}

int runBare(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(u"Bare form"_s);
    auto* central = new QWidget;
    auto* column = new QVBoxLayout(central);
    auto* title = new QLabel(u"Welcome To \nTallyfern 3.0"_s);
    QFont big = title->font();
    big.setPixelSize(57);
    title->setFont(big);
    column->addWidget(title);
    auto* form = new QFormLayout;
    form->addRow(u"Full Name"_s, new QLineEdit);
    form->addRow(u"Rollnumber"_s, new QLineEdit);
    auto* classes = new QComboBox;
    classes->addItems({u"5th"_s, u"6th"_s, u"7th"_s, u"8th"_s, u"9th"_s, u"10th"_s, u"11th"_s, u"12th"_s});
    form->addRow(classes);
    column->addLayout(form);
    column->addWidget(new QPushButton(u"Submit"_s));
    column->addWidget(new QPushButton(u"Reset"_s));
    window.setCentralWidget(central);
    window.resize(1280, 800);
    new FirstPaint(central);
    window.show();
    return QApplication::exec();
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// Wall time from starting the child to its end (it ends right after its first paint), in ms.
double timeChild(const QString& role, const QString& storePath)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    child.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationFilePath(), {u"--child"_s, role, storePath});
    if (!child.waitForFinished(60000) || child.exitCode() != 0 || !child.readAllStandardOutput().contains("painted")) {
        std::fprintf(stderr, "child %s failed\n", qPrintable(role));
        return -1;
    }
    return clock.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
        if (std::strcmp(argv[2], "tallyfern") == 0 && argc >= 4)
            return runTallyfern(argc, argv, QString::fromLocal8Bit(argv[3]));
        return runBare(argc, argv);
    }

    QCoreApplication app(argc, argv);
    // A store as after the first run: a password and a theme choice.
    QTemporaryDir dir;
    const QString storePath = dir.filePath(u"preferences.sqlite"_s);
    {
        QString error;
        auto store = PreferenceStore::open(storePath, &error);
        if (!store) {
            std::fprintf(stderr, "cannot make the store: %s\n", qPrintable(error));
            return 1;
        }
        store->setText(u"admin"_s, u"$argon2id$v=19$m=65536,t=2,p=1$c2FsdHNhbHRzYWx0$aGFzaGhhc2hoYXNo"_s);
        store->setInteger(u"theme"_s, 0);
        store->flush();
    }

    // One warm-up of each, so the first measured run does not pay for cold caches.
    timeChild(u"bare"_s, storePath);
    timeChild(u"tallyfern"_s, storePath);
    QList<double> bare, ours;
    for (int i = 0; i < runs; ++i) {
        const double b = timeChild(u"bare"_s, storePath);
        const double t = timeChild(u"tallyfern"_s, storePath);
        if (b < 0 || t < 0)
            return 1;
        bare << b;
        ours << t;
    }
    const double mb = median(bare), mt = median(ours);
    std::printf("startup to first paint, offscreen, median of %d runs\n", runs);
    std::printf("  bare Qt Widgets form : %8.1f ms\n", mb);
    std::printf("  Tallyfern home screen: %8.1f ms\n", mt);
    std::printf("  ratio                : %8.2f (target <= 1.50)\n", mt / mb);
    return 0;
}
