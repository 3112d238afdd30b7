// Planted: SQL text outside database/.
const char* const kEveryTask = "SELECT id FROM tasks";
