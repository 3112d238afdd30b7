// Planted for the layers check: a widget that reaches the store's core.
QString titleOf(AppState& state, const QString& id)
{
    return getTaskListById(state.database().core(), id)->title;
}
