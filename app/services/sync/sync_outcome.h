#pragma once

#include <QStringList>

// What one sync run did.
struct SyncOutcome {
    // Rows the server accepted from the push.
    int pushed = 0;
    int pulledLists = 0;
    int pulledTasks = 0;
    int pulledSeries = 0;
    // Titles of local unsent changes that newer rows from the server replaced.
    QStringList overwritten;
    // The account's row limit was reached by the push; rowLimit is 0 when the server gave none.
    bool limitReached = false;
    int rowLimit = 0;

    bool changedLocalData() const { return pulledLists + pulledTasks + pulledSeries > 0; }
};
