#include "host_fixture.h"

#include "services/audio_service.h"

#include "engine/channels.h"

#include <QDataStream>
#include <QFile>

using engine::ValueMap;

TEST_F(HostFixture, AudioLoadsNoPlayerUntilASoundIsPlayed)
{
    createWindow();
    auto* audio = static_cast<AudioService*>(window->viewController()->registry().service(engine::channels::Audio));
    ASSERT_NE(audio, nullptr);
    EXPECT_FALSE(audio->playerCreated());

    EXPECT_TRUE(fakeApp.call(engine::channels::Audio, "stop").isSuccess());
    const auto missing = fakeApp.call(engine::channels::Audio, "play", ValueMap{{"path", "/no/such/sound.wav"}});
    EXPECT_EQ(missing.code, "not-found");
    EXPECT_FALSE(audio->playerCreated());
}

namespace {

// A short silent 16-bit mono WAV file.
QByteArray silentWav()
{
    const quint32 sampleRate = 8000;
    const quint32 dataSize = sampleRate / 10 * 2;
    QByteArray wav;
    QDataStream out(&wav, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + dataSize);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << sampleRate << quint32(sampleRate * 2) << quint16(2) << quint16(16);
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
    auto* audio = static_cast<AudioService*>(window->viewController()->registry().service(engine::channels::Audio));
    EXPECT_TRUE(audio->playerCreated());
    EXPECT_TRUE(fakeApp.call(engine::channels::Audio, "stop").isSuccess());
}
