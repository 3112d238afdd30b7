#pragma once

#include "domain/occurrence.h"
#include "presentation/search_page_rows.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class AppBar;
class AppState;
class EditorKey;
class ListKeyboardCursor;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;
class VirtualList;

// The full page on which the user finds items of every list by a piece of their title or note. The app
// bar holds the search field, which starts with the query typed last in this run, all of it selected.
// The items are read once when the page opens; every edit of the field, and every change of the
// application state (a list renamed or deleted), shows the matches again, grouped by list. A tap on a
// match leaves the page and hands the match on (matchChosen); the back button and Escape leave it without
// one. From the field, Down goes to the first match and Enter opens it. The page only reads.
class SearchPage : public QWidget {
    Q_OBJECT
public:
    explicit SearchPage(AppState* state, QWidget* parent = nullptr);
    ~SearchPage() override;

    // The field's text when a search page was last left in this run (not stored).
    static QString lastQuery();
    static void setLastQuery(const QString& query);

    AppBar* appBar() const { return m_appBar; }
    QLineEdit* field() const { return m_field; }
    QToolButton* clearButton() const { return m_clear; }
    VirtualList* resultList() const { return m_results; }
    const SearchPageContent& content() const { return m_content; }
    bool isLoaded() const { return m_items.has_value() || m_loadError.has_value(); }

    // Reads everything that can be found (started when the page opens, not awaited).
    void load();
    // Leaves the page with the match.
    void choose(const Occurrence& match);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The page was left by a tap on this match.
    void matchChosen(const Occurrence& match);
    // What the page shows was worked out again.
    void redrawn();

private:
    class Delegate;
    friend class Delegate;

    void redraw();
    void goBack();
    void leave();
    // The first match shown, or null.
    const SearchResultRow* firstMatch() const;

    QPointer<AppState> m_state;
    std::optional<std::vector<Occurrence>> m_items;
    std::optional<QString> m_loadError;
    SearchPageContent m_content;
    bool m_left = false;

    std::unique_ptr<Delegate> m_delegate;
    AppBar* m_appBar;
    QLineEdit* m_field;
    QToolButton* m_clear;
    QStackedWidget* m_body;
    QWidget* m_progress;
    QLabel* m_message;
    VirtualList* m_results;
    ListKeyboardCursor* m_cursor;
};

// Pushes the search page on the app's navigator; null without one. The chosen match is read again from
// the store: its list is selected and its editor opens; a match gone meanwhile says "This item no longer
// exists." and opens nothing.
SearchPage* openSearchPage(AppState* state, EditorKey* editorKey);

// What a chosen match leads to (for the page's caller, and tests without a page).
void openSearchMatch(AppState& state, EditorKey& editorKey, const Occurrence& match);
