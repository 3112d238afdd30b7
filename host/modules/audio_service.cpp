/*
 * Registers play and stop. play checks the path, makes the output and player on first use, then
 * swaps the source and answers success as soon as playback is requested.
 */
#include "audio_service.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

AudioService::AudioService()
{
    addMethod(QStringLiteral("play"), [this](const engine::Value& args, engine::Responder respond) {
        const QString path = args[u"path"].toString();
        // A missing path, an empty path or a directory answers not-found before any player exists.
        if (path.isEmpty() || !QFileInfo(path).isFile()) {
            respond(engine::Reply::error(QStringLiteral("not-found"),
                                         QStringLiteral("The sound file \"%1\" does not exist.").arg(path)));
            return;
        }
        ensurePlayer();
        // Stopping first replaces whatever sound is still playing.
        m_player->stop();
        // Resources (":/...") go to the player as qrc URLs.
        m_player->setSource(path.startsWith(QLatin1String(":/"))
                                ? QUrl(QStringLiteral("qrc") + path)
                                : QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
        m_player->play();
        respond(engine::Reply::success());
    });

    addMethod(QStringLiteral("stop"), [this](const engine::Value&, engine::Responder respond) {
        if (m_player)
            m_player->stop();
        // stop succeeds even if nothing was ever played, and it makes no player.
        respond(engine::Reply::success());
    });
}

AudioService::~AudioService()
{
    // The player refers to its output.
    m_player.reset();
    // The player is reset before the output it refers to.
    m_output.reset();
}

void AudioService::ensurePlayer()
{
    if (m_player)
        return;
    m_output = std::make_unique<QAudioOutput>();
    m_player = std::make_unique<QMediaPlayer>();
    m_player->setAudioOutput(m_output.get());
    // Playback errors after play has answered only reach this warning.
    QObject::connect(m_player.get(), &QMediaPlayer::errorOccurred, [](QMediaPlayer::Error, const QString& message) {
        qWarning("Sound playback failed: %s", qPrintable(message));
    });
}
