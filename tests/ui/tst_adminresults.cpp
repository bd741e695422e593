// SPDX-License-Identifier: GPL-3.0-or-later
// The results browser: loading, search, clear, the lazily read entries and their layout.

#include "AdminSessionFixture.h"
#include "StoreFixture.h"
#include "Wait.h"
#include "access/PasswordHash.h"
#include "access/shared_pref_work.h"
#include "attempts/AttemptLog.h"
#include "models/ResultListModel.h"
#include "questions/utils.h"
#include "screens/AdminResult.h"
#include "ui/ResultDelegate.h"
#include "ui/ResultListView.h"
#include "ui/ScreenDialog.h"
#include "ui/SearchField.h"
#include "ui/Theme.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <QTextDocument>
#include <QTimeZone>
#include <QToolButton>
#include <QToolTip>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Each key is roll-name-class-subject joined by hyphens. Some rows test edge cases: dora's roll
// number itself contains "5th", emile and zoe carry accented letters for case-insensitive search,
// zoe ends in an empty subject, and hyphenated splits into five pieces.
const QString anneMarie = u"12a-anne marie-7th-Science"_s;
const QString bob = u"5-bob-5th-Maths"_s;
const QString dora = u"a5th-dora-6th-Art"_s;
const QString emile = u"3-émile-10th-Français"_s;
const QString zoe = u"4-zoë ann-12th-"_s;
const QString hyphenated = u"9-anne-8th-Biology-Advanced"_s;
// A key that is listed in the store like the others; the search rows for "SCIENCE" and "-" expect
// it among the matches.
const QString unfinished = u"6-eve-9th-Science"_s;

} // namespace

// Qt Test runs the private slots in the order they are declared here, not the order of their
// definitions below, with init before and cleanup after each one.
class TestAdminResults : public QObject {
    Q_OBJECT

private slots:
    // Runs once before every test: cheap password hashing for the session fixture, Qt's test
    // locations for standard paths, the theme applied, and one administrator session kept for the
    // whole run.
    void initTestCase();
    // Gives each test a store of its own, so lists and values written by one test never reach the
    // next.
    void init();
    // The page goes first, because it reads from the store; only then is the store fixture
    // destroyed.
    void cleanup();

    void model_passesItemModelTester();
    void withoutASession_listsNothing();
    void noAttempts_showsHeadingAndNothingBelow();
    void narrowPage_showsTheWholeSearchHint_data();
    void narrowPage_showsTheWholeSearchHint();
    void attempts_listedInOrderWithValuesAndDetails();
    void longList_isListedWholeInOrderAfterItsFirstPiece();
    void searchBeforeTheListIsRead_runsOnceItIs();
    void pageClosedWhileReading_leavesTheStoreServing();
    void search_findsTheDate();
    void search_listsMatchingKeysInOrder_data();
    void search_listsMatchingKeysInOrder();
    void typingAlone_changesNothing();
    void search_scrollsBackToFirstEntry_data();
    void search_scrollsBackToFirstEntry();
    void clear_restoresFullListWithoutReadingListAgain();
    void entries_openTheirReview();
    void oddKeysAndValues_keepTheLayout();
    void details_showTheStudentsTextsIsolated();
    void tooltip_showsTheDetailsAsText();
    void fitMark_keepsTextInsideResultArea_data();
    void fitMark_keepsTextInsideResultArea();
    void unreadableAttemptList_isNamedWithWhereItIsKept();

private:
    // Writes each value under its key, then the attempt list under studentList, then has the
    // fixture record the listed attempts. A failing QVERIFY here returns only from this helper,
    // not from the calling test.
    void store(const QStringList& attempts, const QList<std::pair<QString, QString>>& values);
    // Returns nullptr when the window is not exposed or the reading never finishes, so every
    // caller checks the result with QVERIFY before using it.
    AdminResults* openPage();
    // Until the view has laid out its first entry (or the list is empty).
    static bool waitForFirstEntry(AdminResults* page);

    // Created once in initTestCase; withoutASession_listsNothing closes it and puts a new one in
    // its place for the tests after it.
    std::unique_ptr<AdminSessionFixture> m_session; // the results are the administrator's
    std::unique_ptr<StoreFixture> m_store;
    // Owned by the test so that cleanup and a second openPage destroy the previous page.
    std::unique_ptr<AdminResults> m_page;
};

void TestAdminResults::initTestCase()
{
    // Keeps the session fixture's password hashing fast.
    PasswordHash::useLowestCostsForTests();
    QStandardPaths::setTestModeEnabled(true);
    Theme::apply(false);
    m_session = std::make_unique<AdminSessionFixture>();
}

void TestAdminResults::init()
{
    m_store = std::make_unique<StoreFixture>();
}

void TestAdminResults::cleanup()
{
    m_page.reset();
    PreferenceStore::setShared(m_store->store());
    m_store.reset();
}

void TestAdminResults::store(const QStringList& attempts, const QList<std::pair<QString, QString>>& values)
{
    for (const auto& [key, value] : values)
        QVERIFY(StoreFixture::flag(m_store->store()->setText(key, value)));
    QVERIFY(StoreFixture::flag(m_store->store()->setList(PrefKey::studentList, attempts)));
    m_store->recordListedAttempts();
}

AdminResults* TestAdminResults::openPage()
{
    m_page = std::make_unique<AdminResults>();
    // A 1000 by 700 page leaves room for the title, the search field and several rows.
    m_page->resize(1000, 700);
    m_page->show();
    if (!QTest::qWaitForWindowExposed(m_page.get()))
        return nullptr;
    AdminResults* page = m_page.get();
    // Showing the page starts an asynchronous read, so this polls until the page reports it has
    // loaded.
    if (!TestWait::until([page] { return page->isLoaded(); }))
        return nullptr;
    return page;
}

bool TestAdminResults::waitForFirstEntry(AdminResults* page)
{
    // A valid index at (1, 1) means the first row is laid out at the viewport's top left; an empty
    // model also ends the wait, since no row will ever appear there.
    return TestWait::until(
        [page] { return page->listView()->indexAt(QPoint(1, 1)).isValid() || page->model()->rowCount() == 0; });
}

// Checks the model without a page. The tester inspects each change the model signals and reports
// inconsistencies as Qt Test failures.
void TestAdminResults::model_passesItemModelTester()
{
    ResultListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    AttemptRecord scored = AttemptLog::begin(u"12-b"_s, u"anne-marie"_s, u"Anne-Marie"_s, u"7th"_s, u"Sci-Fi"_s);
    // The stored time is UTC with milliseconds; TimeRole shows it in local time to the minute, so
    // seconds and milliseconds are dropped.
    scored.submittedAt = u"2026-03-02T09:15:27.431Z"_s;
    scored.score = 7;
    scored.questionCount = 10;
    const AttemptRecord started = AttemptLog::begin(u"5"_s, u"bob"_s, u"Bob"_s, u"5th"_s, u"Maths"_s);
    model.setAttempts({scored});
    // extendTo gets the whole list, whose first entry is already shown, so the model ends with 2
    // rows, not 3.
    model.extendTo({scored, started}); // the rest of a list after its first piece
    QCOMPARE(model.rowCount(), 2);
    // A scored record shows "score / questionCount": 7 and 10 give "7 / 10".
    QCOMPARE(model.data(model.index(0), ResultListModel::MarkTextRole).toString(), u"7 / 10"_s);
    QCOMPARE(model.data(model.index(1), ResultListModel::MarkTextRole).toString(), u"Not Submited"_s);
    QCOMPARE(model.markState(0), ResultListModel::MarkState::Loaded);
    // The details text from the record's fields: hyphens in them are not mistaken for separators.
    QCOMPARE(model.data(model.index(0), ResultListModel::DetailsRole).toString(),
             u"Name: ANNE-MARIE\nRollnumber: 12-b\nClass: 7th\nSubject: Sci-Fi\n"_s);
    // The key joins the roll number, the second argument to begin, the class and the subject with
    // hyphens. In the details text above, the name appears in capitals.
    QCOMPARE(model.data(model.index(0), ResultListModel::KeyRole).toString(), u"12-b-anne-marie-7th-Sci-Fi"_s);
    QCOMPARE(model.data(model.index(0), ResultListModel::IdRole).toString(), scored.id);
    // The expected text uses the same UTC-to-local conversion and format, so the check holds in
    // any time zone.
    const QString local =
        QDateTime(QDate(2026, 3, 2), QTime(9, 15, 27), Qt::UTC).toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s);
    QCOMPARE(model.data(model.index(0), ResultListModel::TimeRole).toString(), u"Submitted "_s + local);
    QVERIFY(model.data(model.index(1), ResultListModel::TimeRole).toString().startsWith(u"Started "_s));
    QVERIFY(!(model.flags(model.index(0)) & Qt::ItemIsEditable));
    // Replacing the attempts with an empty list leaves no rows.
    model.setAttempts({});
    QCOMPARE(model.rowCount(), 0);
}

void TestAdminResults::noAttempts_showsHeadingAndNothingBelow()
{
    // A fresh store holds no attempt list, so the page loads with nothing to show.
    AdminResults* page = openPage();
    QVERIFY(page);
    QCOMPARE(page->model()->rowCount(), 0);
    QVERIFY(page->fullList().isEmpty());

    auto* title = page->findChild<QLabel*>(u"pageTitle"_s);
    QVERIFY(title);
    QCOMPARE(title->text(), u"Results"_s);
    QCOMPARE(title->font().pixelSize(), Theme::font(TextStyle::DisplayLarge).pixelSize());
    SearchField* search = page->searchField();
    QCOMPARE(search->label()->text(), u"Search Student"_s);
    QCOMPARE(search->label()->buddy(), page->searchEdit());
    QCOMPARE(page->searchEdit()->placeholderText(), u"Enter Student Name"_s);
    QCOMPARE(search->clearButton()->accessibleName(), u"Clear search"_s);
    QVERIFY(!search->clearButton()->icon().isNull());
    // Two thirds title, one third search field.
    const double share = double(search->width()) / double(title->width() + search->width());
    QVERIFY2(share > 0.28 && share < 0.38, qPrintable(QString::number(share)));
    QVERIFY(search->geometry().left() > title->geometry().left());
    // The note about an unreadable list stays hidden when there is simply no list.
    QVERIFY(!page->findChild<QLabel*>(u"unreadableAttemptsNote"_s)->isVisible());
}

void TestAdminResults::narrowPage_showsTheWholeSearchHint_data()
{
    QTest::addColumn<int>("width");

    // The width given to the page itself; each row's name describes the case it stands for.
    QTest::newRow("a 640 px window, side bar included") << 560;
    QTest::newRow("the page 640 px wide") << 640;
    QTest::newRow("wide") << 1000;
}

// However narrow the page, the field's hint is shown whole and the title is not pushed off it.
void TestAdminResults::narrowPage_showsTheWholeSearchHint()
{
    QFETCH(int, width);
    m_page = std::make_unique<AdminResults>();
    m_page->resize(width, 600);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    QLineEdit* edit = m_page->searchEdit();
    // The placeholder's width is measured in the edit's own font, as it would be drawn.
    const int hint = edit->fontMetrics().horizontalAdvance(edit->placeholderText());
    // QLineEdit keeps 2 px on each side of its text.
    QVERIFY2(edit->contentsRect().width() - 4 >= hint,
             qPrintable(u"edit %1, hint %2"_s.arg(edit->contentsRect().width()).arg(hint)));
    auto* title = m_page->findChild<QLabel*>(u"pageTitle"_s);
    // The title ends before the search field starts, and the field ends inside the page.
    QVERIFY(title->geometry().right() < m_page->searchField()->geometry().left());
    QVERIFY(m_page->searchField()->geometry().right() < width);
    QVERIFY(title->width() >= title->fontMetrics().horizontalAdvance(title->text()));
}

// A damaged attempt list lists nothing, and the page says so and where it is kept; the next
// submitted test starts a new list and the old one stays, named under its own key.
void TestAdminResults::unreadableAttemptList_isNamedWithWhereItIsKept()
{
    // Pending writes are flushed first so they cannot overwrite the row inserted straight into the
    // file. The inserted list value is cut off mid-string, and reopen makes the store read it.
    m_store->store()->flush();
    QVERIFY(StoreFixture::execOnFile(m_store->filePath(), u"INSERT INTO preferences VALUES ('studentList', 'list', "
                                                          "'[\"1-anne-5th-x\",\"2-b')"_s));
    m_store->reopen();
    AdminResults* page = openPage();
    QVERIFY(page);
    QCOMPARE(page->model()->rowCount(), 0);
    auto* note = page->findChild<QLabel*>(u"unreadableAttemptsNote"_s);
    QVERIFY(note->isVisible());
    QVERIFY(note->wordWrap());
    QCOMPARE(note->text(), u"Earlier attempts could not be read and are not listed. They are kept unchanged in %1 "
                           "under the key \"studentList\"."_s.arg(QDir::toNativeSeparators(m_store->filePath())));

    // Submitting starts a new list; the submit result's list flag must be set for the list write
    // to count.
    QVERIFY(QCoro::waitFor(AttemptLog::submit(AttemptLog::beginForKey(bob), {0, -1}, 1)).list);
    // A second openPage destroys the first page and reads the list again.
    page = openPage();
    QVERIFY(page);
    QCOMPARE(page->fullList(), QStringList{bob});
    note = page->findChild<QLabel*>(u"unreadableAttemptsNote"_s);
    QVERIFY(note->isVisible());
    // The damaged list now sits under a key beginning "studentList.unreadable.", and the note
    // names that key.
    QVERIFY2(note->text().contains(u"under the key \"studentList.unreadable."_s), qPrintable(note->text()));
}

void TestAdminResults::attempts_listedInOrderWithValuesAndDetails()
{
    // A retake keeps both scores; a test started and never finished is listed as "Not Submited"
    // with its start time, also when it was started under a key whose earlier test was submitted.
    const auto take = [](const QString& roll, const QString& name, std::optional<int> score) {
        const AttemptRecord attempt = AttemptLog::begin(roll, name, name, u"7th"_s, u"Science"_s);
        QVERIFY(QCoro::waitFor(AttemptLog::start(attempt)));
        if (score)
            QVERIFY(QCoro::waitFor(AttemptLog::submit(attempt, QList<qint8>(10, 0), *score)).record);
    };
    // Order: two submitted attempts of anne marie, eve started only, then anne marie started again
    // under the same key.
    take(u"12a"_s, u"anne marie"_s, 4);
    take(u"12a"_s, u"anne marie"_s, 9);
    take(u"6"_s, u"eve"_s, std::nullopt);
    take(u"12a"_s, u"anne marie"_s, std::nullopt);
    AdminResults* page = openPage();
    QVERIFY(page);
    // Each attempt has its own entry, so the same key appears three times, in the order the
    // attempts were started. Eve's class is 7th here, so her key differs from the shared constant.
    QCOMPARE(page->fullList(), (QStringList{anneMarie, anneMarie, u"6-eve-7th-Science"_s, anneMarie}));
    QCOMPARE(page->shownList(), page->fullList());
    const QStringList marks = {u"4 / 10"_s, u"9 / 10"_s, u"Not Submited"_s, u"Not Submited"_s};
    const QStringList times = {u"Submitted "_s, u"Submitted "_s, u"Started "_s, u"Started "_s};
    for (int row = 0; row < marks.size(); ++row) {
        const QModelIndex at = page->model()->index(row);
        QCOMPARE(at.data(ResultListModel::MarkTextRole).toString(), marks.at(row));
        // The model's details text matches the helper that splits a key into labelled lines.
        QCOMPARE(at.data(ResultListModel::DetailsRole).toString(), getStudentDetailsFromKey(page->fullList().at(row)));
        QVERIFY2(at.data(ResultListModel::TimeRole).toString().startsWith(times.at(row)),
                 qPrintable(at.data(ResultListModel::TimeRole).toString()));
        // The time is not part of the details text, and screen readers hear all three.
        QVERIFY(!at.data(ResultListModel::DetailsRole).toString().contains(u"Submitted"_s));
        QVERIFY(at.data(Qt::AccessibleTextRole).toString().contains(at.data(ResultListModel::TimeRole).toString()));
    }
}

// More attempts than the first piece read: the first entries and the rest join into the whole list,
// in its order, nothing twice.
void TestAdminResults::longList_isListedWholeInOrderAfterItsFirstPiece()
{
    QStringList attempts;
    // More than two first pieces of entries. Keys run "0-pupil 0-5th-Art", "1-pupil 1-5th-Art",
    // and so on.
    for (int i = 0; i < int(AttemptLog::firstPieceSize) * 2 + 7; ++i)
        attempts.append(u"%1-pupil %1-5th-Art"_s.arg(i));
    store(attempts, {});
    AdminResults* page = openPage();
    QVERIFY(page);
    QCOMPARE(page->fullList(), attempts);
    QCOMPARE(page->shownList(), attempts);
    QCOMPARE(page->model()->rowCount(), attempts.size());
    // "pupil 20" matches the name "pupil 20" and the names "pupil 200" to "pupil 206", in list
    // order. The expected list therefore needs at least 207 entries; "pupil 120" does not match.
    page->searchEdit()->setText(u"pupil 20"_s);
    // Calling search() directly does what Enter does in the field.
    page->search();
    QCOMPARE(page->shownList(), (QStringList{attempts.at(20), attempts.at(200), attempts.at(201), attempts.at(202),
                                             attempts.at(203), attempts.at(204), attempts.at(205), attempts.at(206)}));
}

// Enter pressed while the attempts are still being read: the search runs once they are.
void TestAdminResults::searchBeforeTheListIsRead_runsOnceItIs()
{
    store({anneMarie, bob, dora}, {});
    m_page = std::make_unique<AdminResults>();
    AdminResults* page = m_page.get();
    page->searchEdit()->setText(u"bob"_s);
    // The page has no entries yet; the search is kept and applied once the reading ends.
    page->search(); // before the page is shown, which starts the reading
    QVERIFY(!page->isLoaded());
    QCOMPARE(page->model()->rowCount(), 0);
    page->show();
    // Showing the page starts the reading.
    WAIT_VERIFY(page->isLoaded());
    QCOMPARE(page->shownList(), QStringList{bob});
    QCOMPARE(page->fullList(), (QStringList{anneMarie, bob, dora}));
}

// A page that goes while it reads stops reading; the store answers the next reader in full.
void TestAdminResults::pageClosedWhileReading_leavesTheStoreServing()
{
    QStringList attempts;
    // A long list, so the page is likely still reading when it is destroyed below.
    for (int i = 0; i < 3000; ++i)
        attempts.append(u"%1-pupil-6th-Art"_s.arg(i));
    store(attempts, {});
    m_page = std::make_unique<AdminResults>();
    m_page->show();
    // Waits until either the first entries are in the model or the whole reading has ended.
    WAIT_VERIFY(m_page->model()->rowCount() > 0 || m_page->isLoaded());
    m_page.reset();
    // Read straight from the attempt log, with no page involved: every entry comes back.
    const auto records = QCoro::waitFor(AttemptLog::records());
    QVERIFY(records);
    QCOMPARE(records->size(), attempts.size());
    AdminResults* page = openPage();
    QVERIFY(page);
    QCOMPARE(page->fullList(), attempts);
}

// The search also looks in the date and time an entry shows.
void TestAdminResults::search_findsTheDate()
{
    // This attempt is submitted now, so it carries a submission time.
    AttemptRecord attempt = AttemptLog::begin(u"1"_s, u"ann"_s, u"Ann"_s, u"5th"_s, u"Maths"_s);
    QVERIFY(QCoro::waitFor(AttemptLog::start(attempt)));
    QVERIFY(QCoro::waitFor(AttemptLog::submit(attempt, {0}, 1)).record);
    // bob is listed with only a stored value, so his entry shows no time and cannot match a date
    // or "SUBMITTED".
    store({bob}, {{bob, u"1 / 1"_s}}); // carried over: no time
    AdminResults* page = openPage();
    QVERIFY(page);
    QCOMPARE(page->shownList().size(), 2);
    const QString today = QDate::currentDate().toString(u"yyyy-MM-dd"_s);
    const QString shownTime = ResultListModel::timeTextOf(page->shownAttempts().constLast());
    // Yesterday is accepted too, for a run that crosses midnight between the submit and this
    // check.
    QVERIFY2(shownTime.contains(today) ||
                 shownTime.contains(QDate::currentDate().addDays(-1).toString(u"yyyy-MM-dd"_s)),
             qPrintable(shownTime));
    // The time text reads "Submitted " followed by the date; the 10 characters after the first
    // blank are the yyyy-MM-dd date.
    QTest::keyClicks(page->searchEdit(), shownTime.mid(shownTime.indexOf(u' ') + 1, 10));
    QTest::keyClick(page->searchEdit(), Qt::Key_Return);
    QCOMPARE(page->shownList(), QStringList{attempt.studentKey});
    page->searchEdit()->clear();
    // Matches the word in the time text regardless of case.
    QTest::keyClicks(page->searchEdit(), u"SUBMITTED"_s);
    QTest::keyClick(page->searchEdit(), Qt::Key_Return);
    QCOMPARE(page->shownList(), QStringList{attempt.studentKey});
}

void TestAdminResults::search_listsMatchingKeysInOrder_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    // "5th" matches bob's class and dora's roll number "a5th", but not dora's class, which is 6th.
    QTest::newRow("class 5th, also in a roll number") << u"5th"_s << QStringList{bob, dora};
    QTest::newRow("capitals") << u"ANNE MARIE"_s << QStringList{anneMarie, anneMarie};
    QTest::newRow("small letters, same keys") << u"anne marie"_s << QStringList{anneMarie, anneMarie};
    QTest::newRow("capitals against a stored capital") << u"SCIENCE"_s << QStringList{anneMarie, anneMarie, unfinished};
    QTest::newRow("trailing blank") << u"anne "_s << QStringList{anneMarie, anneMarie};
    // No key contains a blank before "anne", and the text is not trimmed, so nothing matches.
    QTest::newRow("leading blank, not trimmed") << u" anne"_s << QStringList{};
    QTest::newRow("separator matches every key")
        << u"-"_s << QStringList{anneMarie, bob, dora, emile, anneMarie, zoe, hyphenated, unfinished};
    QTest::newRow("across separators") << u"bob-5th"_s << QStringList{bob};
    // A match can run across a hyphen inside the subject piece.
    QTest::newRow("a key of five pieces") << u"biology-adv"_s << QStringList{hyphenated};
    QTest::newRow("accented capitals") << u"ÉMILE"_s << QStringList{emile};
    QTest::newRow("diaeresis capital") << u"ZOË"_s << QStringList{zoe};
    QTest::newRow("empty subject at the end") << u"12th-"_s << QStringList{zoe};
    QTest::newRow("matches nothing") << u"zzz"_s << QStringList{};
    QTest::newRow("empty text keeps every key")
        << QString() << QStringList{anneMarie, bob, dora, emile, anneMarie, zoe, hyphenated, unfinished};
}

void TestAdminResults::search_listsMatchingKeysInOrder()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    // The list in the same order the expected rows above assume, with anneMarie twice.
    store({anneMarie, bob, dora, emile, anneMarie, zoe, hyphenated, unfinished}, {});
    AdminResults* page = openPage();
    QVERIFY(page);
    QLineEdit* edit = page->searchEdit();
    // The click gives the field focus, so the typed keys reach it.
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(page->shownList(), expected);
    // The model's keys and the page's shown list stay the same list.
    QCOMPARE(page->model()->keys(), expected);
    QCOMPARE(edit->text(), text); // the search text stays in the field

    // The cross brings every entry back, from any search.
    QTest::mouseClick(page->searchField()->clearButton(), Qt::LeftButton);
    QCOMPARE(page->shownList(), page->fullList());
}

void TestAdminResults::typingAlone_changesNothing()
{
    // Typing alone must not filter; only Return or Enter runs the search.
    store({anneMarie, bob}, {});
    AdminResults* page = openPage();
    QVERIFY(page);
    QTest::keyClicks(page->searchEdit(), u"bob"_s);
    QCOMPARE(page->shownList(), (QStringList{anneMarie, bob}));
    QTest::keyClick(page->searchEdit(), Qt::Key_Enter); // the keypad's Enter searches too
    QCOMPARE(page->shownList(), QStringList{bob});
}

void TestAdminResults::search_scrollsBackToFirstEntry_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expectedRows");

    // "student" is in every name, so all 400 entries match. "5th" matches only the even entries,
    // since the class is 5 + i % 2, leaving 200. Empty text repeats the full list.
    QTest::newRow("every entry matches") << u"student"_s << 400;
    QTest::newRow("half the entries") << u"5th"_s << 200;
    QTest::newRow("the same search again") << QString() << 400;
}

// Scrolled down the list, a search (one that keeps the list long enough to scroll) shows its
// first entry at the top, with nothing above it.
void TestAdminResults::search_scrollsBackToFirstEntry()
{
    QFETCH(QString, text);
    QFETCH(int, expectedRows);
    QStringList attempts;
    for (int i = 0; i < 400; ++i)
        attempts.append(u"%1-student %1-%2th-Science"_s.arg(i).arg(5 + i % 2));
    store(attempts, {});
    AdminResults* page = openPage();
    QVERIFY(page);
    ResultListView* view = page->listView();
    QScrollBar* bar = view->verticalScrollBar();
    QTest::keyClicks(page->searchEdit(), text);
    QTest::keyClick(page->searchEdit(), Qt::Key_Return);
    QCOMPARE(page->model()->rowCount(), expectedRows);

    WAIT_VERIFY(bar->maximum() > 0); // the list laid out
    // Scrolls halfway, then runs the same search again; the view must return to the top.
    bar->setValue(bar->maximum() / 2);
    QVERIFY(bar->value() > 0);
    QTest::keyClick(page->searchEdit(), Qt::Key_Return);
    QCOMPARE(page->model()->rowCount(), expectedRows);
    // The scroll back may happen after the search returns, hence the wait.
    WAIT_COMPARE(bar->value(), 0);
    QCOMPARE(view->indexAt(QPoint(1, 1)).row(), 0);
    // The first row starts at the very top of the viewport, with no gap above it.
    QCOMPARE(view->visualRect(page->model()->index(0)).top(), 0);

    // The cross shows the whole list from its start too.
    WAIT_VERIFY(bar->maximum() > 0); // the list laid out
    bar->setValue(bar->maximum() / 2);
    QVERIFY(bar->value() > 0);
    QTest::mouseClick(page->searchField()->clearButton(), Qt::LeftButton);
    QCOMPARE(page->model()->rowCount(), 400);
    WAIT_COMPARE(bar->value(), 0);
    QCOMPARE(view->indexAt(QPoint(1, 1)).row(), 0);
}

void TestAdminResults::clear_restoresFullListWithoutReadingListAgain()
{
    store({anneMarie, bob}, {});
    AdminResults* page = openPage();
    QVERIFY(page);
    // A test submitted after the page was shown appears only on its next showing.
    QVERIFY(StoreFixture::flag(m_store->store()->setList(PrefKey::studentList, {anneMarie, bob, dora})));
    m_store->recordListedAttempts();

    QLineEdit* edit = page->searchEdit();
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClicks(edit, u"zzz"_s);
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(page->model()->rowCount(), 0);
    // After a search the focus stays in the field.
    WAIT_VERIFY(edit->hasFocus());

    QTest::mouseClick(page->searchField()->clearButton(), Qt::LeftButton);
    QVERIFY(edit->text().isEmpty());
    // The cross empties the field and takes the focus from it.
    QVERIFY(!edit->hasFocus());
    QCOMPARE(page->shownList(), (QStringList{anneMarie, bob}));
    QCOMPARE(page->model()->rowCount(), 2);

    // A page that is never shown reads the list when getStudents is awaited, and sees dora.
    AdminResults fresh;
    QCoro::waitFor(fresh.getStudents());
    QCOMPARE(fresh.fullList(), (QStringList{anneMarie, bob, dora}));
}

// An entry opens its answers, by a click or from the keyboard; the dialog's list reads each
// question, the choice, the correct option and the verdict.
void TestAdminResults::entries_openTheirReview()
{
    // Each inner array holds a question, four options and the correct option's text. The correct
    // text is matched to its option for the letter: "4" is the second option, so B.
    QVERIFY(StoreFixture::flag(m_store->store()->setText(
        PrefKey::ques,
        u"[[\"2+2?\",\"3\",\"4\",\"5\",\"6\",\"4\"],[\"Sky?\",\"red\",\"blue\",\"green\",\"grey\",\"blue\"]]"_s)));
    // An answer is an option index, with -1 for no answer. {1, 0} picks B then A; {2, -1} picks C
    // and leaves the second question unanswered. The score is 1 only when the first answer is B.
    for (const QList<qint8>& answers : {QList<qint8>{1, 0}, QList<qint8>{2, -1}}) {
        const AttemptRecord attempt = AttemptLog::begin(u"1"_s, u"ann"_s, u"Ann"_s, u"5th"_s, u"x"_s);
        QVERIFY(QCoro::waitFor(AttemptLog::start(attempt)));
        QVERIFY(QCoro::waitFor(AttemptLog::submit(attempt, answers, answers.at(0) == 1 ? 1 : 0)).record);
    }
    AdminResults* page = openPage();
    QVERIFY(page);
    ResultListView* view = page->listView();
    // Clicking needs the first row to be laid out with a height.
    WAIT_VERIFY(view->visualRect(page->model()->index(0)).height() > 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(page->model()->index(0)).center());
    // The review opens as a dialog owned by the page.
    WAIT_VERIFY(page->reviewDialog() && page->reviewDialog()->isVisible());
    auto* answers = page->reviewDialog()->findChild<QListWidget*>(u"reviewAnswers"_s);
    QVERIFY(answers);
    QCOMPARE(answers->accessibleName(), u"Answers"_s);
    QCOMPARE(answers->count(), 2);
    QCOMPARE(answers->item(0)->text(), u"Q 1. 2+2?\nChosen: B. 4\nCorrect: B. 4\nRight"_s);
    QCOMPARE(answers->item(1)->text(), u"Q 2. Sky?\nChosen: A. red\nCorrect: B. blue\nWrong"_s);
    WAIT_VERIFY(answers->hasFocus());
    QVERIFY(page->reviewDialog()->windowTitle() == u"Review"_s);
    page->reviewDialog()->findChild<QPushButton*>(u"closeButton"_s)->click();
    // After Close, the page's pointer to the dialog becomes null.
    WAIT_VERIFY(!page->reviewDialog());

    // From the keyboard: the second entry made current, then Enter.
    view->setFocus();
    // The second entry is made current, so Return opens its review rather than the first entry's.
    view->setCurrentIndex(page->model()->index(1));
    QTest::keyClick(view, Qt::Key_Return);
    WAIT_VERIFY(page->reviewDialog() && page->reviewDialog()->isVisible());
    answers = page->reviewDialog()->findChild<QListWidget*>(u"reviewAnswers"_s);
    QCOMPARE(answers->item(0)->text(), u"Q 1. 2+2?\nChosen: C. 5\nCorrect: B. 4\nWrong"_s);
    QCOMPARE(answers->item(1)->text(), u"Q 2. Sky?\nChosen: none\nCorrect: B. blue\nWrong"_s);
    // Opening and closing reviews leaves the list unchanged.
    QCOMPARE(page->shownAttempts().size(), 2);
}

void TestAdminResults::oddKeysAndValues_keepTheLayout()
{
    // manyPieces has eight hyphen pieces, newline carries both \n and \r\n, longName holds a
    // 2000-letter name, and noPieces has no separator. The values include six lines of text and
    // 300 repeated words.
    const QString manyPieces = u"12-b-anne-marie-7th-social-studies-x"_s;
    const QString newline = u"1-anne\nmarie-5th-Sci\r\nence"_s;
    const QString longName = u"2-"_s + QString(u"a"_s).repeated(2000) + u"-6th-Art"_s;
    const QString oddValue = u"3-carl-7th-Art"_s;
    const QString noPieces = u"x"_s;
    store({manyPieces, newline, longName, oddValue, noPieces}, {{manyPieces, u"10 / 10"_s},
                                                                {newline, u"1\n2\n3\n4\n5\n6"_s},
                                                                {longName, QString(u"wide "_s).repeated(300)},
                                                                {oddValue, u"100000 / 100000"_s}});
    AdminResults* page = openPage();
    QVERIFY(page);
    QVERIFY(waitForFirstEntry(page));
    ResultListView* view = page->listView();
    // Laid out again once the scroll bar has taken its room.
    WAIT_VERIFY(view->visualRect(page->model()->index(0)).width() <= view->viewport()->width());
    // Every row has the same height, at least the result square plus padding above and below.
    const int height = ResultDelegate::rowHeight();
    QVERIFY(height >= ResultDelegate::resultSide + 2 * ResultDelegate::rowPadding);
    for (int row = 0; row < page->model()->rowCount(); ++row) {
        const QRect rect = view->visualRect(page->model()->index(row));
        QCOMPARE(rect.height(), height);
        // Rows are stacked with no gaps: row n starts at n times the row height.
        QCOMPARE(rect.top(), row * height);
        QVERIFY(rect.width() <= view->viewport()->width());
        const QRect result = ResultDelegate::resultRect(rect);
        // The result square has a fixed size and lies inside its row, however long the key or the
        // value.
        QCOMPARE(result.size(), QSize(ResultDelegate::resultSide, ResultDelegate::resultSide));
        QVERIFY(rect.contains(result));
        // What is drawn has one line per line of the details text: no line break of the key's own.
        const QString shown =
            page->model()->data(page->model()->index(row), ResultListModel::DisplayDetailsRole).toString();
        // Four labelled lines, each ending in a newline, whatever the key contains, even the bare
        // "x".
        QCOMPARE(shown.count(u'\n'), 4);
    }
    // The 2000-letter name does not make the list scroll sideways.
    QCOMPARE(view->horizontalScrollBar()->maximum(), 0);
    // Grabbing paints every visible row, so drawing these entries must work.
    const QImage picture = page->grab().toImage();
    QVERIFY(!picture.isNull());
    // The unchanged details text stays available (tooltip, screen readers).
    QCOMPARE(page->model()->data(page->model()->index(1), Qt::ToolTipRole).toString(),
             getStudentDetailsFromKey(newline));
}

// What a student typed is drawn isolated (FSI … PDI) after its label, so that an override in it
// (U+202E) ends with it; the details text itself, for tooltips and screen readers, stays as it is.
void TestAdminResults::details_showTheStudentsTextsIsolated()
{
    // U+202E sits at the start of the name piece.
    const QString key = u"7-\u202Eeve-5th-maths"_s;
    ResultListModel model;
    model.setAttempts({AttemptLog::beginForKey(key)});
    const QModelIndex index = model.index(0);
    QCOMPARE(index.data(ResultListModel::DisplayDetailsRole).toString(),
             u"Name: \u2068\u202EEVE\u2069\nRollnumber: \u20687\u2069\nClass: \u20685th\u2069\n"
             u"Subject: \u2068maths\u2069\n"_s);
    // The plain details text keeps the raw characters, exactly as the key helper gives them.
    QCOMPARE(index.data(ResultListModel::DetailsRole).toString(), getStudentDetailsFromKey(key));
}

// A name typed as markup is shown in the entry's tooltip exactly as typed.
void TestAdminResults::tooltip_showsTheDetailsAsText()
{
    // The name holds tags that would be rendered if the tooltip were read as rich text.
    const QString key = u"4-<b>big<\\b> <img src=x>-5th-art"_s;
    store({key}, {{key, u"1 / 2"_s}});
    AdminResults* page = openPage();
    QVERIFY(page);
    QVERIFY(waitForFirstEntry(page));
    ResultListView* view = page->listView();
    const QPoint inside = view->visualRect(page->model()->index(0)).center();
    // A tooltip event is sent to the viewport at the row's centre, as hovering would do.
    QHelpEvent help(QEvent::ToolTip, inside, view->viewport()->mapToGlobal(inside));
    QApplication::sendEvent(view->viewport(), &help);
    WAIT_VERIFY(QToolTip::isVisible());
    // What the tooltip renders, read back as text.
    QTextDocument shown;
    shown.setHtml(QToolTip::text());
    // Trimmed on both sides because the details text ends in a newline.
    QCOMPARE(shown.toPlainText().trimmed(), getStudentDetailsFromKey(key).trimmed());
    // Hidden so that the tooltip does not stay up into the next test.
    QToolTip::hideText();
}

void TestAdminResults::fitMark_keepsTextInsideResultArea_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("headline");

    // headline is true for marks short enough to keep the HeadlineLarge size; longer texts get a
    // smaller font.
    QTest::newRow("score") << u"7 / 10"_s << true;
    QTest::newRow("NA") << u"NA"_s << true;
    QTest::newRow("Not Submited") << u"Not Submited"_s << false;
    QTest::newRow("long score") << u"100000 / 100000"_s << false;
    QTest::newRow("line breaks") << u"1\n2\n3\n4\n5\n6\n7\n8"_s << false;
    QTest::newRow("a very long word") << QString(u"w"_s).repeated(500) << false;
    QTest::newRow("many words") << QString(u"wide "_s).repeated(300) << false;
    QTest::newRow("empty") << QString() << true;
}

void TestAdminResults::fitMark_keepsTextInsideResultArea()
{
    QFETCH(QString, text);
    QFETCH(bool, headline);
    const QSize box(ResultDelegate::resultSide, ResultDelegate::resultSide);
    // fitMark returns the font, the drawing flags and the text to draw in a result square of this
    // size.
    const ResultDelegate::MarkLayout layout = ResultDelegate::fitMark(text, box);
    const int pad = ResultDelegate::markPadding;
    // The usable area is the square less markPadding on every side.
    const QRect area = QRect(QPoint(pad, pad), box - QSize(2 * pad, 2 * pad));
    const QRect needed = QFontMetrics(layout.font).boundingRect(area, layout.flags, layout.text);
    // The bounding rect may sit off the area because of the alignment flags, so fitting in size
    // alone is also accepted.
    QVERIFY2(area.contains(needed) || (needed.width() <= area.width() && needed.height() <= area.height()),
             qPrintable(u"%1x%2"_s.arg(needed.width()).arg(needed.height())));
    QCOMPARE(layout.font.pixelSize() == Theme::font(TextStyle::HeadlineLarge).pixelSize(), headline);
    // The laid-out text never keeps a line break, even when the mark has eight lines.
    QVERIFY(!layout.text.contains(u'\n'));
}

void TestAdminResults::withoutASession_listsNothing()
{
    // A readable list with a value, so an empty page can only come from the missing session.
    store({u"1-ann-5th-Science"_s}, {{u"1-ann-5th-Science"_s, u"4 / 5"_s}});
    m_session->close();
    m_page = std::make_unique<AdminResults>();
    m_page->show(); // starts the reading, which gives up at once without a session
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    AdminResults* page = m_page.get();
    // A new session for the tests that follow; the page already gave up and does not start reading
    // again.
    m_session = std::make_unique<AdminSessionFixture>();
    QVERIFY(!page->isLoaded());
    QVERIFY(page->fullList().isEmpty());
    QCOMPARE(page->model()->rowCount(), 0);
}

// Creates the application, runs every slot in declaration order and returns the result. The moc
// include is needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestAdminResults)
#include "tst_adminresults.moc"
