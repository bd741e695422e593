// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "attempts/AttemptLog.h"
#include "results/ResultSearch.h"
#include "results/ResultsFeed.h"
#include "ui/ResultReport.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QLabel;
class QPagedPaintDevice;
class QPrinter;
class PrintProgressDialog;
class QPushButton;
class QLineEdit;
class ResultListModel;
class ResultListView;
class ScreenDialog;
class SearchField;

// The results browser: the heading row (title "Results", the search field) and the list of every
// attempt's record, oldest first: each submitted test with its own score, each test started and
// never submitted as "Not Submited", each with its details text (from the record's fields) and,
// apart from it, its date and time.
//
// The search runs on Enter only: the attempts whose student key or shown date and time contain the
// field's text, both lower-cased (full Unicode, no locale), nothing trimmed. Clear empties the
// field, takes the focus from it and shows the full list again without reading the store. The page
// only reads the store.
class AdminResults final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AdminResults)

public:
    explicit AdminResults(QWidget* parent = nullptr);
    ~AdminResults() override;

    // Reads the attempts (ResultsFeed) and shows them: the first entries as soon as they are read (at
    // its first showing), the rest when every record is. Done once the search is ready too
    // (isLoaded); a search asked for before then runs at that moment. Started once, when the page is
    // first shown, and again whenever the records' source says new ones arrived (a lab's server):
    // the search shown and the place in the list stay. A read asked for while one runs follows it.
    QCoro::Task<> getStudents();

    // Opens the answers of the attempt shown in `row` (a click on its entry, Enter or a double click).
    QCoro::Task<> reviewAttempt(int row);
    ScreenDialog* reviewDialog() const;

    // What Enter in the search field and the clear button do.
    void search();
    void clearSearch();

    // The student keys of the attempts listed, and of those shown.
    QStringList fullList() const;
    QStringList shownList() const;
    const QList<AttemptRecord>& shownAttempts() const { return m_shownAttempts; }
    bool isLoaded() const;

    SearchField* searchField() const { return m_search; }
    QLineEdit* searchEdit() const;
    ResultListView* listView() const { return m_view; }
    ResultListModel* model() const { return m_model; }

    // Export and Print: the entries shown (all, or those of the current search). The file and the
    // printer are asked for through FileChooser. Clicked while the attempts are still being read,
    // each waits for every one of them, so that no file or report holds only the first entries.
    // Writes the shown entries as CSV to the file chosen; says in a transient message where, or why not.
    QCoro::Task<> exportResults();
    // Opens the system's print dialog and prints the report of the shown entries.
    QCoro::Task<> printResults();
    // The report of the shown entries, painted on `device` (what printResults prints) on a worker,
    // while a dialog shows its progress; its Cancel (or Escape) stops the painting.
    QCoro::Task<ResultReport::Printed> printTo(QPagedPaintDevice* device);
    // Prints the report on `printer` as the print dialog set it up, and says in a transient message
    // how many pages were printed, or that the print was cancelled. When it prints to a file
    // (PrintToFile), a name that is a symbolic link is refused (said in a transient message; the
    // result is the reason), the file is made readable to its owner alone, and a print cancelled
    // leaves no file behind (the result is "cancelled"); the result is empty once printed.
    QCoro::Task<QString> printOn(QPrinter* printer);
    // The print's progress while it is shown.
    PrintProgressDialog* printDialog() const;
    QPushButton* exportButton() const { return m_exportButton; }
    QPushButton* printButton() const { return m_printButton; }

signals:
    // An export finished: `error` is empty on success.
    void exportFinished(const QString& path, const QString& error);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showList(QList<AttemptRecord> attempts);
    // Every entry read: the list shown from them, or at a reading again the same search over them.
    void showEntries(const ResultsFeed::Entries& entries, bool again);

    QLabel* m_title = nullptr;
    SearchField* m_search = nullptr;
    ResultListView* m_view = nullptr;
    ResultListModel* m_model = nullptr;
    QLabel* m_unreadableNote = nullptr;
    QLabel* m_sourceNote = nullptr; // why the lab's server could not be read

    // Reads the records for the page; it stops when the page goes.
    ResultsFeed* m_feed = nullptr;
    // Every attempt, and those shown: one list, shared, until a search picks some.
    QList<AttemptRecord> m_attempts;
    QList<AttemptRecord> m_shownAttempts;
    // What the search looks in, made on a worker once every attempt is read.
    ResultSearch m_searchTexts;
    bool m_searchWaits = false; // Enter was pressed before the search was ready
    bool m_shownOnce = false;

    QPushButton* m_exportButton = nullptr;
    QPushButton* m_printButton = nullptr;
    // The search the shown list was made by, for the printed report ("" after a clear).
    QString m_shownSearch;
    // Owned as a child; a QPointer since it deletes itself when it closes.
    QPointer<ScreenDialog> m_reviewDialog;
    QPointer<PrintProgressDialog> m_printDialog; // the same
};
