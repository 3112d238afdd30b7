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
class QTimer;
class QToolButton;
class SearchRunner;
class VirtualList;

// The full page on which the user finds items of every list by a piece of their title or note. The app
// bar holds the search field, which starts with the query typed last in this run, all of it selected.
// The items are read once when the page opens; after a short pause in typing, and at every change of the
// application state (a list renamed or deleted), the matches are shown again, grouped by list. The reads
// and searches run off the window's thread (SearchRunner), so every key shows at once. A tap on a match
// leaves the page and hands the match on (matchChosen); the back button and Escape leave it without one.
// From the field, Down goes to the first match and Enter opens it, those of the text typed (once they are
// found, when they are not yet). The page only reads.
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
    const SearchPageContent& content() const;
    bool isLoaded() const;
    // Whether what the page shows is that of the field's text as it stands (no pause or search under way).
    bool isSettled() const;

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

    // Works out what the page shows for the field's text (off the window's thread when it searches).
    void askNow();
    void redraw();
    // Down or Enter in the field, over the results of the text typed.
    void moveIntoResults(int key);
    void goBack();
    void leave();
    // The first match shown, or null.
    const SearchResultRow* firstMatch() const;

    QPointer<AppState> m_state;
    SearchRunner* m_runner;
    QTimer* m_pause; // the pause in typing before a search
    std::optional<int> m_keyForResults; // Down or Enter typed before the results of the text were found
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
