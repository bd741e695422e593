// SPDX-License-Identifier: GPL-3.0-or-later
// The quiz screen at scale: the time to open a quiz (load, convert, first draw) and the time of one
// "Save & Next" step (record, redraw, repaint the window), for 10 and for 2,000 questions. A step
// must cost the same whatever the number of questions (beyond the handful that leave the number grid
// partly empty, where a step paints fewer buttons).
//
//   bench_quiz                 the figures (run with QT_QPA_PLATFORM=offscreen)
//   bench_quiz --shots DIR     screenshots of a 5- and a 200-question quiz, light and dark, in DIR

#include "BenchUtil.h"

#include "screens/QuizPage.h"
#include "store/PreferenceStore.h"
#include "text/JsonRows.h"
#include "ui/ScreenStack.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QuestionRows makeRows(int count, bool longTexts)
{
    static const QStringList subjects{u"the water cycle"_s, u"photosynthesis"_s, u"the solar system"_s, u"fractions"_s,
                                      u"the French Revolution"_s};
    QuestionRows rows;
    rows.reserve(count);
    for (int i = 1; i <= count; ++i) {
        const QString topic = subjects.at(i % subjects.size());
        QString ques = u"Which statement about %1 is correct?"_s.arg(topic);
        if (longTexts && i % 3 == 1)
            ques += u" Read every option carefully before you choose: only one of them is entirely right, "
                    "and the others each contain a small mistake."_s;
        rows.append({ques, u"It happens only at night"_s, u"It was first described in 1850"_s,
                     u"It depends on energy from the Sun, which drives the whole process from start to end"_s,
                     u"None of the above"_s,
                     u"It depends on energy from the Sun, which drives the whole process from start to end"_s});
    }
    return rows;
}

class Quiz {
public:
    explicit Quiz(int questions, bool longTexts = false)
    {
        QString error;
        m_store = PreferenceStore::open(m_dir.filePath(u"preferences.sqlite"_s), &error);
        if (!m_store)
            qFatal("cannot open the store: %s", qPrintable(error));
        PreferenceStore::setShared(m_store.get());
        m_store->setText(u"ques"_s, QString::fromUtf8(JsonRows::encodeRowsUtf8(
                                        PackedRows::fromRows(makeRows(questions, longTexts)))));
        m_store->flush();
        window.setWindowTitle(u"Tallyfern 3.0"_s);
        stack = new ScreenStack(&window);
        window.setCentralWidget(stack);
        stack->push(new QLabel(u"home"_s));
    }
    ~Quiz()
    {
        window.close();
        PreferenceStore::setShared(nullptr);
    }

    // Pushes the quiz and waits until the first question is drawn.
    QuizPage* open()
    {
        page = new QuizPage(u"1-bench-5th-science"_s);
        stack->push(page);
        auto* heading = page->findChild<QLabel*>(u"questionHeading"_s);
        while (!heading->isVisible())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        window.repaint();
        return page;
    }

    QMainWindow window;
    ScreenStack* stack = nullptr;
    QuizPage* page = nullptr;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<PreferenceStore> m_store;
};

// The median time from pushing the screen to the first question drawn (the store is open and
// holds the questions already, as in the program).
double openMs(int questions)
{
    std::vector<double> times;
    for (int run = 0; run < 7; ++run) {
        Quiz quiz(questions);
        quiz.window.resize(1280, 800);
        quiz.window.show();
        QCoreApplication::processEvents();
        times.push_back(bench::millisecondsOf([&] { quiz.open(); }));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The median time of one Save & Next (choose an option, record, redraw, repaint) over `steps` steps.
double stepMs(int questions, int steps)
{
    Quiz quiz(questions);
    quiz.window.resize(1280, 800);
    quiz.window.show();
    QuizPage* page = quiz.open();
    auto* main = page->findChild<QPushButton*>(u"mainButton"_s);
    auto* option = page->findChild<QRadioButton*>(u"optionC"_s);
    std::vector<double> times;
    for (int i = 0; i < steps && page->currentIndex() < questions - 1; ++i) {
        times.push_back(bench::millisecondsOf([&] {
            option->click();
            main->click();
            // Lay out and paint what changed, as the event loop does before the next frame.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }));
    }
    std::sort(times.begin(), times.end());
    if (!page->findChild<QLabel*>(u"questionHeading"_s)->text().startsWith(u"Q %1."_s.arg(questions)))
        qFatal("the steps did not reach the last question");
    return times[times.size() / 2];
}

void reportSteps(const char* what, double ours, const char* peerName, double peer)
{
    std::printf("%-44s %10.1f us   %-22s %10.1f us   ratio %.2f\n", what, ours * 1000, peerName, peer * 1000,
                ours / peer);
    std::fflush(stdout);
}

int shots(const QString& dir)
{
    QDir().mkpath(dir);
    const struct {
        int questions;
        bool dark;
        const char* name;
    } cases[] = {{5, false, "quiz-5-light"},
                 {5, true, "quiz-5-dark"},
                 {200, false, "quiz-200-light"},
                 {200, true, "quiz-200-dark"}};
    for (const auto& c : cases) {
        Theme::apply(c.dark);
        Quiz quiz(c.questions, true);
        quiz.window.resize(1280, 800);
        quiz.window.show();
        quiz.window.activateWindow();
        QuizPage* page = quiz.open();
        // A student part-way through: some answers recorded, the current one chosen.
        const int stepsAhead = c.questions == 5 ? 2 : 36;
        for (int i = 0; i < stepsAhead; ++i) {
            page->findChild<QRadioButton*>(i % 2 ? u"optionA"_s : u"optionC"_s)->click();
            page->findChild<QPushButton*>(u"mainButton"_s)->click();
        }
        page->findChild<QRadioButton*>(u"optionC"_s)->click();
        page->findChild<QRadioButton*>(u"optionC"_s)->setFocus(Qt::TabFocusReason);
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 600)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const QString file = dir + u'/' + QString::fromLatin1(c.name) + u".png"_s;
        quiz.window.grab().save(file);
        std::printf("%s\n", qPrintable(file));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() >= 3 && args.at(1) == u"--shots")
        return shots(args.at(2));

    Theme::apply(false);
    const double open10 = openMs(10);
    const double open2000 = openMs(2000);
    const double step10 = stepMs(10, 9);
    const double step200 = stepMs(200, 199);
    const double step2000 = stepMs(2000, 1999);
    bench::report("open a 2,000-question quiz", open2000, "open a 10-question quiz", open10);
    bench::report("one Save & Next step, 2,000 questions", step2000, "open a 10-question quiz", open10);
    reportSteps("one Save & Next step, 2,000 questions", step2000, "one step, 10 questions", step10);
    // Ten numbers fill a fraction of the grid; from about sixty on, the grid paints the same
    // number of visible buttons, so 200 against 2,000 shows whether a step grows with the quiz.
    reportSteps("one Save & Next step, 2,000 questions", step2000, "one step, 200 questions", step200);
    return 0;
}
