/*
 * Checks that the audio and credentials channels are served by modules loaded on first use. It
 * also checks that a module whose file is absent or is not a library answers unavailable and names
 * the file. Finally, the audio service must create its player only when asked to play a file that
 * exists. Fixture tests go through fake app calls to the window's registry, while the others call
 * a service's handle directly with a callback that stores the reply.
 */
#include "host_fixture.h"

#include "audio_service.h"
#include "services/module_service.h"

#include "engine/channels.h"

#include <QDataStream>
#include <QFile>

using engine::ValueMap;

TEST_F(HostFixture, AudioAndKeyringModulesLoadAtTheirFirstCallOnly)
{
    createWindow();
    // The registry returns the channel's service by its base type; the static cast assumes both
    // channels are registered as module services, and the next assertion only checks for null.
    auto* audio = static_cast<ModuleService*>(window->viewController()->registry().service(engine::channels::Audio));
    auto* keyring =
        static_cast<ModuleService*>(window->viewController()->registry().service(engine::channels::Credentials));
    ASSERT_TRUE(audio && keyring);
    EXPECT_FALSE(audio->isLoaded());
    EXPECT_FALSE(keyring->isLoaded());

    // A stop call on the audio channel is enough to load the audio module, while the credentials
    // module stays unloaded, so loading happens per channel.
    EXPECT_TRUE(fakeApp.call(engine::channels::Audio, "stop").isSuccess());
    EXPECT_TRUE(audio->isLoaded());
    EXPECT_FALSE(keyring->isLoaded());
    // Once loaded, the module checks the path itself: a file that does not exist answers
    // not-found.
    const auto missing = fakeApp.call(engine::channels::Audio, "play", ValueMap{{"path", "/no/such/sound.wav"}});
    EXPECT_EQ(missing.code, "not-found");
}

TEST(ModuleServiceTest, AModuleThatCannotBeLoadedAnswersUnavailableWithTheReason)
{
    QTemporaryDir folder;
    QFile garbage(folder.filePath("libbrambleworx_audio.so"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a library");
    garbage.close();

    // The first name is a file holding plain text rather than a library, and the second does not
    // exist at all; both must answer unavailable with the file name in the message.
    for (const QString& name : {QStringLiteral("libbrambleworx_audio.so"), QStringLiteral("libnothing_here.so")}) {
        ModuleService service(name, 0, folder.path());
        engine::Reply reply;
        // The callback copies the reply out, and the test reads it right after handle returns, so
        // the reply is expected to arrive before handle returns.
        service.handle(engine::MethodCall{QStringLiteral("stop"), {}}, [&](engine::Reply r) { reply = std::move(r); });
        EXPECT_EQ(reply.code, "unavailable") << name.toStdString();
        EXPECT_TRUE(reply.message.contains(name)) << reply.message.toStdString();
        EXPECT_FALSE(service.isLoaded());
    }
}

TEST(AudioServiceTest, NoPlayerUntilAnExistingSoundIsPlayed)
{
    AudioService audio;
    engine::Reply reply;
    audio.handle(engine::MethodCall{QStringLiteral("play"), ValueMap{{"path", "/no/such/sound.wav"}}},
                 [&](engine::Reply r) { reply = std::move(r); });
    EXPECT_EQ(reply.code, "not-found");
    EXPECT_FALSE(audio.playerCreated());
}

namespace {

// A short silent 16-bit mono WAV file.
QByteArray silentWav()
{
    const quint32 sampleRate = 8000;
    // Eight thousand samples a second for a tenth of a second at two bytes each gives 800 samples,
    // or 1600 bytes of data.
    const quint32 dataSize = sampleRate / 10 * 2;
    QByteArray wav;
    QDataStream out(&wav, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    // The RIFF size counts everything after this field: the 36 header bytes that follow plus the
    // data bytes.
    out << quint32(36 + dataSize);
    out.writeRawData("WAVEfmt ", 8);
    // The format chunk is 16 bytes long: PCM, one channel, the sample rate, bytes per second (rate
    // times two), two bytes per frame and 16 bits per sample.
    out << quint32(16) << quint16(1) << quint16(1) << sampleRate << quint32(sampleRate * 2) << quint16(2)
        << quint16(16);
    out.writeRawData("data", 4);
    out << dataSize;
    wav.append(QByteArray(int(dataSize), '\0'));
    return wav;
}

} // namespace

TEST_F(HostFixture, PlayingAFileStartsThePlayer)
{
    createWindow();
    QTemporaryDir folder;
    QFile sound(folder.filePath("alarm.wav"));
    ASSERT_TRUE(sound.open(QIODevice::WriteOnly));
    sound.write(silentWav());
    sound.close();

    EXPECT_TRUE(fakeApp.call(engine::channels::Audio, "play", ValueMap{{"path", sound.fileName()}}).isSuccess());
    auto* module = static_cast<ModuleService*>(window->viewController()->registry().service(engine::channels::Audio));
    // The module service exposes what it loaded; the dynamic cast confirms the loaded object is
    // the audio service itself.
    auto* audio = dynamic_cast<AudioService*>(module->loaded());
    ASSERT_NE(audio, nullptr);
    EXPECT_TRUE(audio->playerCreated());
    EXPECT_TRUE(fakeApp.call(engine::channels::Audio, "stop").isSuccess());
}
