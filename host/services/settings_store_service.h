#pragma once

#include "engine/native_service.h"

#include <QString>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <vector>

// The key-value settings store: a typed JSON file (bool, int, double, text, list of texts) that keeps
// 3 apart from 3.0 and the order of its keys. Changes apply in memory at once; the file is written
// atomically right after, and a change is answered once it is on disk.
class SettingsStoreService : public engine::NativeService {
public:
    // Empty folder: the application's config folder.
    explicit SettingsStoreService(QString folder = {});
    // Writes whatever is still pending.
    ~SettingsStoreService() override;

    QString filePath() const;
    // Writes pending changes now; false (with the reason in lastWriteError) when the file could not be written.
    bool flushNow();
    QString lastWriteError() const { return m_lastWriteError; }
    // The name a broken file was moved to at loading, if any.
    QString brokenFileMovedTo() const { return m_brokenMovedTo; }

private:
    void ensureLoaded();
    void load();
    void moveBrokenFileAside(const QString& why);
    void changed(engine::Responder respond);
    void writeAndAnswer();

    QString m_folder;
    bool m_loaded = false;
    nlohmann::ordered_json m_document = nlohmann::ordered_json::object();
    bool m_dirty = false;
    // Set when a broken file could not be moved aside: writing would destroy it.
    QString m_writeBlocked;
    QString m_lastWriteError;
    QString m_brokenMovedTo;
    std::vector<engine::Responder> m_waiting;
    QTimer m_writeTimer;
};
