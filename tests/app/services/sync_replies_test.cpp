#include "services/net/auth_api_exception.h"
#include "services/sync/sync_replies.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

const char* const kRow = R"({"id":"%1","title":"T","type":"todo","modifiedAtUtc":1,"deleted":false})";

std::string row(const char* id)
{
    return QString::fromLatin1(kRow).arg(QString::fromLatin1(id)).toStdString();
}

// A reply whose body came in pieces of a few bytes, as a large one does.
HttpReply replyOf(const std::string& body, QByteArray contentType = "application/json")
{
    HttpReply reply;
    reply.status = 200;
    reply.contentType = std::move(contentType);
    for (std::size_t at = 0; at < body.size(); at += 5)
        reply.pieces.append(QByteArray::fromStdString(body.substr(at, 5)));
    return reply;
}

QStringList listIds(const PulledReply& pulled)
{
    QStringList ids;
    for (const TaskListsCompanion& list : pulled.rows.lists)
        ids.append(list.id.value());
    return ids;
}

// The reply is read as the whole parsed object would be: the last of a repeated member counts, members of
// nested objects and anything but an object are no rows, a null array is no array.
TEST(SyncRepliesTest, APullIsReadAsItsParsedObject)
{
    struct Case {
        const char* name;
        std::string body;
        QStringList lists;
        std::optional<qint64> cursor;
        bool listsHeld;
    };
    const Case cases[] = {
        {"repeated",
         "{\"taskLists\":[" + row("a") + "],\"cursor\":1,\"taskLists\":[" + row("b") + "," + row("c")
             + "],\"cursor\":3}",
         {"b", "c"},
         3,
         true},
        {"nested", "{\"other\":{\"taskLists\":[" + row("a") + "],\"cursor\":2},\"cursor\":4.9}", {}, 4, false},
        {"not an object", "[" + row("a") + "]", {}, std::nullopt, false},
        {"null", R"({"taskLists":null,"cursor":"5"})", {}, std::nullopt, false},
        {"empty", "", {}, std::nullopt, false},
        {"byte order mark", "\xEF\xBB\xBF{\"taskLists\":[" + row("a") + "],\"cursor\":6}", {"a"}, 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PulledReply pulled = readPullReply(replyOf(c.body));
        EXPECT_EQ(listIds(pulled), c.lists);
        EXPECT_EQ(pulled.cursor, c.cursor);
        EXPECT_EQ(pulled.rows.held.lists, c.listsHeld);
        EXPECT_FALSE(pulled.rows.held.tasks);
    }
}

TEST(SyncRepliesTest, APullThatCannotBeReadSaysWhy)
{
    struct Case {
        const char* name;
        std::string body;
        QByteArray contentType;
        const char* message;
    };
    const Case cases[] = {
        {"not an array", R"({"tasks":[],"taskLists":{"id":"a"}})", "application/json",
         R"(Unexpected server response ("taskLists" is not an array))"},
        {"a bad row, then a repeat of its array that is good", R"({"taskLists":[7],"taskLists":[],"tasks":[{}]})",
         "application/json", R"(Unexpected server response ("modifiedAtUtc" is missing))"},
        // A text that is not JSON is told as such, even after a row that cannot be read.
        {"not JSON after a bad row", R"({"tasks":[{}],"cursor":})", "application/json",
         "Unexpected server response (not JSON, because it is not valid JSON ("},
        {"not JSON in its charset", "{\"taskLists\":[\xE9]}", "application/json; charset=ISO-8859-1",
         "Unexpected server response (not JSON, because it is not valid JSON ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            readPullReply(replyOf(c.body, c.contentType));
            ADD_FAILURE() << "read";
        } catch (const AuthApiException& e) {
            EXPECT_TRUE(e.error().startsWith(QString::fromUtf8(c.message))) << e.error().toStdString();
        }
    }
}

// An error page in place of a pull is refused at its first byte: the rest of a large one is never read.
TEST(SyncRepliesTest, ABodyThatIsNotJsonIsRefusedAtItsFirstWrongByte)
{
    HttpReply reply;
    reply.status = 200;
    reply.contentType = "text/html";
    for (int piece = 0; piece < 16; ++piece)
        reply.pieces.append(QByteArray(512 * 1024, piece == 0 ? '<' : 'x'));
    WorkProgress progress;
    EXPECT_THROW(readPullReply(reply, &progress), AuthApiException);
    EXPECT_EQ(progress.total(), 8 * 1024 * 1024);
    EXPECT_LE(progress.done(), 64 * 1024);
}

// Malformed UTF-8 is repaired as a decoder repairs it; another charset is decoded first.
TEST(SyncRepliesTest, TextsAreReadInTheReplysCharset)
{
    const std::string latin1 =
        "{\"taskLists\":[{\"id\":\"l\",\"title\":\"Caf\xE9\",\"type\":\"todo\",\"modifiedAtUtc\":1,"
        "\"deleted\":false}],\"cursor\":1}";
    EXPECT_EQ(readPullReply(replyOf(latin1, "application/json; charset=ISO-8859-1")).rows.lists[0].title.value(),
              QStringLiteral("Caf\u00E9"));
    EXPECT_EQ(readPullReply(replyOf(latin1)).rows.lists[0].title.value(), QStringLiteral("Caf\uFFFD"));
    EXPECT_EQ(readPullReply(replyOf(latin1, "application/json; charset=\"utf-8\"")).rows.lists[0].title.value(),
              QStringLiteral("Caf\uFFFD"));
}

} // namespace
