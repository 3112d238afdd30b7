/*
 * SettingsManager is exercised against the fake settings and credential stores of TestHost.
 * reset() drops what the manager and the credential store hold in memory while the host's stored
 * values stay, so restart() stands for a new run. forEachKey walks every key of settings_table.
 * For each key, getterDefault gives what an absent value reads as and sampleValue gives a value
 * that differs from the default. Other tests cover the default write on first access, wrong stored
 * types, keys outside the table, special keys, the session token and the saved app state.
 */
#include "services/platform/package_info.h"
#include "services/settings/credential_store.h"
#include "services/settings/settings_manager.h"
#include "support/run_task.h"
#include "support/test_host.h"

#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <utility>

namespace {

// Calls f.operator()<Key>() for every key of the table.
template <typename F, std::size_t... I>
void forEachKey(F&& f, std::index_sequence<I...>)
{
    (f.template operator()<SettingsKey(I)>(), ...);
}

// Indices 0 to keys.size() - 1 are cast to SettingsKey, which relies on the keys being numbered
// consecutively from 0.
template <typename F>
void forEachKey(F&& f)
{
    forEachKey(std::forward<F>(f), std::make_index_sequence<settings_table::keys.size()>{});
}

QString text(std::string_view utf8)
{
    // The length is passed explicitly because a string_view need not be null-terminated.
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// What the table's getter default reads as.
template <SettingsKey Key>
SettingsRead<Key> getterDefault()
{
    using T = SettingsValue<Key>;
    // The table's read default for the key.
    constexpr const SettingsDefault& value = settingsKeyInfo(Key).read;
    // When the read type differs from the value type, an absent value reads as nullopt, whatever
    // the table holds. A string default is converted from UTF-8, and a string list reads as empty.
    if constexpr (!std::is_same_v<SettingsRead<Key>, T>)
        return std::nullopt;
    else if constexpr (std::is_same_v<T, QString>)
        return text(std::get<std::string_view>(value));
    else if constexpr (std::is_same_v<T, QStringList>)
        return {};
    else
        return std::get<T>(value);
}

// A value of the key's kind that no default has.
template <SettingsKey Key>
SettingsValue<Key> sampleValue()
{
    using T = SettingsValue<Key>;
    // A string names its key. A bool is the opposite of a bool default: a default of true gives
    // false, any other default gives true. Numbers are picked to differ from the defaults, and the
    // list is out of order.
    if constexpr (std::is_same_v<T, QString>)
        return QStringLiteral("set for ") + settingsKeyName(Key);
    else if constexpr (std::is_same_v<T, bool>)
        return !(std::holds_alternative<bool>(settingsKeyInfo(Key).read) && std::get<bool>(settingsKeyInfo(Key).read));
    else if constexpr (std::is_same_v<T, qint64>)
        return 4200000000LL; // beyond 32 bits
    else if constexpr (std::is_same_v<T, double>)
        return 312.5;
    else
        return QStringList{"b", "a"};
}

class SettingsManagerTest : public ::testing::Test {
protected:
    // Clears the state cached by other tests, so each test starts as a first run.
    void SetUp() override
    {
        SettingsManager::reset();
        CredentialStore::reset();
        // Another test of this program may have cached the version of a host that is gone.
        PackageInfo::resetCache();
    }
    void TearDown() override
    {
        SettingsManager::reset();
        CredentialStore::reset();
    }

    // A new run over the same stored settings.
    void restart()
    {
        SettingsManager::reset();
        CredentialStore::reset();
    }

    TestHost host;
};

TEST_F(SettingsManagerTest, FirstAccessWritesExactlyTheTenDefaults)
{
    EXPECT_FALSE(runTask(SettingsManager::isAdminMode()));
    // The defaults may be stored after the getter returns, so the test waits for them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.settings().keys().size() == 10; }, 5000));
    EXPECT_EQ(host.settings().keys(),
              (QStringList{"doneAnimation", "deletedAnimation", "moveAnimation", "alarmSoundTask", "alarmSoundAppt",
                           "adminMode", "autoBackupEnabled", "autoBackupFrequency", "devServerUrl", "prodServerUrl"}));
    EXPECT_EQ(host.settings().stored("doneAnimation"), engine::Value("Tick"));
    EXPECT_EQ(host.settings().stored("autoBackupEnabled"), engine::Value(true));
    EXPECT_TRUE(SettingsManager::hasPermissions());

    // Keys that are not among the ten still read as their getter defaults.
    EXPECT_EQ(runTask(SettingsManager::getTimeFormat()), QStringLiteral("24HR"));
    EXPECT_EQ(runTask(SettingsManager::getListPanelWidth()), 240.0);
    EXPECT_EQ(runTask(SettingsManager::getSyncCursor()), 0);
    EXPECT_TRUE(runTask(SettingsManager::getListOrder()).isEmpty());
    EXPECT_TRUE(runTask(SettingsManager::getWarnNoNotifications()));
    EXPECT_TRUE(runTask(SettingsManager::getListPanelVisible()));
    EXPECT_EQ(runTask(SettingsManager::getLastAutoBackupUtc()), std::nullopt);
    EXPECT_EQ(runTask(SettingsManager::getWindowSize()), std::nullopt);
}

// For each key, the test removes it, reads its absent default, sets a sample, reads the sample
// back, then reads it again after a restart.
TEST_F(SettingsManagerTest, EveryKeyRoundTripsAndReadsItsGetterDefaultWhenAbsent)
{
    host.credentials().setKeyringAvailable(true);
    forEachKey([&]<SettingsKey Key>() {
        SCOPED_TRACE(settingsKeyName(Key).toStdString());
        runTask(SettingsManager::remove(Key)); // the first access writes some
        // The value is absent now, so the getter default is read.
        EXPECT_EQ(runTask(SettingsManager::get<Key>()), getterDefault<Key>());

        const SettingsValue<Key> value = sampleValue<Key>();
        runTask(SettingsManager::set<Key>(value));
        EXPECT_EQ(runTask(SettingsManager::get<Key>()), value);
        restart();
        EXPECT_EQ(runTask(SettingsManager::get<Key>()), value) << "after a restart";
    });
}

// Of 1000 keys outside the table, none may be handed to the manager, and a later write must leave
// them stored.
TEST_F(SettingsManagerTest, OnlyTheKeysOfTheTableAreHandedOverAndTheOthersStay)
{
    // Keys of a newer version, say: the store keeps them, and reading them would cost every start.
    for (int i = 0; i < 1000; ++i)
        host.settings().setStored(QStringLiteral("unknownKey%1").arg(i), i);
    host.settings().setStored("timeFormat", "12HR");

    EXPECT_EQ(runTask(SettingsManager::getTimeFormat()), QStringLiteral("12HR"));
    // At most one handover for each key of the table.
    EXPECT_LE(host.settings().handedOver(), int(settings_table::keys.size()));
    runTask(SettingsManager::setAdminMode(true));
    EXPECT_EQ(host.settings().stored("unknownKey999"), engine::Value(999));
}

TEST_F(SettingsManagerTest, UnsetAnimationsAndSoundsReadAsNone)
{
    // Defaults are written first, so removing these keys leaves them truly absent.
    runTask(SettingsManager::ensureDefaults());
    for (SettingsKey key : {SettingsKey::DoneAnimation, SettingsKey::DeletedAnimation, SettingsKey::MoveAnimation,
                            SettingsKey::AlarmSoundTask, SettingsKey::AlarmSoundAppt})
        runTask(SettingsManager::remove(key));
    EXPECT_EQ(runTask(SettingsManager::getDoneAnimation()), std::nullopt);
    EXPECT_EQ(runTask(SettingsManager::getDeletedAnimation()), std::nullopt);
    EXPECT_EQ(runTask(SettingsManager::getMoveAnimation()), std::nullopt);
    EXPECT_EQ(runTask(SettingsManager::getAlarmSoundTask()), std::nullopt);
    EXPECT_EQ(runTask(SettingsManager::getAlarmSoundAppt()), std::nullopt);
}

// Wrong types behave in two ways: adminMode is rewritten in the store as its default, while
// listPanelWidth, syncCursor and listOrder only read as their getter defaults.
TEST_F(SettingsManagerTest, StoredValuesWinOverDefaultsAndWrongTypesReadAsAbsent)
{
    host.settings().setStored("doneAnimation", "None");
    host.settings().setStored("adminMode", "yes"); // wrong type: replaced by its default
    host.settings().setStored("listPanelWidth", "wide"); // wrong type: the getter's default
    host.settings().setStored("syncCursor", 12.5);
    host.settings().setStored("listOrder", engine::ValueList{engine::Value("a"), engine::Value(3)});

    EXPECT_EQ(runTask(SettingsManager::getDoneAnimation()), QStringLiteral("None"));
    EXPECT_FALSE(runTask(SettingsManager::isAdminMode()));
    // The rewrite may land later, so the test waits on the stored value.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.settings().stored("adminMode") == engine::Value(false); }, 5000));
    EXPECT_EQ(host.settings().stored("doneAnimation"), engine::Value("None"));
    EXPECT_EQ(runTask(SettingsManager::getListPanelWidth()), 240.0);
    // A fractional value where an integer is expected reads as 0.
    EXPECT_EQ(runTask(SettingsManager::getSyncCursor()), 0);
    // One non-string element makes the whole list read as empty.
    EXPECT_TRUE(runTask(SettingsManager::getListOrder()).isEmpty());
}

TEST_F(SettingsManagerTest, TypesSurviveARestart)
{
    runTask(SettingsManager::setListPanelWidth(312.5));
    runTask(SettingsManager::setSyncCursor(4200000000LL));
    runTask(SettingsManager::setListOrder({"b", "a"}));
    runTask(SettingsManager::setAdminMode(true));
    runTask(SettingsManager::setWindowSize(QSizeF(1200, 800)));
    restart();
    EXPECT_EQ(runTask(SettingsManager::getListPanelWidth()), 312.5);
    EXPECT_EQ(runTask(SettingsManager::getSyncCursor()), 4200000000LL);
    EXPECT_EQ(runTask(SettingsManager::getListOrder()), (QStringList{"b", "a"}));
    EXPECT_TRUE(runTask(SettingsManager::isAdminMode()));
    // The size is stored as text and parsed back after the restart.
    EXPECT_EQ(host.settings().stored("windowSize"), engine::Value("1200.0,800.0"));
    EXPECT_EQ(runTask(SettingsManager::getWindowSize()), QSizeF(1200, 800));
}

TEST_F(SettingsManagerTest, SpecialOperations)
{
    // Surrounding whitespace is trimmed before storing.
    runTask(SettingsManager::setProdServerUrl("  https://sync.example.org \n"));
    EXPECT_EQ(host.settings().stored("prodServerUrl"), engine::Value("https://sync.example.org"));
    EXPECT_EQ(runTask(SettingsManager::getActiveServerUrl()), QStringLiteral("https://sync.example.org"));

    // A stored value of the wrong type is read as absent, and its key is removed.
    host.settings().setStored("lastUsedListId", 42);
    restart();
    EXPECT_EQ(runTask(SettingsManager::getLastUsedListId()), std::nullopt);
    EXPECT_FALSE(host.settings().contains("lastUsedListId"));

    // The id stays stable until it is reset; after a reset a new random id is made.
    const QString first = runTask(SettingsManager::getInstallId());
    EXPECT_EQ(runTask(SettingsManager::getInstallId()), first);
    runTask(SettingsManager::resetInstallId());
    const QString second = runTask(SettingsManager::getInstallId());
    EXPECT_NE(second, first);
    EXPECT_EQ(QUuid::fromString(second).version(), QUuid::Random);

    // Any UTC instant; only the round trip matters.
    const QDateTime at = QDateTime::fromSecsSinceEpoch(1781000000, Qt::UTC);
    runTask(SettingsManager::setLastAutoBackupUtc(at));
    EXPECT_EQ(runTask(SettingsManager::getLastAutoBackupUtc()), at);
    // Unparsable text reads as absent after a restart.
    host.settings().setStored("lastAutoBackup", "not a time");
    restart();
    EXPECT_EQ(runTask(SettingsManager::getLastAutoBackupUtc()), std::nullopt);
}

// Without a keyring, the token is not in any settings entry, neither as a key nor as a value, and
// it is lost on restart. With a keyring, it is kept there under authToken and survives a restart.
TEST_F(SettingsManagerTest, SessionTokenNeverReachesTheSettingsStore)
{
    // No keyring (as in CI): the token lives in memory for the run only.
    host.credentials().setKeyringAvailable(false);
    runTask(SettingsManager::saveSession("dev-1", "Laptop", "me@example.org", "secret-token"));
    EXPECT_TRUE(runTask(SettingsManager::isLoggedIn()));
    EXPECT_EQ(runTask(SettingsManager::getAccountEmail()), QStringLiteral("me@example.org"));
    EXPECT_EQ(runTask(SettingsManager::getLastAccountEmail()), QStringLiteral("me@example.org"));
    EXPECT_EQ(runTask(SettingsManager::getDeviceName()), QStringLiteral("Laptop"));
    for (const auto& [key, value] : host.settings().all().entries()) {
        EXPECT_NE(key, QStringLiteral("authToken"));
        EXPECT_NE(value, engine::Value("secret-token")) << key.toStdString();
    }
    restart();
    EXPECT_FALSE(runTask(SettingsManager::isLoggedIn()));

    // With a keyring the token is kept there across runs.
    host.credentials().setKeyringAvailable(true);
    runTask(SettingsManager::saveSession("dev-1", "Laptop", "me@example.org", "secret-token"));
    EXPECT_EQ(host.credentials().stored("authToken"), QStringLiteral("secret-token"));
    restart();
    EXPECT_TRUE(runTask(SettingsManager::isLoggedIn()));
}

// Clearing drops the token and the current email and sets the sync cursor to 0, but keeps the last
// email and the install id.
TEST_F(SettingsManagerTest, ClearAccountSignsOutButKeepsTheLastEmail)
{
    host.credentials().setKeyringAvailable(true);
    runTask(SettingsManager::saveSession("dev-1", "Laptop", "me@example.org", "secret-token"));
    runTask(SettingsManager::setSyncCursor(99));
    const QString installId = runTask(SettingsManager::getInstallId());
    runTask(SettingsManager::clearAccount());
    EXPECT_FALSE(runTask(SettingsManager::isLoggedIn()));
    EXPECT_FALSE(host.credentials().contains("authToken"));
    EXPECT_EQ(runTask(SettingsManager::getSyncCursor()), 0);
    EXPECT_EQ(runTask(SettingsManager::getAccountEmail()), std::nullopt);
    EXPECT_EQ(runTask(SettingsManager::getLastAccountEmail()), QStringLiteral("me@example.org"));
    EXPECT_EQ(runTask(SettingsManager::getInstallId()), installId);
}

TEST_F(SettingsManagerTest, SavedAppState)
{
    // Clearing with nothing saved does not create the key.
    runTask(SettingsManager::clearAppStateTaskEditData());
    EXPECT_FALSE(host.settings().contains("appState"));

    nlohmann::ordered_json draft = {{"title", "Buy milk"}};
    runTask(SettingsManager::saveAppState(draft, QStringLiteral("task-1")));
    // The version and build come from the host's package info; the task id and the editor data
    // follow them.
    EXPECT_EQ(
        host.settings().stored("appState"),
        engine::Value(R"({"version":"2.1.0","build":"42","taskId":"task-1","taskEditorData":{"title":"Buy milk"}})"));
    // The saved state does not trigger the defaults.
    EXPECT_FALSE(host.settings().contains("doneAnimation"));

    // Clearing the edit data keeps the record, with the task and its data set to null.
    runTask(SettingsManager::clearAppStateTaskEditData());
    EXPECT_EQ(host.settings().stored("appState"),
              engine::Value(R"({"version":"2.1.0","build":"42","taskId":null,"taskEditorData":null})"));

    // Malformed JSON and JSON that is not an object both load as absent.
    host.settings().setStored("appState", "{broken");
    restart();
    EXPECT_EQ(runTask(SettingsManager::loadAppState()), std::nullopt);
    host.settings().setStored("appState", "[1,2]");
    restart();
    EXPECT_EQ(runTask(SettingsManager::loadAppState()), std::nullopt);
    // Clearing the whole state removes the key.
    runTask(SettingsManager::clearAppState());
    EXPECT_FALSE(host.settings().contains("appState"));
}

// The key reads as absent until a value is stored, and then reads back exactly as stored.
TEST_F(SettingsManagerTest, SignupKeyComesFromTheStoreOnly)
{
    EXPECT_EQ(runTask(SettingsManager::getSignupKey()), std::nullopt);
    host.settings().setStored("signupKey", "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQ");
    restart();
    EXPECT_EQ(runTask(SettingsManager::getSignupKey()), QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQ"));
}

} // namespace
