/*
 * Tests SettingsStoreService, which keeps one folder's settings in settings.json, through its set,
 * remove, get, getAll, flush and brokenFile methods, each called via callService. A change is
 * visible in memory at once, and its reply comes once the change is on disk. A failed write keeps
 * the change pending for a later flush or for the store's destruction. A file that cannot be read
 * is moved aside under a timestamped name and the store starts empty. Entries of types the store
 * does not offer stay in the file untouched. Further tests cover refused values, the optional byte
 * limit and file permissions.
 */
#include "service_call.h"

#include "services/settings_store_service.h"

#include "engine/whole_file_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

#include <sys/stat.h>

using engine::Reply;
using engine::Value;
using engine::ValueList;
using engine::ValueMap;

namespace {

// Gives each test a fresh temporary folder, which the store under test uses for settings.json.
class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString settingsPath() const { return dir.filePath("settings.json"); }

    void writeFile(const QByteArray& bytes)
    {
        QFile file(settingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QByteArray readFile(const QString& path) const
    {
        QFile file(path);
        // Returns an empty array when the file cannot be opened, so a missing file reads as empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QStringList brokenFiles() const
    {
        // Matches the names the store gives to files it moves aside: settings.json.broken-
        // followed by a timestamp.
        return QDir(dir.path()).entryList({"settings.json.broken-*"}, QDir::AllEntries | QDir::NoDotAndDotDot);
    }

    Reply set(SettingsStoreService& store, const QString& key, Value value)
    {
        return callService(store, "set", ValueMap{{"key", key}, {"value", std::move(value)}});
    }

    static int modeOf(const QString& path)
    {
        struct stat info {};
        // Masks st_mode to the permission bits, including setuid, setgid and sticky, so the result
        // compares directly with 0600; -1 means stat failed.
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(SettingsStoreTest, TypesAndKeyOrderSurviveARestart)
{
    // Covers each offered type. 240.0 must stay a double and 3 an integer. 9007199254740993 is
    // 2^53 + 1, which a double cannot hold exactly. Lists may be empty, and text keeps non-ASCII
    // characters and a leading U+FEFF.
    const ValueMap expected{
        {"windowSize", "1200.0,800.0"},
        {"soundVolume", 240.0},
        {"syncCursor", 3},
        {"bigNumber", std::int64_t(9007199254740993)},
        {"adminMode", true},
        {"hiddenLists", ValueList{"a", "b"}},
        {"noLists", ValueList{}},
        {"emoji", "Café ☕"},
        {"leadingMark", QString(QChar(0xFEFF)) + QStringLiteral("kept")},
    };
    {
        SettingsStoreService store(dir.path());
        for (const auto& [key, value] : expected.entries())
            ASSERT_TRUE(set(store, key, value).isSuccess()) << qPrintable(key);
        // Already on disk before any flush.
        EXPECT_TRUE(readFile(settingsPath()).contains("240.0"));
    }
    // A second store on the same folder knows only what is on disk, so equality here shows that
    // the values survived the file.
    SettingsStoreService reopened(dir.path());
    const Reply all = callService(reopened, "getAll");
    ASSERT_TRUE(all.isSuccess());
    EXPECT_EQ(all.value, Value(expected)) << qPrintable(engine::debugString(all.value));
    // Kinds are checked as well, so 240.0 cannot come back as an integer or 3 as a double.
    EXPECT_TRUE(all.value[u"soundVolume"].isDouble());
    EXPECT_TRUE(all.value[u"syncCursor"].isInt());
}

TEST_F(SettingsStoreTest, SetAndRemoveShowAtOnceAndFlushAnswersWhenOnDisk)
{
    SettingsStoreService store(dir.path());
    std::optional<Reply> setReply;
    // The call is sent without waiting, so setReply is filled only when the write is done.
    store.handle({"set", ValueMap{{"key", "timeFormat"}, {"value", "24HR"}}}, [&](Reply r) { setReply = r; });
    // Memory first: the value is readable before the write has happened.
    EXPECT_EQ(callService(store, "getAll").value, Value(ValueMap{{"timeFormat", "24HR"}}));
    // flush answers only once the change is on disk, and by then the set reply has also arrived.
    ASSERT_TRUE(callService(store, "flush").isSuccess());
    EXPECT_TRUE(setReply && setReply->isSuccess());
    EXPECT_TRUE(readFile(settingsPath()).contains("\"timeFormat\": \"24HR\""));

    ASSERT_TRUE(set(store, "adminMode", false).isSuccess());
    ASSERT_TRUE(callService(store, "remove", ValueMap{{"key", "timeFormat"}}).isSuccess());
    // Removing a key that was never stored is not an error.
    ASSERT_TRUE(callService(store, "remove", ValueMap{{"key", "neverStored"}}).isSuccess());
    SettingsStoreService reopened(dir.path());
    // Read back from the file, timeFormat is gone and adminMode false is kept.
    EXPECT_EQ(callService(reopened, "getAll").value, Value(ValueMap{{"adminMode", false}}));
}

struct RefusedValue {
    const char* name;
    Value value;
};

class SettingsRefusedValueTest : public SettingsStoreTest, public ::testing::WithParamInterface<RefusedValue> {};

TEST_P(SettingsRefusedValueTest, IsRefusedAndNothingChanges)
{
    SettingsStoreService store(dir.path());
    ASSERT_TRUE(set(store, "kept", 1).isSuccess());
    // Each refused kind gets unsupported-type and a message naming the key in quotes, and the
    // stored 1 stays in place.
    const Reply reply = set(store, "kept", GetParam().value);
    EXPECT_EQ(reply.status, Reply::Status::Error);
    EXPECT_EQ(reply.code, "unsupported-type");
    EXPECT_TRUE(reply.message.contains("\"kept\"")) << qPrintable(reply.message);
    EXPECT_EQ(callService(store, "getAll").value, Value(ValueMap{{"kept", 1}}));
}

// Null, raw bytes, maps, lists mixing text and numbers, NaN and infinity are each expected to be
// refused.
INSTANTIATE_TEST_SUITE_P(Values, SettingsRefusedValueTest,
                         ::testing::Values(RefusedValue{"null", Value()},
                                           RefusedValue{"bytes", Value(QByteArray("\x01"))},
                                           RefusedValue{"map", Value(ValueMap{{"a", 1}})},
                                           RefusedValue{"mixedList", Value(ValueList{"a", 1})},
                                           RefusedValue{"nan", Value(std::nan(""))},
                                           RefusedValue{"infinity", Value(std::numeric_limits<double>::infinity())}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsStoreTest, SetWithoutAKeyIsRefused)
{
    SettingsStoreService store(dir.path());
    EXPECT_EQ(callService(store, "set", ValueMap{{"value", 1}}).code, "bad-argument");
    // A missing key and an empty key both count as bad-argument.
    EXPECT_EQ(callService(store, "set", ValueMap{{"key", ""}, {"value", 1}}).code, "bad-argument");
}

struct BrokenFile {
    const char* name;
    QByteArray bytes;
};

class SettingsBrokenFileTest : public SettingsStoreTest, public ::testing::WithParamInterface<BrokenFile> {};

TEST_P(SettingsBrokenFileTest, IsMovedAsideAndTheStoreStartsEmpty)
{
    // The broken bytes are in place before the store is constructed, and the store reads the file
    // when it is constructed.
    writeFile(GetParam().bytes);
    SettingsStoreService store(dir.path());
    EXPECT_EQ(callService(store, "getAll").value, Value(ValueMap{}));

    const QStringList aside = brokenFiles();
    ASSERT_EQ(aside.size(), 1);
    // The moved name ends in a date and time of the form YYYY-MM-DDTHH-MM-SS, with dashes in place
    // of colons.
    EXPECT_TRUE(
        QRegularExpression(R"(^settings\.json\.broken-\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d$)").match(aside[0]).hasMatch())
        << qPrintable(aside[0]);
    // The moved copy keeps the broken bytes exactly.
    EXPECT_EQ(readFile(dir.filePath(aside[0])), GetParam().bytes);

    ASSERT_TRUE(set(store, "adminMode", true).isSuccess());
    // Writing a new settings.json leaves the moved copy untouched.
    EXPECT_EQ(readFile(dir.filePath(aside[0])), GetParam().bytes);
    SettingsStoreService reopened(dir.path());
    EXPECT_EQ(callService(reopened, "getAll").value, Value(ValueMap{{"adminMode", true}}));
}

// garbage needs its length of 10 given because its third byte is zero; the 50000-deep case goes
// far past the 64-level limit reported further down.
INSTANTIATE_TEST_SUITE_P(Files, SettingsBrokenFileTest,
                         ::testing::Values(BrokenFile{"garbage", QByteArray("\x89\xff\x00garbage", 10)},
                                           BrokenFile{"truncated", "{\"adminMode\": tr"},
                                           BrokenFile{"array", "[1, 2, 3]"}, BrokenFile{"empty", ""},
                                           BrokenFile{"nested50000Deep", "{\"appState\": " + QByteArray(50000, '[')
                                                                             + QByteArray(50000, ']') + "}"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsStoreTest, FolderInPlaceOfTheFileIsMovedAside)
{
    // A folder named settings.json cannot be read as the file and is moved aside like broken
    // contents.
    ASSERT_TRUE(QDir(dir.path()).mkdir("settings.json"));
    SettingsStoreService store(dir.path());
    EXPECT_EQ(callService(store, "getAll").value, Value(ValueMap{}));
    EXPECT_EQ(brokenFiles().size(), 1);
    EXPECT_TRUE(set(store, "adminMode", true).isSuccess());
}

TEST_F(SettingsStoreTest, EntriesOfOtherTypesAreKeptButNotOffered)
{
    // An object and a mixed list are valid JSON, but of types the store does not offer.
    writeFile(R"({"nested": {"a": 1}, "timeFormat": "12HR", "mixed": [1, "x"]})");
    SettingsStoreService store(dir.path());
    EXPECT_EQ(callService(store, "getAll").value, Value(ValueMap{{"timeFormat", "12HR"}}));
    ASSERT_TRUE(set(store, "adminMode", true).isSuccess());
    const QByteArray written = readFile(settingsPath());
    // The set rewrote the file and kept nested, and the file was not treated as broken.
    EXPECT_TRUE(written.contains("\"nested\"")) << written.constData();
    EXPECT_TRUE(brokenFiles().isEmpty());
}

TEST_F(SettingsStoreTest, GetHandsOverTheKeysAskedForAndNoOthers)
{
    writeFile(R"({"unknown": "x", "timeFormat": "12HR", "nested": {"a": 1}, "syncCursor": 7, "more": [1]})");
    SettingsStoreService store(dir.path());
    // Asks for two offered keys, one of an unoffered type and one never stored; only the first two
    // come back.
    const Reply reply =
        callService(store, "get", ValueMap{{"keys", ValueList{"syncCursor", "timeFormat", "nested", "neverStored"}}});
    ASSERT_TRUE(reply.isSuccess());
    EXPECT_EQ(reply.value, Value(ValueMap{{"syncCursor", 7}, {"timeFormat", "12HR"}}))
        << qPrintable(engine::debugString(reply.value));
    // keys must be a list, so a single string is bad-argument.
    EXPECT_EQ(callService(store, "get", ValueMap{{"keys", "timeFormat"}}).code, "bad-argument");
}

TEST_F(SettingsStoreTest, KeysNobodyAsksForAreWrittenBackUnchangedInTheirPlaces)
{
    // As the store writes its file, with entries of a newer version between the app's own.
    const QByteArray unknown = "  \"newerText\": \"Caf\xC3\xA9 \\\"\xE2\x98\x95\\\"\\n\\u0001\",\n"
                               "  \"newerWhole\": 3,\n"
                               "  \"newerFraction\": 3.0,\n"
                               "  \"newerHuge\": 18446744073709551615,\n"
                               "  \"newerTiny\": 1e-300,\n"
                               "  \"newerObject\": {\n    \"a\": [\n      1,\n      null\n    ]\n  },\n"
                               "  \"newerList\": [\n    \"a\",\n    2\n  ],\n"
                               "  \"newerNothing\": null,\n";
    // adminMode comes first, and timeFormat and zLast come last, so the test sees both an update
    // in place and a removal around the unknown entries.
    writeFile("{\n  \"adminMode\": false,\n" + unknown + "  \"timeFormat\": \"12HR\",\n  \"zLast\": true\n}\n");
    {
        SettingsStoreService store(dir.path());
        ASSERT_TRUE(set(store, "adminMode", true).isSuccess());
        ASSERT_TRUE(callService(store, "remove", ValueMap{{"key", "timeFormat"}}).isSuccess());
        ASSERT_TRUE(set(store, "windowSize", "900.0,700.0").isSuccess());
    }
    // adminMode changes where it stands and timeFormat's line is gone. Every unknown entry is byte
    // for byte as written, including 3.0 beside 3, a number past 64 bits and 1e-300. The new
    // windowSize goes at the end.
    EXPECT_EQ(readFile(settingsPath()),
              "{\n  \"adminMode\": true,\n" + unknown + "  \"zLast\": true,\n  \"windowSize\": \"900.0,700.0\"\n}\n");
}

TEST_F(SettingsStoreTest, FileWrittenByHandKeepsItsValuesAsTheyWereWritten)
{
    // A mark at the start, a key given twice (its first place, its last value), an escaped key and
    // values on one line.
    writeFile("\xEF\xBB\xBF{\"a\":1, \"b\" : [1,2] ,\"a\":\"second\",\"k\\u0065y\":{\"x\":[]}}");
    SettingsStoreService store(dir.path());
    // The escaped key reads as key but holds an object, so only a, with its last value, is handed
    // over.
    EXPECT_EQ(callService(store, "get", ValueMap{{"keys", ValueList{"a", "key"}}}).value,
              Value(ValueMap{{"a", "second"}}));
    ASSERT_TRUE(set(store, "c", 1).isSuccess());
    // The mark is dropped and each entry gets its own line. Values keep their spacing as written,
    // such as [1,2] and {"x":[]}, and the key is written unescaped.
    EXPECT_EQ(readFile(settingsPath()),
              "{\n  \"a\": \"second\",\n  \"b\": [1,2],\n  \"key\": {\"x\":[]},\n  \"c\": 1\n}\n");
    EXPECT_TRUE(brokenFiles().isEmpty());
}

TEST_F(SettingsStoreTest, FailedWriteIsAnErrorAndIsRetried)
{
    // A file where the settings folder should be: nothing can be written.
    const QString blocked = dir.filePath("blocked");
    QFile blocker(blocked);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    SettingsStoreService store(blocked);
    const Reply reply = set(store, "adminMode", true);
    EXPECT_EQ(reply.status, Reply::Status::Error);
    EXPECT_EQ(reply.code, "write-failed");
    // The message names the blocked path.
    EXPECT_TRUE(reply.message.contains(blocked)) << qPrintable(reply.message);
    EXPECT_EQ(callService(store, "flush").code, "write-failed");

    // Once the obstacle is gone, a flush writes what is still pending.
    ASSERT_TRUE(QFile::remove(blocked));
    // The failed change stayed pending; with the file gone, the store can make the folder and
    // write it.
    EXPECT_TRUE(callService(store, "flush").isSuccess());
    SettingsStoreService reopened(blocked);
    EXPECT_EQ(callService(reopened, "getAll").value, Value(ValueMap{{"adminMode", true}}));
}

TEST_F(SettingsStoreTest, ChangeStillPendingIsWrittenWhenTheStoreCloses)
{
    {
        SettingsStoreService store(dir.path());
        // Not waited for: the write is still scheduled when the store goes (the host quitting).
        store.handle({"set", ValueMap{{"key", "windowSize"}, {"value", "900.0,700.0"}}}, [](Reply) {});
    }
    // The store's destruction wrote the pending windowSize.
    SettingsStoreService reopened(dir.path());
    EXPECT_EQ(callService(reopened, "getAll").value, Value(ValueMap{{"windowSize", "900.0,700.0"}}));
}

TEST_F(SettingsStoreTest, BrokenFileIsToldWithWhereItWentAndWhy)
{
    SettingsStoreService good(dir.path());
    // Having no settings file at all is not a broken file, so the report is null.
    EXPECT_EQ(callService(good, "brokenFile").value, Value());

    // 100 levels of nesting, past the limit of 64.
    writeFile("{\"adminMode\": " + QByteArray(100, '[') + QByteArray(100, ']') + "}");
    SettingsStoreService store(dir.path());
    const Reply report = callService(store, "brokenFile");
    ASSERT_TRUE(report.value.isMap()) << qPrintable(engine::debugString(report.value));
    EXPECT_EQ(report.value[u"path"], Value(settingsPath()));
    EXPECT_EQ(report.value[u"movedTo"], Value(dir.filePath(brokenFiles().value(0))));
    EXPECT_EQ(report.value[u"reason"], Value("it nests deeper than 64 levels"));
    // Only the owner can read the moved copy.
    EXPECT_EQ(modeOf(dir.filePath(brokenFiles().value(0))), 0600);
}

TEST_F(SettingsStoreTest, FileLargerThan64MBIsMovedAsideUnread)
{
    {
        // Sparse: the size is there without the disk space.
        QFile file(settingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte over 64 MiB, that is 67108865 bytes, which the store is expected to move aside
        // without reading.
        ASSERT_TRUE(file.resize(qint64(64) * 1024 * 1024 + 1));
    }
    SettingsStoreService store(dir.path());
    EXPECT_EQ(callService(store, "getAll").value, Value(ValueMap{}));
    EXPECT_EQ(callService(store, "brokenFile").value[u"reason"], Value("it is larger than 64 MB"));
    EXPECT_EQ(brokenFiles().size(), 1);
}

TEST_F(SettingsStoreTest, ValueThatWouldPassTheSizeLimitIsRefusedAndTheOldOneKept)
{
    // The second argument is a limit in bytes on the file the store would write.
    SettingsStoreService store(dir.path(), 200);
    ASSERT_TRUE(set(store, "appState", "small draft").isSuccess());
    // 300 characters cannot fit under 200 bytes, so the replacement is refused and small draft
    // stays.
    const Reply refused = set(store, "appState", QString(300, QLatin1Char('x')));
    EXPECT_EQ(refused.code, "too-large");
    EXPECT_TRUE(refused.message.contains(settingsPath())) << qPrintable(refused.message);
    EXPECT_TRUE(refused.message.contains("\"appState\"")) << qPrintable(refused.message);
    EXPECT_EQ(callService(store, "getAll").value, Value(ValueMap{{"appState", "small draft"}}));

    // A new key is refused the same way and adds nothing.
    const Reply fresh = set(store, "listOrder", ValueList{QString(300, QLatin1Char('y'))});
    EXPECT_EQ(fresh.code, "too-large");
    EXPECT_EQ(callService(store, "getAll").value, Value(ValueMap{{"appState", "small draft"}}));
    // Reopened with the same limit, the file holds only small draft.
    SettingsStoreService reopened(dir.path(), 200);
    EXPECT_EQ(callService(reopened, "getAll").value, Value(ValueMap{{"appState", "small draft"}}));
}

TEST_F(SettingsStoreTest, TheSizeLimitIsTheWrittenFilesSizeToTheByte)
{
    // Entries of every kind, one replaced, one removed and one of a type the store does not offer.
    writeFile(R"({"kept": {"a": [1, {"b": null}]}, "gone": 1})");
    // Runs the same seven steps on a store and returns every reply in order.
    const auto fill = [&](SettingsStoreService& store) {
        std::vector<Reply> replies;
        // The file grows at each step but the removal, which the next step outgrows: only the last can
        // pass a limit that the finished file meets.
        replies.push_back(set(store, "text", "short"));
        replies.push_back(set(store, "list", ValueList{"a", "", "ü"}));
        replies.push_back(set(store, "none", ValueList{}));
        replies.push_back(set(store, "number", 2.5));
        replies.push_back(callService(store, "remove", ValueMap{{"key", "gone"}}));
        replies.push_back(set(store, "text", "Café \"☕\"\n\t\u0001 and more"));
        replies.push_back(set(store, "flag", true));
        return replies;
    };
    qint64 written = 0;
    {
        SettingsStoreService store(dir.path());
        for (const Reply& reply : fill(store))
            ASSERT_TRUE(reply.isSuccess());
        // This is the size the finished file reached with no limit.
        written = QFileInfo(settingsPath()).size();
    }
    // A limit equal to that size must let the last step through and one byte less must refuse it,
    // so the limit counts the written file's bytes exactly, including the kept unoffered entry.
    for (const qint64 limit : {written, written - 1}) {
        // Each run restarts from the same file, because the previous run changed it.
        writeFile(R"({"kept": {"a": [1, {"b": null}]}, "gone": 1})");
        SettingsStoreService store(dir.path(), limit);
        const std::vector<Reply> replies = fill(store);
        // A successful reply carries an empty code.
        EXPECT_EQ(replies.back().code, limit == written ? QString() : QStringLiteral("too-large")) << limit;
    }
}

TEST_F(SettingsStoreTest, FullDiskLeavesTheFileAsItWasAndSaysSo)
{
    SettingsStoreService store(dir.path());
    ASSERT_TRUE(set(store, "listOrder", ValueList{"a", "b"}).isSuccess());
    const QByteArray before = readFile(settingsPath());
    {
        // While this object exists, writes fail as they would on a full disk.
        engine::SimulatedWriteFailure full;
        const Reply reply = set(store, "deviceId", "d-1");
        EXPECT_EQ(reply.code, "write-failed");
        // The message gives the path and the system's reason.
        EXPECT_EQ(reply.message, "Settings not saved. Could not write " + settingsPath() + ": No space left on device");
        EXPECT_EQ(callService(store, "flush").code, "write-failed");
        // The earlier file is left exactly as it was.
        EXPECT_EQ(readFile(settingsPath()), before);
    }
    // The pending deviceId is written once writes work again.
    EXPECT_TRUE(callService(store, "flush").isSuccess());
    SettingsStoreService reopened(dir.path());
    EXPECT_EQ(callService(reopened, "getAll").value,
              Value(ValueMap{{"listOrder", ValueList{"a", "b"}}, {"deviceId", "d-1"}}));
}

TEST_F(SettingsStoreTest, FileAndTheFolderItMakesAreTheOwnersAlone)
{
    // Neither level exists yet, so the store creates both.
    const QString folder = dir.filePath("config/brambleworx");
    SettingsStoreService store(folder);
    ASSERT_TRUE(set(store, "adminMode", true).isSuccess());
    EXPECT_EQ(modeOf(folder + "/settings.json"), 0600);
    EXPECT_EQ(modeOf(folder), 0700);
    // The outer folder the store had to make is also 0700.
    EXPECT_EQ(modeOf(dir.filePath("config")), 0700);
}
