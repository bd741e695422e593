// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QWidget>

class QLabel;
class QLineEdit;
class ResultListModel;
class ResultListView;
class SearchField;

// The results browser: the heading row (title "Results", the search field) and the list of every
// submitted test, one entry per key of the attempt list, oldest first, duplicates kept. Each entry
// shows the value stored under its key (read lazily, behind a spinner) and the key's details text.
//
// The search runs on Enter only: the keys that contain the field's text, both lower-cased (full
// Unicode, no locale), nothing trimmed, anywhere in the whole key. Clear empties the field, takes
// the focus from it and shows the full list again without reading the store. Every redraw caused
// by a search or a clear reads the entries' values again. The page only reads the store.
class AdminResults final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AdminResults)

public:
    explicit AdminResults(QWidget* parent = nullptr);

    // Reads the attempt list and shows it. Started once, when the page is first shown.
    QCoro::Task<> getStudents();

    // What Enter in the search field and the clear button do.
    void search();
    void clearSearch();

    const QStringList& fullList() const { return m_fullList; }
    const QStringList& shownList() const { return m_shownList; }
    bool isLoaded() const { return m_loaded; }

    SearchField* searchField() const { return m_search; }
    QLineEdit* searchEdit() const;
    ResultListView* listView() const { return m_view; }
    ResultListModel* model() const { return m_model; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showList(QStringList keys);

    QLabel* m_title = nullptr;
    SearchField* m_search = nullptr;
    ResultListView* m_view = nullptr;
    ResultListModel* m_model = nullptr;
    QLabel* m_unreadableNote = nullptr;

    QStringList m_fullList;
    QStringList m_shownList;
    // The full list lower-cased, made at the first search and kept for the next ones.
    QStringList m_lowerKeys;
    bool m_loaded = false;
    bool m_shownOnce = false;
};
