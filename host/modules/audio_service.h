#pragma once

#include "engine/native_service.h"

#include <memory>

class QAudioOutput;
class QMediaPlayer;

// Plays a sound file or a ":/..." resource as a preview. The media player is made at the first
// play: start-up loads no multimedia back end.
class AudioService : public engine::NativeService {
public:
    AudioService();
    ~AudioService() override;

    bool playerCreated() const { return m_player != nullptr; }

private:
    void ensurePlayer();

    std::unique_ptr<QAudioOutput> m_output;
    std::unique_ptr<QMediaPlayer> m_player;
};
