#include "screens/list_area.h"

#include "app_state.h"

#include <QLabel>
#include <QPointer>

namespace {

// Shows the selected list's title, following renames of it.
class ListTitleArea : public QLabel {
public:
    ListTitleArea(AppState* state, const TaskList& list)
        : m_state(state)
        , m_listId(list.id)
    {
        setObjectName(QStringLiteral("listArea"));
        setTextFormat(Qt::PlainText);
        setAlignment(Qt::AlignCenter);
        setWordWrap(true);
        QFont f = font();
        f.setPixelSize(20);
        setFont(f);
        setText(list.title);
        if (m_state) {
            QObject::connect(m_state, &AppState::changed, this, [this] {
                if (m_state && m_state->selectedList() && m_state->selectedList()->id == m_listId)
                    setText(m_state->selectedList()->title);
            });
        }
    }

private:
    QPointer<AppState> m_state;
    QString m_listId;
};

} // namespace

QWidget* createListArea(AppState* state, EditorKey* editorKey, const TaskList& list, const QString& filter,
                        ListAreaCallbacks callbacks)
{
    Q_UNUSED(editorKey);
    Q_UNUSED(filter);
    Q_UNUSED(callbacks);
    return new ListTitleArea(state, list);
}

ListAreaSelection* listAreaSelection(QWidget* area)
{
    return dynamic_cast<ListAreaSelection*>(area);
}
