// Planted: a statement prepared outside database/.
void readAll(StoreCore& core, const std::string& sql)
{
    auto lease = core.prepare(sql);
}
