// SPDX-License-Identifier: GPL-3.0-or-later
#include "AdminSessionFixture.h"
#include "FakeFeatures.h"
#include "ScriptedChooser.h"
#include "StoreFixture.h"
#include "UiSupport.h"
#include "Wait.h"
#include "access/PasswordHash.h"
#include "access/shared_pref_work.h"
#include "models/QuestionListModel.h"
#include "questions/QuestionImport.h"
#include "questions/utils.h"
#include "rows_reference.h"
#include "screens/AdminQuestions.h"
#include "screens/ImportDialog.h"
#include "ui/FormField.h"
#include "ui/ProgressSpinner.h"
#include "ui/QuestionDelegate.h"
#include "ui/ScreenDialog.h"
#include "ui/ScreenStack.h"
#include "ui/Snackbar.h"
#include "ui/Theme.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolTip>
#include <QVBoxLayout>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// Store key of the question set: storeOldSet writes it, an import replaces it, and a page left
// during a read removes it.
const QString ques = u"ques"_s;
// Store key of the subject line; it is written beside `ques` and removed with it.
const QString subject = u"subject"_s;

// The rows of tests/data/import-three.csv after its header.
QuestionRows threeRows()
{
    // Rows kept verbatim, as the tests expect the import to keep them: the second question's
    // option B holds a quoted CR LF and doubled quotes; the third keeps leading and trailing
    // blanks, has two cells past the six a question needs, and its answer "None of the above "
    // matches no option, which is what threeRowsNote reports.
    return {
        {u"What is 2 + 2?"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"4"_s},
        {u"Which city, of these, is a capital?"_s, u"Paris"_s, u"Lyon\r\nor \"Marseille\""_s, u"Nice"_s, u"Lille"_s,
         u"Paris"_s},
        {u"  Spaces kept "_s, u"42"_s, u"42"_s, u" 7 "_s, u"None of the above"_s, u"None of the above "_s, u"extra"_s,
         u"cells"_s},
    };
}

// The same rows as tests/data/import-lf-only.csv has them: its quoted line break is a line feed.
QuestionRows threeRowsWithLf()
{
    // Only the one cell with a line break differs between the two files, so the rest is copied
    // from threeRows.
    QuestionRows rows = threeRows();
    rows[1][2] = u"Lyon\nor \"Marseille\""_s;
    return rows;
}

// The note on import-three.csv's last question, whose answer has a trailing blank.
const QString threeRowsNote =
    u"Row 4 (line 5): the answer is none of the four options; no student can get this right."_s;

// The window as the admin frame has it: a screen stack whose top screen holds the page.
struct Frame {
    // Members are destroyed in reverse order: `page` and the raw pointers go first without
    // deleting anything, then `window` deletes its central stack and with it every screen and the
    // page.
    QMainWindow window;
    // Owned by `window` once it is made the central widget in the constructor.
    ScreenStack* stack = new ScreenStack;
    QWidget* adminScreen = new QWidget;
    // A QPointer, so that tests which delete the page, or hide it and let it go, can check
    // `page.isNull()` afterwards.
    QPointer<AdminQuestions> page = new AdminQuestions;

    // Builds a two-screen stack, so the page sits on the top screen and not on the stack's first
    // one.
    Frame()
    {
        window.setCentralWidget(stack);
        stack->push(new QWidget); // the first screen
        // The layout makes the page a child of `adminScreen`, and zero margins let it fill that
        // screen; dialogs and notes are then looked up under `adminScreen`.
        auto* layout = new QVBoxLayout(adminScreen);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
        stack->push(adminScreen);
        // At 700 pixels high the list can show only some of the 304 entries in
        // storedSet_listsTwoLineEntriesWithFinalComma, so its scroll bar gets a range.
        window.resize(1000, 700);
        // The window must be shown: loaded() and many checks use isVisible, which is false for
        // widgets of a hidden window.
        window.show();
    }
    ~Frame() = default;
    Q_DISABLE_COPY_MOVE(Frame)

    bool loaded() const { return page->subjectLabel()->isVisible(); }

    // Returns null if the click made no dialog named "importDialog" under the admin screen, or if
    // the dialog was not exposed before qWaitForWindowExposed timed out.
    ImportDialog* openDialog()
    {
        QTest::mouseClick(page->findChild<QPushButton*>(u"importButton"_s), Qt::LeftButton);
        auto* dialog = adminScreen->findChild<ImportDialog*>(u"importDialog"_s);
        if (dialog && !QTest::qWaitForWindowExposed(dialog))
            return nullptr;
        return dialog;
    }

    // Opens the dialog, types the subject and presses the upload button once.
    QPointer<ImportDialog> upload(const QString& typed)
    {
        // The QPointer turns null if the dialog is deleted later, for example when a finished
        // import closes it; callers test it before use.
        QPointer<ImportDialog> dialog = openDialog();
        if (!dialog)
            return dialog;
        QLineEdit* field = dialog->subjectField()->lineEdit();
        // A reopened dialog keeps the last subject (dialog_scrimClickClosesAndReopenKeepsSubject),
        // so the field is cleared first or the typed text would be appended to it.
        field->clear();
        QTest::keyClicks(field, typed);
        // One press only: the scripted chooser answers at once, so the pick has already been made
        // when this returns.
        QTest::mouseClick(dialog->uploadButton(), Qt::LeftButton);
        return dialog;
    }
};

// Picks `paths` one after the other, counting the calls: the file chooser of the frame's window.
struct Picker {
    // Queue of answers, taken from the front. `calls` counts every request, including those
    // answered with an empty path.
    QStringList paths;
    int calls = 0;
    void install(Frame& frame)
    {
        // The callback captures this Picker, so it may only run while the Picker exists; each test
        // declares its Picker after its Frame and uses it only within that scope.
        ScriptedChooser::installOn(&frame.window)->answer = [this](ScriptedChooser::Kind, const FileChooser::Request&) {
            ++calls;
            // When the queue is empty the answer is an empty path, which the page treats as a
            // cancelled pick. For example, Picker{{first, second}} answers `first`, then `second`,
            // then "".
            return paths.isEmpty() ? QString() : paths.takeFirst();
        };
    }
};

// QFINDTESTDATA looks the name up beside the test's sources and build directory and gives an empty
// string if it finds nothing; each data test checks the path is non-empty before using it.
QString dataFile(const char* name)
{
    return QFINDTESTDATA(QString::fromLatin1(name));
}

#ifdef Q_OS_UNIX
// A named pipe: reading it blocks until the test writes the file's bytes and closes it, so an
// import is caught in the middle of getPlatFormDependentCSVData for as long as the test wants.
QString makePipe(const QTemporaryDir& dir, const QString& name)
{
    // Mode 0600 gives the owner read and write access. On failure the path is dropped and the
    // caller's isEmpty check stops the test.
    const QString path = dir.filePath(name);
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
}

// Opening a FIFO for writing waits for a reader under POSIX, so this is called only after the
// import has started reading the pipe.
bool feedPipe(const QString& path, const QString& sourceFile)
{
    QFile source(sourceFile);
    QFile pipe(path);
    // Unbuffered sends each byte on at once; closing `pipe` when the function returns gives the
    // reader end of file, which ends its read.
    if (!source.open(QIODevice::ReadOnly) || !pipe.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    // True only when every byte of the source file went into the pipe.
    return pipe.write(source.readAll()) == source.size();
}
#endif

} // namespace

// One admin session serves the whole run, while each test function gets its own StoreFixture from
// init() and loses it in cleanup().
class TestAdminQuestions : public QObject {
    Q_OBJECT

private:
    // Held by pointer so withoutASession_listsAndImportsNothing can close it and then put a new
    // one in place for the tests that follow.
    std::unique_ptr<AdminSessionFixture> m_session; // the page's data is the administrator's
    std::unique_ptr<StoreFixture> m_store;

    // A single question "Old?" under `ques` and the subject "History". Tests compare against these
    // to show that an import replaced them, or left them alone.
    void storeOldSet()
    {
        QVERIFY(StoreFixture::flag(m_store->store()->setText(
            ques, QString::fromUtf8(questionsJson({{u"Old?"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"1"_s}})))));
        QVERIFY(StoreFixture::flag(m_store->store()->setText(subject, u"History"_s)));
    }

private Q_SLOTS:
    // Runs once before any test. QStandardPaths test mode moves the writable standard locations
    // into test-specific directories, so the run does not touch real user data.
    void initTestCase()
    {
        PasswordHash::useLowestCostsForTests();
        QStandardPaths::setTestModeEnabled(true);
        Theme::apply(false);
        m_session = std::make_unique<AdminSessionFixture>();
    }
    void init() { m_store = std::make_unique<StoreFixture>(); }
    void cleanup()
    {
        // The store goes before the deferred deletes are flushed, so no later test sees this
        // test's store, snackbars or dialogs.
        m_store.reset();
        // Snackbars and closed dialogs go with deleteLater.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void emptyStore_titleButtonsBareSubjectAndNoEntries();
    void storedSet_listsTwoLineEntriesWithFinalComma();
    void shownLines_keepAnOverrideInsideItsOwnText();
    void add_showsNotImplementedForFourSeconds();
    void subjectLine_failedReadKeepsTheLastSubject();

    // Each `_data` function feeds rows to the test of the same name through QFETCH.
    void import_storesListsAndServesLaterQuizzes_data();
    void import_storesListsAndServesLaterQuizzes();
    void import_refusesUnusableFilesBeforeWriting_data();
    void import_refusesUnusableFilesBeforeWriting();
    void upload_emptySubjectIsCheckedAndNoFileDialogOpens();
    void upload_cancelledPickChangesNothing();
    void upload_failedWritesKeepDialogOpenSilently();
    void upload_pageDeletedUnderTheFileDialog_importsNothing();
    void withoutASession_listsAndImportsNothing();

    void dialog_scrimClickClosesAndReopenKeepsSubject();
    // The pipe-based tests call QSKIP on systems without named pipes.
    void dialog_shrinksBackWhenSpinnerOrProblemGoes();
    void import_goesOnAfterTheDialogIsClosed();
    void import_secondRunDuringTheFirstKeepsTheSpinner();
    void import_pageLeftDuringReadRemovesBothKeys_data();
    void import_pageLeftDuringReadRemovesBothKeys();

    void sharedSet_refusedImportChangesNothingHere();
    void sharedSet_takenImportStaysWhenThePageGoes_data();
    void sharedSet_takenImportStaysWhenThePageGoes();
};

// With nothing stored, the subject line is "Subject: " with nothing after it, and the subject
// spinner is hidden once loading ends.
void TestAdminQuestions::emptyStore_titleButtonsBareSubjectAndNoEntries()
{
    Frame f;
    WAIT_VERIFY(f.loaded());
    QCOMPARE(f.page->titleLabel()->text(), u"Questions"_s);
    QCOMPARE(f.page->titleLabel()->font().pixelSize(), Theme::font(TextStyle::DisplayLarge).pixelSize());
    QCOMPARE(f.page->subjectLabel()->text(), u"Subject: "_s);
    QCOMPARE(f.page->subjectLabel()->font().pixelSize(), Theme::font(TextStyle::HeadlineMedium).pixelSize());
    QVERIFY(!f.page->findChild<ProgressSpinner*>(u"subjectSpinner"_s)->isVisible());
    auto* add = f.page->findChild<QPushButton*>(u"addButton"_s);
    auto* import = f.page->findChild<QPushButton*>(u"importButton"_s);
    QCOMPARE(add->text(), u"Add"_s);
    QCOMPARE(import->text(), u"Import"_s);
    QVERIFY(add->isEnabled() && import->isEnabled() && !add->icon().isNull() && !import->icon().isNull());
    QVERIFY(add->x() < import->x());
    QCOMPARE(f.page->questionList()->model()->rowCount(), 0);
    QCOMPARE(f.page->questionList()->accessibleName(), u"Questions"_s);
    // With the policy always-on, the bar shows even over zero rows, as the next check requires.
    QCOMPARE(f.page->questionList()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QVERIFY(f.page->questionList()->verticalScrollBar()->isVisible());
    QVERIFY(!Snackbar::current(&f.window));
}

// The list holds 3 file rows, then "Pick the largest" at row 3 (rows count from 0), then 300
// fillers: 304 entries in all.
void TestAdminQuestions::storedSet_listsTwoLineEntriesWithFinalComma()
{
    QuestionRows rows = threeRows();
    rows.append({u"Pick the largest"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"6"_s});
    for (int i = 0; i < 300; ++i)
        rows.append({u"Filler %1"_s.arg(i), u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"a"_s});
    QVERIFY(StoreFixture::flag(m_store->store()->setText(ques, QString::fromUtf8(questionsJson(rows)))));
    QVERIFY(StoreFixture::flag(m_store->store()->setText(subject, u"Physics"_s)));

    Frame f;
    WAIT_COMPARE(f.page->subjectLabel()->text(), u"Subject: Physics"_s);
    QAbstractItemModel* model = f.page->questionList()->model();
    WAIT_COMPARE(model->rowCount(), rows.size());
    // From here until the test ends, the tester checks every change and query of the model for
    // consistency and reports breaches as QtTest failures.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(f.page->listedQuestions(), questionsFromRows(rows));

    const QModelIndex largest = model->index(3, 0);
    QCOMPARE(largest.data().toString(), u"Pick the largest"_s);
    // Each option is written "X: text," including the last one, hence the final comma after D.
    QCOMPARE(largest.data(QuestionListModel::OptionsRole).toString(), u"Options A: 3, B: 4, C: 5, D: 6,"_s);
    // Neither the answer nor the extra cells are shown.
    const QModelIndex third = model->index(2, 0);
    // Option C keeps its blanks, so two spaces follow "C:" and one precedes the comma. The answer
    // and the cells "extra" and "cells" are left out.
    QCOMPARE(third.data(QuestionListModel::OptionsRole).toString(),
             u"Options A: 42, B: 42, C:  7 , D: None of the above,"_s);
    // Entries cannot be selected, so the click below must leave the list as it was.
    QVERIFY(!(model->flags(third) & Qt::ItemIsSelectable));

    // More entries than fit: the list scrolls, and clicking an entry does nothing.
    QScrollBar* bar = f.page->questionList()->verticalScrollBar();
    WAIT_VERIFY(bar->maximum() > 0);
    // The point (40, 20) lies on the first entry; the row count after the click shows that the
    // model was not changed.
    QTest::mouseClick(f.page->questionList()->viewport(), Qt::LeftButton, {}, QPoint(40, 20));
    QCOMPARE(model->rowCount(), rows.size());
    // End moves to the last entry, so the bar must reach its maximum.
    QTest::keyClick(f.page->questionList(), Qt::Key_End);
    WAIT_COMPARE(bar->value(), bar->maximum());
}

// An option holding a right-to-left override (U+202E) turns round only itself as drawn, not the
// options after it: each text of the file is isolated (FSI … PDI) on the lines the list draws.
void TestAdminQuestions::shownLines_keepAnOverrideInsideItsOwnText()
{
    // Fields in order: question, options a to d, answer.
    Questions q;
    q.ques = u"Which \u202Eone?"_s;
    q.a = u"\u202Eevil"_s;
    q.b = u"two"_s;
    q.c = u"three"_s;
    q.d = u"four"_s;
    q.ans = u"two"_s;
    QuestionListModel model;
    model.setQuestions({q});
    const QModelIndex index = model.index(0);
    // Each option text is wrapped in U+2068 (first strong isolate) and U+2069 (pop directional
    // isolate), while the "A: " labels and the commas stay outside the wrapping.
    const QString shown = index.data(QuestionListModel::ShownOptionsRole).toString();
    QCOMPARE(shown, u"Options A: \u2068\u202Eevil\u2069, B: \u2068two\u2069, C: \u2068three\u2069, "
                    u"D: \u2068four\u2069,"_s);
    QCOMPARE(index.data(QuestionListModel::ShownQuestionRole).toString(), u"\u2068Which \u202Eone?\u2069"_s);
    // The stored texts and what a screen reader gets stay as they are.
    QCOMPARE(index.data(QuestionListModel::OptionsRole).toString(),
             u"Options A: \u202Eevil, B: two, C: three, D: four,"_s);

    // As Qt lays the line out: "B:" stays left of "C:" only when A's override ends with A.
    const auto bBeforeC = [](const QString& line) {
        QTextLayout layout(line, Theme::font(TextStyle::BodyMedium));
        layout.beginLayout();
        const QTextLine row = layout.createLine();
        layout.endLayout();
        return row.cursorToX(int(line.indexOf(u"B:"_s))) < row.cursorToX(int(line.indexOf(u"C:"_s)));
    };
    QVERIFY(bBeforeC(shown));
    // The screen-reader text has no isolates, so here the override does reverse B and C.
    QVERIFY(!bBeforeC(index.data(QuestionListModel::OptionsRole).toString()));

    // The entry's tooltip renders the question and options as they are written.
    QListView view;
    view.setModel(&model);
    view.setItemDelegate(new QuestionDelegate(&view));
    view.resize(600, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Markup is put in the texts to check that the tooltip shows it as written and does not apply
    // it.
    model.setQuestions({Questions{u"Is <b>this</b> bold?"_s, u"<i>a</i>"_s, u"b"_s, u"c"_s, u"d"_s, u"b"_s}});
    const QPoint inside = view.visualRect(model.index(0)).center();
    // The view's viewport gets tooltip help events and passes them to the delegate, so a synthetic
    // event at the entry's centre stands in for hovering.
    QHelpEvent help(QEvent::ToolTip, inside, view.viewport()->mapToGlobal(inside));
    QApplication::sendEvent(view.viewport(), &help);
    WAIT_VERIFY(QToolTip::isVisible());
    QTextDocument rendered;
    // The tooltip is parsed as rich text. Its plain text still containing "<b>this</b>" means the
    // tags were escaped rather than rendered as bold.
    rendered.setHtml(QToolTip::text());
    QCOMPARE(rendered.toPlainText().trimmed(), model.index(0).data(Qt::ToolTipRole).toString().trimmed());
    QVERIFY(rendered.toPlainText().contains(u"<b>this</b>"_s));
    // Hidden so that the tooltip does not stay up into the next test.
    QToolTip::hideText();
}

// Add only shows a snackbar. The 4000 ms is read from Snackbar::durationMs rather than waited out,
// and no dialog opens and nothing is written.
void TestAdminQuestions::add_showsNotImplementedForFourSeconds()
{
    Frame f;
    WAIT_VERIFY(f.loaded());
    QTest::mouseClick(f.page->findChild<QPushButton*>(u"addButton"_s), Qt::LeftButton);
    Snackbar* bar = Snackbar::current(&f.window);
    QVERIFY(bar);
    QCOMPARE(bar->text(), u"Feature Not Implemented Yet"_s);
    QCOMPARE(bar->findChild<QLabel*>()->font().pixelSize(), Theme::font(TextStyle::HeadlineSmall).pixelSize());
    QCOMPARE(Snackbar::durationMs, 4000);
    QVERIFY(!f.adminScreen->findChild<ImportDialog*>());
    QVERIFY(!m_store->store()->contains(ques));
}

// The first frame is scoped so that its page is gone before the shared store is restored and a
// second frame reads it.
void TestAdminQuestions::subjectLine_failedReadKeepsTheLastSubject()
{
    // No store to read from: the first read fails.
    PreferenceStore::setShared(nullptr);
    {
        Frame f;
        WAIT_COMPARE(f.page->subjectLabel()->text(), u"No Data Available"_s);
        QVERIFY(f.page->subjectLabel()->isVisible());
    }
    PreferenceStore::setShared(m_store->store());
    QVERIFY(StoreFixture::flag(m_store->store()->setText(subject, u"Physics"_s)));
    Frame f;
    WAIT_COMPARE(f.page->subjectLabel()->text(), u"Subject: Physics"_s);
    // Once a subject was read, a new read shows no spinner, and a failing one leaves the line as
    // it was; the store answers at once, so the read has ended when refresh() returns.
    PreferenceStore::setShared(nullptr);
    // Called directly: with no store the read fails at once, so the checks below need no wait.
    f.page->refresh();
    QCOMPARE(f.page->subjectLabel()->text(), u"Subject: Physics"_s);
    QVERIFY(f.page->subjectLabel()->isVisible());
    QVERIFY(!f.page->findChild<ProgressSpinner*>(u"subjectSpinner"_s)->isVisible());
    PreferenceStore::setShared(m_store->store());
    QVERIFY(StoreFixture::flag(m_store->store()->setText(subject, u"Chemistry"_s)));
    f.page->refresh();
    WAIT_COMPARE(f.page->subjectLabel()->text(), u"Subject: Chemistry"_s);
}

void TestAdminQuestions::import_storesListsAndServesLaterQuizzes_data()
{
    // `storedSubject` is the typed subject after trimming; `note` is empty when no row gets the
    // answers note.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("storedSubject");
    QTest::addColumn<QuestionRows>("rows");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("note");

    // Two leading spaces, a trailing blank and a tab, all trimmed to "Physics" before storing.
    const QString physics = u"  Physics \t"_s;
    const QString three = u"Imported 3 questions."_s;
    QTest::newRow("CR LF rows, subject trimmed")
        << dataFile("data/import-three.csv") << physics << u"Physics"_s << threeRows() << three << threeRowsNote;
    QTest::newRow("no CR LF after the last row") << dataFile("data/import-three-no-final-crlf.csv") << physics
                                                 << u"Physics"_s << threeRows() << three << threeRowsNote;
    QTest::newRow("byte-order mark") << dataFile("data/import-three-bom.csv") << physics << u"Physics"_s << threeRows()
                                     << three << threeRowsNote;
    // No row ends with CR LF, and line feeds would end rows: the file is read with LF line ends.
    QTest::newRow("LF-only rows") << dataFile("data/import-lf-only.csv") << physics << u"Physics"_s << threeRowsWithLf()
                                  << three << threeRowsNote;
    QTest::newRow("header only") << dataFile("data/import-header-only.csv") << physics << u"Physics"_s << QuestionRows{}
                                 << u"Imported 0 questions."_s << QString();
    // Three blanks pass the dialog's empty check, since the pick is still made, and are stored as
    // an empty subject; the line then reads "Subject: ".
    QTest::newRow("subject of blanks") << dataFile("data/import-three.csv") << u"   "_s << QString() << threeRows()
                                       << three << threeRowsNote;
    // One skipped row gives the singular wording "1 empty row was skipped."
    QTest::newRow("empty line at the end")
        << dataFile("data/import-trailing-empty-line.csv") << physics << u"Physics"_s << threeRows()
        << u"Imported 3 questions. 1 empty row was skipped."_s << threeRowsNote;
    QTest::newRow("empty lines and rows of commas anywhere")
        << dataFile("data/import-empty-rows.csv") << physics << u"Physics"_s << threeRows()
        << u"Imported 3 questions. 4 empty rows were skipped."_s
        << u"Row 6 (line 7): the answer is none of the four options; no student can get this right."_s;
}

// Replaces the stored set through the page, then checks the store, the list, the subject line, the
// snackbar, the answers note and a store reopened from what was committed.
void TestAdminQuestions::import_storesListsAndServesLaterQuizzes()
{
    QFETCH(QString, file);
    QFETCH(QString, typed);
    QFETCH(QString, storedSubject);
    QFETCH(QuestionRows, rows);
    QFETCH(QString, message);
    QFETCH(QString, note);
    QVERIFY(!file.isEmpty());
    storeOldSet();

    Frame f;
    WAIT_COMPARE(f.page->subjectLabel()->text(), u"Subject: History"_s);
    WAIT_COMPARE(f.page->listedQuestions().size(), 1);
    Picker picker{{file}};
    picker.install(f);
    QPointer<ImportDialog> dialog = f.upload(typed);
    QVERIFY(dialog);
    QCOMPARE(picker.calls, 1);
    // Accepts the dialog either hidden or already deleted once the import ends.
    WAIT_VERIFY(dialog.isNull() || !dialog->isVisible());

    // The whole stored text equals the new rows' JSON, so the old "Old?" question is replaced and
    // not merged.
    QCOMPARE(m_store->store()->text(ques), QString::fromUtf8(questionsJson(rows)));
    QCOMPARE(m_store->store()->text(subject), storedSubject);
    QCOMPARE(f.page->listedQuestions(), questionsFromRows(rows));
    QCOMPARE(f.page->questionList()->model()->rowCount(), rows.size());
    WAIT_COMPARE(f.page->subjectLabel()->text(), u"Subject: "_s + storedSubject);
    QVERIFY(Snackbar::current(&f.window));
    QCOMPARE(Snackbar::current(&f.window)->text(), message);

    // The answers no student can match: a note that stays until it is closed.
    auto* noteDialog = f.adminScreen->findChild<ScreenDialog*>(u"answersNote"_s);
    // The note appears exactly when a note is expected; the header-only file, for one, gets none.
    QCOMPARE(noteDialog != nullptr, !note.isEmpty());
    if (noteDialog) {
        QVERIFY(QTest::qWaitForWindowExposed(noteDialog));
        QCOMPARE(noteDialog->windowTitle(), AdminQuestions::answersNoteTitle);
        QCOMPARE(noteDialog->findChild<QLabel*>(u"answersNoteText"_s)->text(), note);
        QTest::mouseClick(noteDialog->findChild<QPushButton*>(u"answersNoteOkButton"_s), Qt::LeftButton);
        // The note goes away only after OK is pressed, not on its own.
        WAIT_VERIFY(!f.adminScreen->findChild<ScreenDialog*>(u"answersNote"_s));
    }

    // Committed: a quiz started in a later run reads the same questions.
    PreferenceStore* reopened = m_store->reopen();
    QCOMPARE(reopened->text(subject), storedSubject);
    // converToListOfQuestions is a coroutine, and QCoro::waitFor runs it until it finishes,
    // reading as a later quiz would.
    QCOMPARE(QCoro::waitFor(converToListOfQuestions()), questionsFromRows(rows));
}

void TestAdminQuestions::import_refusesUnusableFilesBeforeWriting_data()
{
    // `reason` is matched as a substring, because some reasons carry the file name or the closing
    // sentence around it.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");

    QTest::newRow("empty file") << dataFile("data/import-empty.csv")
                                << u"The file is empty: it holds no header and no questions. Nothing was imported."_s;
    QTest::newRow("short row after a cell with a line break")
        << dataFile("data/import-short-row.csv")
        << u"Row 4 (line 5 of the file) has 3 cells; every question needs 6 (question, options A to D, answer). "
           "Nothing was imported."_s;
    QTest::newRow("not UTF-8") << dataFile("data/import-not-utf8.csv")
                               << u"is not valid UTF-8 at byte 56 (row 2, line 2). Spreadsheets save UTF-8 with \"CSV "
                                  "UTF-8\" (Excel) or the \"Unicode (UTF-8)\" character set (LibreOffice)."_s;
    QTest::newRow("UTF-16") << dataFile("data/import-utf16.csv") << u"is saved as UTF-16, not UTF-8."_s;
    QTest::newRow("semicolons") << dataFile("data/import-semicolons.csv")
                                << u"The cells of this file are separated by semicolons; they must be separated by "
                                   "commas. Nothing was imported."_s;
    QTest::newRow("tabs") << dataFile("data/import-tabs.csv")
                          << u"The cells of this file are separated by tabs; they must be separated by commas."_s;
    // The path is never created, so opening it fails.
    QTest::newRow("missing file") << QDir::tempPath() + u"/tallyfern-no-such-file.csv"_s << u"cannot be opened"_s;
}

// Refused files must leave the dialog open with its problem shown, and must not touch the store or
// the list.
void TestAdminQuestions::import_refusesUnusableFilesBeforeWriting()
{
    QFETCH(QString, file);
    QFETCH(QString, reason);
    QVERIFY(!file.isEmpty());
    storeOldSet();
    // Kept as an optional, so the check later covers both the key's presence and its text.
    const std::optional<QString> oldQues = m_store->store()->text(ques);

    Frame f;
    WAIT_COMPARE(f.page->listedQuestions().size(), 1);
    Picker picker{{file}};
    picker.install(f);
    QPointer<ImportDialog> dialog = f.upload(u"Physics"_s);
    QVERIFY(dialog);
    // Waits for the run to end rather than for the dialog to close, because a refused import keeps
    // the dialog open.
    WAIT_VERIFY(!dialog->isUploading());

    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->problemLabel()->isVisible());
    // On failure QVERIFY2 prints the label's actual text.
    QVERIFY2(dialog->problemLabel()->text().contains(reason), qPrintable(dialog->problemLabel()->text()));
    QVERIFY(dialog->problemLabel()->text().endsWith(u"Nothing was imported."_s));
    // A sentence to act on: the body text style, wrapped, not a field's caption.
    QCOMPARE(QFontInfo(dialog->problemLabel()->font()).pixelSize(),
             QFontInfo(Theme::font(TextStyle::BodyMedium)).pixelSize());
    QVERIFY(dialog->problemLabel()->wordWrap());
    QVERIFY(!dialog->spinner()->isVisible());
    QCOMPARE(m_store->store()->text(ques), oldQues);
    QCOMPARE(m_store->store()->text(subject), u"History"_s);
    QCOMPARE(f.page->listedQuestions().size(), 1);

    // The next try starts with a clean line.
    picker.paths = {dataFile("data/import-three.csv")};
    QTest::mouseClick(dialog->uploadButton(), Qt::LeftButton);
    WAIT_VERIFY(dialog.isNull() || !dialog->isVisible());
    QCOMPARE(f.page->listedQuestions(), questionsFromRows(threeRows()));
}

// No subject typed: the check fails before any file is asked for, so the picker sees zero calls.
void TestAdminQuestions::upload_emptySubjectIsCheckedAndNoFileDialogOpens()
{
    Frame f;
    Picker picker{{dataFile("data/import-three.csv")}};
    picker.install(f);
    QPointer<ImportDialog> dialog = f.openDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), u"Import Questions"_s);
    QLineEdit* field = dialog->subjectField()->lineEdit();
    QCOMPARE(field->placeholderText(), u"Subject"_s);
    QCOMPARE(field->accessibleName(), u"Subject"_s);
    QCOMPARE(dialog->uploadButton()->text(), u"Upload Your CSV File"_s);
    QVERIFY(!dialog->spinner()->isVisible());

    QTest::mouseClick(dialog->uploadButton(), Qt::LeftButton);
    QCOMPARE(dialog->subjectField()->message(), u"Please enter subject"_s);
    QCOMPARE(picker.calls, 0);
    QVERIFY(!dialog->spinner()->isVisible());
    // The message stays while typing, until the next check.
    QTest::keyClicks(field, u"x"_s);
    QCOMPARE(dialog->subjectField()->message(), u"Please enter subject"_s);
    QVERIFY(!m_store->store()->contains(subject));
}

void TestAdminQuestions::upload_cancelledPickChangesNothing()
{
    storeOldSet();
    Frame f;
    WAIT_COMPARE(f.page->listedQuestions().size(), 1);
    // With an empty queue the pick is cancelled. The dialog stays open with no problem shown and
    // no snackbar.
    Picker picker; // cancels
    picker.install(f);
    QPointer<ImportDialog> dialog = f.upload(u"Physics"_s);
    QCOMPARE(picker.calls, 1);
    WAIT_VERIFY(!dialog->isUploading());
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->spinner()->isVisible());
    QVERIFY(!dialog->problemLabel()->isVisible());
    QCOMPARE(m_store->store()->text(subject), u"History"_s);
    QCOMPARE(f.page->listedQuestions().size(), 1);
    QVERIFY(!Snackbar::current(&f.window));
}

// The page deleted while the file dialog is open (another page tab pressed from the accessibility
// bus meanwhile): the chosen file is never read, nothing is written, nothing is said.
void TestAdminQuestions::upload_pageDeletedUnderTheFileDialog_importsNothing()
{
    storeOldSet();
    Frame f;
    WAIT_COMPARE(f.page->listedQuestions().size(), 1);
    Picker picker{{dataFile("data/import-three.csv")}};
    picker.install(f);
    auto* chooser = f.window.findChild<ScriptedChooser*>();
    QVERIFY(chooser);
    // whileOpen runs while the chooser is "open", so the page is deleted between the pick request
    // and the chosen file's arrival.
    chooser->whileOpen = [&] { delete f.page.data(); };
    QPointer<ImportDialog> dialog = f.upload(u"Physics"_s);
    QCOMPARE(picker.calls, 1);
    QVERIFY(f.page.isNull());
    QVERIFY(dialog.isNull() || !dialog->isVisible()); // the page's destructor closed it
    // Lets any pending work run before the store is checked, so a late import would show up here.
    UiTest::settle();
    QCOMPARE(m_store->store()->text(subject), u"History"_s);
    // The reopened store shows that no commit happened either.
    QCOMPARE(m_store->reopen()->text(subject), u"History"_s);
    QVERIFY(!Snackbar::current(&f.window));
}

// Without an admin session the page lists no question (their answers are the administrator's)
// and an upload reads and writes nothing.
void TestAdminQuestions::withoutASession_listsAndImportsNothing()
{
    // With the session closed the stored question is not listed, and the upload makes no pick at
    // all.
    storeOldSet();
    m_session->close();
    {
        Frame f;
        WAIT_VERIFY(f.loaded());
        QCOMPARE(f.page->listedQuestions().size(), 0);
        Picker picker{{dataFile("data/import-three.csv")}};
        picker.install(f);
        QPointer<ImportDialog> dialog = f.upload(u"Physics"_s);
        WAIT_VERIFY(dialog && !dialog->isUploading());
        QCOMPARE(picker.calls, 0);
        QCOMPARE(m_store->store()->text(subject), u"History"_s);
    }
    m_session = std::make_unique<AdminSessionFixture>();
}

void TestAdminQuestions::upload_failedWritesKeepDialogOpenSilently()
{
    storeOldSet();
    // Writes reach the in-memory store but commits fail, as the reopen at the end shows.
    m_store->makeCommitsFail();
    Frame f;
    WAIT_COMPARE(f.page->listedQuestions().size(), 1);
    Picker picker{{dataFile("data/import-three.csv")}};
    picker.install(f);
    QPointer<ImportDialog> dialog = f.upload(u"Physics"_s);
    WAIT_VERIFY(!dialog->isUploading());

    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->spinner()->isVisible());
    QVERIFY(!dialog->problemLabel()->isVisible());
    QVERIFY(!Snackbar::current(&f.window));
    // The list still shows the old question although the in-memory store holds the new three.
    QCOMPARE(f.page->listedQuestions().size(), 1);
    // Both writes were made (the in-memory copy took them); neither is undone.
    QCOMPARE(m_store->store()->text(ques), QString::fromUtf8(questionsJson(threeRows())));
    QCOMPARE(m_store->store()->text(subject), u"Physics"_s);
    // The page is drawn anew after the run: its subject line shows what the store holds.
    WAIT_COMPARE(f.page->subjectLabel()->text(), u"Subject: "_s + m_store->store()->text(subject).value_or(QString()));
    // On disk the old set stays.
    QCOMPARE(m_store->reopen()->text(subject), u"History"_s);
}

// The dialog is not modal. Escape leaves it open, but a click at (10, 10) of the window, outside
// the dialog, deletes it, and the subject typed so far stays with the page.
void TestAdminQuestions::dialog_scrimClickClosesAndReopenKeepsSubject()
{
    Frame f;
    QPointer<ImportDialog> dialog = f.openDialog();
    QVERIFY(dialog);
    QVERIFY(!dialog->isModal());
    QTest::keyClicks(dialog->subjectField()->lineEdit(), u"Chemistry 5th"_s);
    // Escape does nothing; a click beside the dialog closes it.
    QTest::keyClick(dialog->subjectField()->lineEdit(), Qt::Key_Escape);
    QVERIFY(dialog->isVisible());
    QTest::mouseClick(f.window.windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
    WAIT_VERIFY(dialog.isNull());
    QCOMPARE(f.page->subjectText(), u"Chemistry 5th"_s);

    QPointer<ImportDialog> again = f.openDialog();
    QVERIFY(again);
    QCOMPARE(again->subjectField()->text(), u"Chemistry 5th"_s);
    // The reopened dialog starts with no validation message.
    QVERIFY(again->subjectField()->message().isEmpty());
}

// The dialog grows for the spinner and for a problem's sentences, and shrinks back when they go,
// so that its title never stands over blank space.
void TestAdminQuestions::dialog_shrinksBackWhenSpinnerOrProblemGoes()
{
    Frame f;
    WAIT_VERIFY(f.loaded());
    QPointer<ImportDialog> dialog = f.openDialog();
    QVERIFY(dialog);
    // Opened after loading, so that the bare height equals the size hint and serves as the
    // baseline.
    const int bare = dialog->height();
    QCOMPARE(bare, dialog->sizeHint().height());

    dialog->importStarted();
    // Growth must exceed half the spinner's height. With a 40-pixel spinner, for example, a
    // 200-pixel dialog must pass 220.
    WAIT_VERIFY(dialog->height() > bare + dialog->spinner()->height() / 2);
    dialog->importEnded();
    WAIT_COMPARE(dialog->height(), bare);

    dialog->setProblem(u"Row 3 (line 4): only five cells; every row needs a question, four options and an answer. "_s
                       u"Nothing was imported; the stored questions are unchanged."_s);
    // A wrapped problem must add more than one text line of height.
    WAIT_VERIFY(dialog->height() > bare + dialog->problemLabel()->fontMetrics().height());
    // A spinner as well, then both go.
    dialog->importStarted();
    // Height with both spinner and problem showing; clearing the problem alone must shrink it
    // before the spinner goes too.
    const int both = dialog->height();
    dialog->setProblem(QString());
    WAIT_VERIFY(dialog->height() < both);
    dialog->importEnded();
    WAIT_COMPARE(dialog->height(), bare);
}

// The blocking pipe holds the import open while the dialog is closed; after the bytes arrive, the
// import still lists, stores and announces the set.
void TestAdminQuestions::import_goesOnAfterTheDialogIsClosed()
{
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    const QString pipe = makePipe(dir, u"questions.csv"_s);
    QVERIFY(!pipe.isEmpty());
    Frame f;
    Picker picker{{pipe}};
    picker.install(f);
    QPointer<ImportDialog> dialog = f.upload(u"Biology"_s);
    // The spinner shows while the read waits on the pipe.
    QVERIFY(dialog->spinner()->isVisible());
    QTest::mouseClick(f.window.windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
    WAIT_VERIFY(dialog.isNull());

    QVERIFY(feedPipe(pipe, dataFile("data/import-three.csv")));
    WAIT_COMPARE(f.page->listedQuestions(), questionsFromRows(threeRows()));
    QCOMPARE(m_store->store()->text(subject), u"Biology"_s);
    WAIT_COMPARE(f.page->subjectLabel()->text(), u"Subject: Biology"_s);
    // The count is told even though the dialog is gone.
    QVERIFY(Snackbar::current(&f.window));
    QCOMPARE(Snackbar::current(&f.window)->text(), u"Imported 3 questions."_s);
#else
    QSKIP("needs a named pipe");
#endif
}

// A second press during a blocked first run starts a second run. The first run's refusal shows its
// problem, but the spinner stays until the second ends.
void TestAdminQuestions::import_secondRunDuringTheFirstKeepsTheSpinner()
{
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    const QString first = makePipe(dir, u"first.csv"_s);
    const QString second = makePipe(dir, u"second.csv"_s);
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    Frame f;
    Picker picker{{first, second}};
    picker.install(f);
    QPointer<ImportDialog> dialog = f.upload(u"Maths"_s);
    // The button stays enabled during a run, which makes the second press possible.
    QVERIFY(dialog->uploadButton()->isEnabled());
    QTest::mouseClick(dialog->uploadButton(), Qt::LeftButton);
    QCOMPARE(picker.calls, 2);

    // The first run is refused; the second still runs, so the spinner stays.
    QVERIFY(feedPipe(first, dataFile("data/import-short-row.csv")));
    WAIT_VERIFY(dialog->problemLabel()->isVisible());
    QVERIFY(dialog->isUploading());
    QVERIFY(dialog->spinner()->isVisible());

    QVERIFY(feedPipe(second, dataFile("data/import-three.csv")));
    WAIT_VERIFY(dialog.isNull() || !dialog->isVisible());
    QCOMPARE(f.page->listedQuestions(), questionsFromRows(threeRows()));
    QCOMPARE(m_store->store()->text(subject), u"Maths"_s);
#else
    QSKIP("needs a named pipe");
#endif
}

void TestAdminQuestions::import_pageLeftDuringReadRemovesBothKeys_data()
{
    QTest::addColumn<bool>("deleted");
    QTest::newRow("page deleted") << true;
    // Logout and another destination hide the page at once and delete it later.
    QTest::newRow("page hidden, not yet deleted") << false;
}

// Whether the page is deleted or only hidden, an import finishing after the page was left removes
// both keys, including the old set, and says the data was not saved.
void TestAdminQuestions::import_pageLeftDuringReadRemovesBothKeys()
{
#ifdef Q_OS_UNIX
    QFETCH(bool, deleted);
    storeOldSet();
    QTemporaryDir dir;
    const QString pipe = makePipe(dir, u"questions.csv"_s);
    QVERIFY(!pipe.isEmpty());
    Frame f;
    WAIT_COMPARE(f.page->listedQuestions().size(), 1);
    Picker picker{{pipe}};
    picker.install(f);
    QPointer<ImportDialog> dialog = f.upload(u"Geography"_s);
    QVERIFY(dialog->isUploading());

    // Another destination selected while the file is being read: the frame drops the page.
    if (deleted) {
        delete f.page.data();
        // The page's destructor takes the dialog with it before the pipe is fed.
        WAIT_VERIFY(dialog.isNull());
    } else {
        // Hidden only: the page object is still alive when the read ends.
        f.page->hide();
    }
    QVERIFY(feedPipe(pipe, dataFile("data/import-three.csv")));

    WAIT_VERIFY(Snackbar::current(&f.window));
    QCOMPARE(Snackbar::current(&f.window)->text(), u"Data Not Saved. Please Try Again or Restart The Application."_s);
    QVERIFY(!m_store->store()->contains(ques));
    QVERIFY(!m_store->store()->contains(subject));
    // The removals were committed too.
    PreferenceStore* reopened = m_store->reopen();
    QVERIFY(!reopened->contains(ques));
    QVERIFY(!reopened->contains(subject));
#else
    QSKIP("needs a named pipe");
#endif
}

// With a shared question set the import goes there first, as the stored JSON with the trimmed
// subject; refused there, its reason is the dialog's problem and nothing changes here.
void TestAdminQuestions::sharedSet_refusedImportChangesNothingHere()
{
    storeOldSet();
    const std::optional<QString> oldQues = m_store->store()->text(ques);
    // The fake refuses with the given reason. `installed` puts it in place as the question set
    // until this function returns.
    FakeSharedSet shared;
    shared.answer = {false, u"permission denied for function import_question_set"_s};
    const ServicesInstalled installed({.questionSet = &shared});

    Frame f;
    WAIT_COMPARE(f.page->listedQuestions().size(), 1);
    Picker picker{{dataFile("data/import-three.csv")}};
    picker.install(f);
    QPointer<ImportDialog> dialog = f.upload(u"  Physics \t"_s);
    QVERIFY(dialog);
    WAIT_VERIFY(!dialog->isUploading());

    // Exactly one publish, of the stored JSON form with the trimmed subject ("  Physics \t" became
    // "Physics").
    QCOMPARE(shared.published.size(), 1);
    QCOMPARE(shared.published.at(0).first, questionsJson(threeRows()));
    QCOMPARE(shared.published.at(0).second, u"Physics"_s);
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->problemLabel()->isVisible());
    // The reason is put into the message through QString::arg, replacing its %1-style marker.
    QCOMPARE(dialog->problemLabel()->text(), AdminQuestions::serverRefusedMessage.arg(shared.answer.reason));
    QCOMPARE(m_store->store()->text(ques), oldQues);
    QCOMPARE(m_store->store()->text(subject), u"History"_s);
    QCOMPARE(f.page->listedQuestions().size(), 1);
    QVERIFY(!Snackbar::current(&f.window));
    PreferenceStore* reopened = m_store->reopen();
    QCOMPARE(reopened->text(ques), oldQues);
    QCOMPARE(reopened->text(subject), u"History"_s);
}

void TestAdminQuestions::sharedSet_takenImportStaysWhenThePageGoes_data()
{
    QTest::addColumn<bool>("deleted");
    QTest::newRow("page deleted") << true;
    QTest::newRow("page hidden, not yet deleted") << false;
}

// An import the shared set took is every machine's set already: a page gone meanwhile keeps it here
// too (without a shared set the same run removes both keys: import_pageLeftDuringReadRemovesBothKeys).
void TestAdminQuestions::sharedSet_takenImportStaysWhenThePageGoes()
{
    // `holding` keeps the fake from answering until release(), so the page can be deleted or
    // hidden after the publish but before the answer.
    QFETCH(bool, deleted);
    storeOldSet();
    FakeSharedSet shared;
    shared.holding = true;
    const ServicesInstalled installed({.questionSet = &shared});

    Frame f;
    WAIT_COMPARE(f.page->listedQuestions().size(), 1);
    Picker picker{{dataFile("data/import-three.csv")}};
    picker.install(f);
    QPointer<ImportDialog> dialog = f.upload(u"Geography"_s);
    QVERIFY(dialog);
    WAIT_COMPARE(shared.published.size(), 1);
    // Nothing is written locally until the shared set has taken the import.
    QCOMPARE(m_store->store()->text(subject), u"History"_s); // nothing stored before the set is taken

    if (deleted) {
        delete f.page.data();
        WAIT_VERIFY(dialog.isNull());
    } else {
        f.page->hide();
    }
    shared.release();

    WAIT_VERIFY(Snackbar::current(&f.window));
    QCOMPARE(Snackbar::current(&f.window)->text(), u"Imported 3 questions."_s);
    // The local writes follow the released answer asynchronously, so the test waits for them.
    WAIT_COMPARE(m_store->store()->text(subject), u"Geography"_s);
    QCOMPARE(m_store->store()->text(ques), QString::fromUtf8(questionsJson(threeRows())));
    // Committed as well: a reopened store holds the new set and subject.
    PreferenceStore* reopened = m_store->reopen();
    QCOMPARE(reopened->text(subject), u"Geography"_s);
    QCOMPARE(reopened->text(ques), QString::fromUtf8(questionsJson(threeRows())));
}

// QTEST_MAIN makes the application object the widgets need and runs the private slots as tests;
// the moc include is needed because the Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(TestAdminQuestions)
#include "tst_adminquestions.moc"
