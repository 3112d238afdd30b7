// Planted: a store write from domain/.
void save(StoreCore& core, const TasksCompanion& row)
{
    core.insert(row);
}
