#pragma once

#include "database/sync_merge.h"
#include "domain/work_progress.h"
#include "services/net/http_exchange.h"

#include <nlohmann/json.hpp>

#include <optional>

// Reading the sync server's replies. Both readers take the reply as it came and touch nothing else, so that
// a large one is read on a thread of its own. A status other than 2xx throws AuthApiException (502, 503, 504:
// "Could not reach the server."; otherwise the body's "error" text, or "Sync failed (<status>)"); a 2xx body
// that is not JSON throws AuthApiException "Unexpected server response (not JSON, because ...)".

// The reply as one object: an empty body, or JSON that is no object, gives an empty object.
nlohmann::ordered_json readReplyObject(const HttpReply& reply);

struct PulledReply {
    PulledRows rows;
    // Nothing when the reply has no number "cursor".
    std::optional<qint64> cursor;
};

// A pull's reply, read as it is parsed: each row is converted (and checked) as soon as it has been read, and
// nothing of the text but the rows and the cursor is kept. A body that is not JSON fails at its first wrong
// byte; a row that cannot be read fails the whole reply (AuthApiException naming what was wrong), so that
// nothing of it is written. `progress`, when given, counts the bytes read and stops the reading when asked to.
PulledReply readPullReply(const HttpReply& reply, WorkProgress* progress = nullptr);
