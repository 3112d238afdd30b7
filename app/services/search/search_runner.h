#pragma once

#include "domain/occurrence.h"
#include "domain/rows.h"
#include "domain/work_progress.h"
#include "presentation/search_page_rows.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class AppDatabase;

// What the search page shows, worked out off the window's thread so that typing never waits for it. The
// items are read once, on a connection of their own; each search runs over them on a thread of its own.
// The newest ask wins: a search still under way when another is asked for is told to stop, and what it
// finds is dropped. Content that needs no search (the items not read yet, a blank query) is there at once.
class SearchRunner : public QObject {
    Q_OBJECT
public:
    explicit SearchRunner(QObject* parent = nullptr);
    // Tells the work under way to stop; its end finds nothing.
    ~SearchRunner() override;

    // Reads everything that can be found from the store's file (not awaited); the last ask is worked out
    // again once they are read.
    void load(AppDatabase& database);
    bool isLoaded() const { return m_items != nullptr || m_loadError.has_value(); }

    // Works out what the page shows for the field's text over these lists (the live ones, in the user's order).
    void ask(const std::vector<TaskList>& lists, const QString& fieldText);
    // What was last worked out, and for which field text.
    const SearchPageContent& content() const { return m_content; }
    const QString& contentFieldText() const { return m_contentFieldText; }
    // Whether the content is that of the last ask (no search under way for a newer one).
    bool isCurrent() const { return m_contentAsk == m_lastAsk; }

signals:
    // The content changed.
    void contentChanged();

private:
    void show(SearchPageContent content, const QString& fieldText, quint64 ask);

    std::shared_ptr<const std::vector<Occurrence>> m_items;
    std::optional<QString> m_loadError;
    std::vector<TaskList> m_lists;
    QString m_fieldText;
    std::shared_ptr<WorkProgress> m_search; // the search under way
    quint64 m_lastAsk = 0;
    quint64 m_contentAsk = 0;
    SearchPageContent m_content;
    QString m_contentFieldText;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true); // the work's ends find the runner through it
};
