// Planted for the layers check: a service that writes to the store itself.
void renameDirectly(StoreCore& core, const TaskListsCompanion& changes, const QString& id)
{
    core.update(changes, "id = ?", {id});
}
