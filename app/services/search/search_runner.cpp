/*
 * Keeps the search page's content current by working it out on background threads. load reads the
 * searchable items once, from a snapshot of the store's file, and then answers the last ask again.
 * Each ask either shows content at once or starts a stoppable search over those items. Every ask
 * takes a new number from m_lastAsk, and a finished search shows its result only while its number
 * is still the newest. m_alive lets a coroutine that outlives the runner see that the runner is
 * gone and stop.
 */
#include "services/search/search_runner.h"

#include "database/app_database.h"
#include "database/store_snapshot.h"
#include "domain/detached_task.h"
#include "services/work/background_work.h"

#include <utility>

SearchRunner::SearchRunner(QObject* parent)
    : QObject(parent)
{
}

SearchRunner::~SearchRunner()
{
    *m_alive = false;
    if (m_search)
        m_search->requestStop();
}

void SearchRunner::load(AppDatabase& database)
{
    QString path;
    try {
        path = database.core().path();
    } catch (const std::exception& e) {
        m_loadError = QString::fromUtf8(e.what());
        // A failed path lookup still answers the last ask, now carrying the error, so isLoaded
        // turns true and the page can show the failure.
        ask(m_lists, m_fieldText);
        return;
    }
    // The window is that of now, as the lists show it.
    const DisplayWindow window = displayWindow();
    // The runner pointer is used only after alive has been checked, and the destructor clears
    // alive; path and window are copied so that the read depends on nothing in the runner.
    runDetached([](SearchRunner* runner, std::shared_ptr<bool> alive, QString path,
                   DisplayWindow window) -> QCoro::Task<void> {
        std::shared_ptr<const std::vector<Occurrence>> items;
        std::optional<QString> error;
        try {
            const std::function<std::shared_ptr<const std::vector<Occurrence>>(WorkProgress&)> read =
                [path, window](WorkProgress&) {
                    StoreSnapshot snapshot(path);
                    return std::make_shared<const std::vector<Occurrence>>(searchableItems(snapshot.core(), window));
                };
            items = co_await BackgroundWork::run(read);
        } catch (const WorkProgress::Stopped&) {
            co_return; // the end of the run
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        if (!*alive)
            co_return;
        runner->m_items = std::move(items);
        runner->m_loadError = std::move(error);
        runner->ask(runner->m_lists, runner->m_fieldText);
    }(this, m_alive, path, window));
}

void SearchRunner::ask(const std::vector<TaskList>& lists, const QString& fieldText)
{
    m_lists = lists;
    m_fieldText = fieldText;
    // Example: ask 3 starts a search, and ask 4 has a blank field and shows at once with
    // m_contentAsk 4; if search 3 still finishes, 3 differs from m_lastAsk 4 and its result is
    // dropped.
    const quint64 ask = ++m_lastAsk;
    if (m_search)
        std::exchange(m_search, nullptr)->requestStop();
    if (searchPageContentIsImmediate(m_items != nullptr, fieldText)) {
        show(searchPageContent(m_items.get(), m_loadError, lists, fieldText), fieldText, ask);
        return;
    }
    m_search = std::make_shared<WorkProgress>();
    runDetached([](SearchRunner* runner, std::shared_ptr<bool> alive, std::shared_ptr<WorkProgress> progress,
                   std::shared_ptr<const std::vector<Occurrence>> items, std::vector<TaskList> lists, QString fieldText,
                   quint64 ask) -> QCoro::Task<void> {
        std::optional<SearchPageContent> found;
        try {
            // Lists and text are captured by value and the items are shared read-only, so the
            // window may ask again while this runs.
            const std::function<SearchPageContent(WorkProgress&)> search = [items, lists, fieldText](WorkProgress& p) {
                return searchPageContent(items.get(), std::nullopt, lists, fieldText, &p);
            };
            found = co_await BackgroundWork::run(search, progress);
        } catch (const WorkProgress::Stopped&) {
            co_return; // a newer ask, or the end of the run
        }
        if (!*alive || ask != runner->m_lastAsk)
            co_return; // a newer ask was worked out meanwhile, or is under way
        // Reached only while this ask is still the newest, so m_search is this search's own
        // progress and can be dropped.
        runner->m_search.reset();
        runner->show(std::move(*found), fieldText, ask);
    }(this, m_alive, m_search, m_items, lists, fieldText, ask));
}

void SearchRunner::show(SearchPageContent content, const QString& fieldText, quint64 ask)
{
    m_content = std::move(content);
    m_contentFieldText = fieldText;
    m_contentAsk = ask;
    emit contentChanged();
}
