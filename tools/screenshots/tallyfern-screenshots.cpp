// SPDX-License-Identifier: GPL-3.0-or-later
// Makes the pictures of docs/screenshots: every screen and dialog of the program in the light and
// the dark theme, at 1280 × 800 and at 910 × 512 (a 1366 × 768 laptop scaled to 150 %). Drives the
// real window over a store of sample data in a temporary folder; made to run on the offscreen
// platform, where a dialog (a window of its own) is painted over the window where it stands.
//
//   tallyfern-screenshots OUTPUT_FOLDER
#include "attempts/AttemptLog.h"
#include "models/ResultListModel.h"
#include "questions/QuestionSetStore.h"
#include "questions/QuizScore.h"
#include "questions/utils.h"
#include "screens/AdminHome.h"
#include "screens/AdminPage.h"
#include "screens/AdminResult.h"
#include "screens/MyApp.h"
#include "store/PreferenceStore.h"
#include "ui/PrintProgressDialog.h"
#include "ui/ResultListView.h"
#include "ui/ScreenStack.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoro/QCoroTask>
#include <QCursor>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

const QList<QStringList> sampleQuestions = {
    {u"What is 7 x 8?"_s, u"54"_s, u"56"_s, u"58"_s, u"64"_s, u"56"_s},
    {u"Which planet is known as the Red Planet?"_s, u"Venus"_s, u"Jupiter"_s, u"Mars"_s, u"Mercury"_s, u"Mars"_s},
    {u"Which statement about photosynthesis is correct?"_s, u"It happens only at night"_s,
     u"It was first described in 1850"_s,
     u"It depends on energy from the Sun, which drives the whole process from start to end"_s, u"None of the above"_s,
     u"It depends on energy from the Sun, which drives the whole process from start to end"_s},
    {u"What is the boiling point of water at sea level?"_s, u"90 °C"_s, u"100 °C"_s, u"110 °C"_s, u"120 °C"_s,
     u"100 °C"_s},
    {u"Which word completes the proverb: \"A stitch in time saves ...\"?"_s, u"five"_s, u"nine"_s, u"ten"_s, u"many"_s,
     u"nine"_s},
    {u"How many sides has a hexagon?"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s, u"6"_s},
    {u"Which gas do plants take in from the air?"_s, u"Oxygen"_s, u"Nitrogen"_s, u"Carbon dioxide"_s, u"Helium"_s,
     u"Carbon dioxide"_s},
    {u"What is a quarter of 100?"_s, u"20"_s, u"25"_s, u"40"_s, u"50"_s, u"25"_s},
};

// A test taken on the set above: the option chosen per question (0-3, -1 none), or none at all for
// a test started and never submitted; it started `minutes` before it was submitted.
struct Attempt {
    QString rollNumber, nameTyped, className;
    QList<qint8> answers;
    int minutes = 0;
};

// Chosen so that the item analysis marks some questions and not others: the first everybody gets
// right (and so three of its options nobody chose), the fourth almost nobody, the fifth only the
// weaker students (a negative discrimination). Marco Rossi takes the test twice; Priya Nair never
// submits hers.
const QList<Attempt> sampleAttempts = {
    {u"12"_s, u"Asha Verma"_s, u"5th"_s, {1, 2, 2, 1, 0, 1, 2, 1}, 9},
    {u"7"_s, u"Daniel Okafor"_s, u"5th"_s, {1, 2, 0, 0, 2, 1, 2, 3}, 12},
    {u"3"_s, u"Lena Fischer"_s, u"6th"_s, {1, 2, 2, 2, 3, 1, 2, 1}, 7},
    {u"21"_s, u"Marco Rossi"_s, u"6th"_s, {1, 0, 3, 2, 1, 1, 0, 1}, 14},
    {u"15"_s, u"Tom Becker"_s, u"7th"_s, {1, 2, 2, 0, 1, 3, 2, 2}, 10},
    {u"4"_s, u"Yuki Tanaka"_s, u"7th"_s, {1, 2, 2, 2, 0, 1, 2, 1}, 8},
    {u"18"_s, u"Sara Haddad"_s, u"6th"_s, {1, 3, 0, 2, 1, -1, 0, 1}, 13},
    {u"5"_s, u"Noah Smith"_s, u"7th"_s, {1, 1, 1, 3, 1, 0, 1, 0}, 6},
    {u"11"_s, u"Mei Chen"_s, u"5th"_s, {1, 2, 2, 0, 2, 1, 3, 1}, 11},
    {u"8"_s, u"Omar Farouk"_s, u"7th"_s, {1, 2, 2, 3, 3, 2, 2, 1}, 9},
    {u"14"_s, u"Ines Costa"_s, u"6th"_s, {1, 2, 1, 2, 1, 1, 2, 1}, 12},
    {u"21"_s, u"Marco Rossi"_s, u"6th"_s, {1, 2, 3, 0, 1, 1, 2, 1}, 11},
    {u"9"_s, u"Priya Nair"_s, u"5th"_s, {}, 3},
};

bool waitFor(const std::function<bool()>& condition, int milliseconds = 60000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

void settle(int milliseconds = 300)
{
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

QDialog* shownDialog(const QString& objectName)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() == objectName)
            return d;
    return nullptr;
}

template <class T = QWidget> T* child(QWidget* root, const QString& name)
{
    return root->findChild<T*>(name);
}

// A click as the mouse makes it: the button takes the focus, then acts.
void press(QWidget* root, const QString& name)
{
    auto* button = child<QAbstractButton>(root, name);
    if (button->focusPolicy() & Qt::ClickFocus)
        button->setFocus(Qt::MouseFocusReason);
    button->click();
}

class Run {
public:
    Run(QString folder, bool dark, QSize size) : m_folder(std::move(folder)), m_dark(dark), m_size(size) {}

    bool make()
    {
        QTemporaryDir dir;
        QString error;
        std::unique_ptr<PreferenceStore> store = PreferenceStore::open(dir.filePath(u"store.sqlite"_s), &error);
        if (!store) {
            std::fprintf(stderr, "cannot open a store: %s\n", qPrintable(error));
            return false;
        }
        PreferenceStore::setShared(store.get());
        store->setInteger(u"theme"_s, m_dark ? 1 : 0);
        if (!seed()) {
            std::fprintf(stderr, "cannot store the sample data\n");
            PreferenceStore::setShared(nullptr);
            return false;
        }
        const bool done = walk();
        PreferenceStore::setShared(nullptr);
        return done;
    }

private:
    // The question set as an import stores it, then each sample test as the home screen starts it
    // and the quiz submits it, one after the other.
    static bool seed()
    {
        if (!QCoro::waitFor(QuestionSetStore::store(PackedRows::fromRows(sampleQuestions), [] {
                 return u"Science"_s;
             })).ok())
            return false;
        const QList<Questions> questions = questionsFromRows(sampleQuestions);
        for (const Attempt& a : sampleAttempts) {
            AttemptRecord attempt = AttemptLog::begin(toLowerCase(a.rollNumber), toLowerCase(a.nameTyped.trimmed()),
                                                      a.nameTyped, a.className, u"Science"_s);
            // Started some minutes ago, so the results show a duration.
            attempt.startedAt =
                QDateTime::currentDateTimeUtc().addSecs(-60 * a.minutes - 17).toString(Qt::ISODateWithMs);
            if (!QCoro::waitFor(AttemptLog::start(attempt)))
                return false;
            if (a.answers.isEmpty())
                continue;
            // The options' texts, scored as the quiz scores them.
            QStringList chosen;
            for (qsizetype i = 0; i < a.answers.size(); ++i)
                chosen.append(a.answers.at(i) < 0 ? QString() : questions.at(i).optionText(a.answers.at(i)));
            const int score = QuizScore::of(questions, chosen).correct;
            if (!QCoro::waitFor(AttemptLog::submit(attempt, a.answers, score)).record)
                return false;
        }
        return true;
    }

    bool walk()
    {
        MyApp window;
        window.resize(m_size);
        window.show();
        m_window = &window;

        // The first start asks for the administrator password.
        QDialog* create = nullptr;
        if (!step("first-run dialog", [&] { return (create = shownDialog(u"createPasswordDialog"_s)); }))
            return false;
        settle();
        shoot(u"firstrun"_s);
        const bool large = m_size.width() >= 1280;
        if (large) {
            // A password too short: the check message under the field.
            child<QLineEdit>(create, u"passwordField"_s)->setText(u"school"_s);
            child<QLineEdit>(create, u"confirmField"_s)->setText(u"school"_s);
            press(create, u"saveButton"_s);
            settle();
            shoot(u"firstrun-short"_s);
        }
        child<QLineEdit>(create, u"passwordField"_s)->setText(u"school days"_s);
        child<QLineEdit>(create, u"confirmField"_s)->setText(u"school days"_s);
        press(create, u"saveButton"_s);
        if (!step("home screen", [] { return !shownDialog(u"createPasswordDialog"_s); }))
            return false;
        settle();
        shoot(u"home"_s);

        // The admin area: the prompt, then each page.
        press(&window, u"settingsButton"_s);
        QDialog* prompt = nullptr;
        if (!step("password prompt", [&] { return (prompt = shownDialog(u"passwordDialog"_s)); }))
            return false;
        child<QLineEdit>(prompt, u"passwordField"_s)->setText(u"school days"_s);
        settle();
        shoot(u"prompt"_s);
        if (large) {
            // After five wrong passwords in a row: the prompt says how long the check waits (the
            // picture is taken during that wait, which is then skipped), then that the next waits longer.
            PreferenceStore::shared()->setInteger(u"wrongPasswords"_s, 5);
            auto* admin = child<AdminPage>(&window, u"adminPage"_s);
            // The wait stays installed for the page's life, past this block: a plain lambda that
            // hands the work to a coroutine of this Run, which outlives the page.
            admin->setLoginWait([this](std::chrono::seconds) { return shootWaitingOnce(); });
            child<QLineEdit>(prompt, u"passwordField"_s)->setText(u"school"_s);
            press(prompt, u"submitButton"_s);
            if (!step("wrong password", [&] {
                    auto* message = child<QLabel>(prompt, u"passwordFieldMessage"_s);
                    return message && message->text().startsWith(u"Incorrect Password."_s);
                }))
                return false;
            settle();
            shoot(u"prompt-wrong"_s);
            child<QLineEdit>(prompt, u"passwordField"_s)->setText(u"school days"_s);
        }
        press(prompt, u"submitButton"_s);
        if (!step("dashboard", [&] { return child(&window, u"adminHome"_s) && !shownDialog(u"passwordDialog"_s); }))
            return false;
        settle(1500);
        shoot(u"dashboard"_s);
        if (large) {
            // Further down the page: the item analysis of the current question set.
            auto* home = child<AdminHome>(&window, u"adminHome"_s);
            if (!step("item analysis", [&] { return home->isLoaded() && home->itemTable()->rowCount() > 0; }))
                return false;
            auto* scroll = child<QScrollArea>(home, u"dashboardScroll"_s);
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            settle();
            shoot(u"item-analysis"_s);
            scroll->verticalScrollBar()->setValue(0);
        }
        if (large) {
            press(&window, u"changePasswordButton"_s);
            QDialog* change = nullptr;
            if (!step("Change Password", [&] { return (change = shownDialog(u"changePasswordDialog"_s)); }))
                return false;
            child<QLineEdit>(change, u"currentPasswordField"_s)->setText(u"school days"_s);
            child<QLineEdit>(change, u"newPasswordField"_s)->setText(u"chalk"_s);
            child<QLineEdit>(change, u"confirmField"_s)->setText(u"chalk"_s);
            press(change, u"saveButton"_s);
            settle();
            shoot(u"change-password"_s);
            press(change, u"cancelButton"_s);
            settle();
        }
        if (large) {
            press(&window, u"menuButton"_s);
            settle();
            shoot(u"admin-wide"_s);
            press(&window, u"menuButton"_s);
        }

        press(&window, u"questionsDestination"_s);
        if (!step("questions page", [&] {
                QWidget* page = child(&window, u"adminQuestions"_s);
                return page && page->isVisible();
            }))
            return false;
        settle(800);
        shoot(u"questions"_s);
        press(&window, u"importButton"_s);
        QDialog* import = nullptr;
        if (!step("import dialog", [&] { return (import = shownDialog(u"importDialog"_s)); }))
            return false;
        settle();
        shoot(u"import"_s);
        import->done(QDialog::Rejected);
        settle();

        press(&window, u"resultsDestination"_s);
        if (!step("results page", [&] {
                QWidget* page = child(&window, u"adminResults"_s);
                return page && page->isVisible();
            }))
            return false;
        settle(1500);
        shoot(u"results"_s);
        if (large) {
            // The answers of Marco Rossi's second attempt, opened as a click on its entry does.
            auto* results = child<AdminResults>(&window, u"adminResults"_s);
            qsizetype retake = results->shownAttempts().size() - 1;
            while (retake > 0 && results->shownAttempts().at(retake).nameTyped != u"Marco Rossi")
                --retake;
            results->listView()->setCurrentIndex(results->model()->index(int(retake), 0));
            results->reviewAttempt(int(retake));
            QDialog* review = nullptr;
            if (!step("review", [&] { return (review = shownDialog(u"reviewDialog"_s)); }))
                return false;
            settle();
            shoot(u"review"_s);
            press(review, u"closeButton"_s);
            if (!step("review closed", [] { return !shownDialog(u"reviewDialog"_s); }))
                return false;
            // A long report's progress, as Print shows it while a report of 100,000 entries prints.
            auto* progress = new PrintProgressDialog(results, 100000);
            progress->setDone(41216);
            progress->open();
            progress->cancelButton()->setFocus(Qt::TabFocusReason);
            settle();
            shoot(u"print-progress"_s);
            progress->closeByButton();
            settle();
        }
        press(&window, u"logoutButton"_s);
        if (!step("home again", [&] { return window.screens()->screenCount() == 1; }))
            return false;

        // A student's test: the form filled in, the third question answered.
        child<QLineEdit>(&window, u"nameField"_s)->setText(u"Asha Verma"_s);
        child<QLineEdit>(&window, u"rollNumberField"_s)->setText(u"12"_s);
        child<QComboBox>(&window, u"classBox"_s)->setCurrentIndex(4);
        press(&window, u"submitButton"_s);
        if (!step("quiz", [&] {
                QWidget* heading = child(&window, u"questionHeading"_s);
                return heading && heading->isVisible();
            }))
            return false;
        for (int question = 0; question < 2; ++question) {
            press(&window, u"optionB"_s);
            press(&window, u"mainButton"_s);
            settle(100);
        }
        press(&window, u"optionC"_s);
        child<QAbstractButton>(&window, u"optionC"_s)->setFocus(Qt::TabFocusReason);
        settle();
        shoot(u"quiz"_s);
        return true;
    }

    // The check's wait: pictured the first time, skipped every time.
    QCoro::Task<> shootWaitingOnce()
    {
        if (!m_waitingShot) {
            m_waitingShot = true;
            settle();
            shoot(u"prompt-waiting"_s);
        }
        co_return;
    }

    bool step(const char* what, const std::function<bool()>& condition)
    {
        if (waitFor(condition))
            return true;
        std::fprintf(stderr, "%s did not appear (%s, %dx%d)\n", what, m_dark ? "dark" : "light", m_size.width(),
                     m_size.height());
        return false;
    }

    // The window as the user sees it, the dialogs over it included.
    void shoot(const QString& screen)
    {
        // The pointer off every control (offscreen it rests at the screen's corner, over the menu
        // button), and the window active when no dialog covers it, so the focus shows as a user sees it.
        QCursor::setPos(m_window->mapToGlobal(QPoint(m_window->width() / 2, 30)));
        bool covered = false;
        for (QWidget* w : QApplication::topLevelWidgets())
            covered = covered || (w != m_window && w->isVisible() && qobject_cast<QDialog*>(w));
        if (!covered)
            m_window->activateWindow();
        settle(150);
        QImage image = m_window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QPainter painter(&image);
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w != m_window && w->isVisible() && qobject_cast<QDialog*>(w))
                painter.drawPixmap(w->geometry().topLeft() - m_window->geometry().topLeft(), w->grab());
        }
        painter.end();
        const QString name = u"%1-%2%3.png"_s.arg(screen, m_dark ? u"dark"_s : u"light"_s,
                                                  m_size.width() >= 1280 ? QString() : u"-small"_s);
        const QString path = QDir(m_folder).filePath(name);
        if (!image.save(path))
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        else
            std::printf("%s\n", qPrintable(path));
    }

    QString m_folder;
    bool m_dark;
    QSize m_size;
    QWidget* m_window = nullptr;
    bool m_waitingShot = false;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Tallyfern"_s);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tallyfern-screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    const QString folder = QCoreApplication::arguments().at(1); // argv is ANSI on Windows
    QDir().mkpath(folder);
    for (const QSize size : {QSize(1280, 800), QSize(910, 512)}) {
        for (bool dark : {false, true}) {
            if (!Run(folder, dark, size).make())
                return 1;
        }
    }
    return 0;
}
