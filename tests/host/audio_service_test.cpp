#include "host_fixture.h"

#include "services/audio_service.h"

#include "engine/channels.h"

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
