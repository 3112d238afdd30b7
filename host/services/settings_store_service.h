#pragma once

#include "settings_document.h"

#include "engine/bounded_json.h"
#include "engine/native_service.h"

#include <QString>
#include <QTimer>

#include <vector>

// The key-value settings store: a typed JSON file (bool, int, double, text, list of texts) that keeps
// 3 apart from 3.0 and the order of its keys. The app asks for the keys it knows ("get"); the others
// stay as the file wrote them and are written back unchanged. Changes apply in memory at once; the
// file is written whole right after (0600, in a folder made 0700), and a change is answered once it
// is on disk, or with the error "write-failed" naming the file and the cause. A change that would
// make the file larger than 64 MB is refused ("too-large"). A file that cannot be read, is not a JSON
// object, is larger than 64 MB or nests deeper than the app ever writes is moved aside; "brokenFile"
// tells.
class SettingsStoreService : public engine::NativeService {
public:
    // Empty folder: the application's config folder. The size limit is far beyond anything the app
    // writes: a larger file is broken, and reading it would cost the memory of many copies.
    explicit SettingsStoreService(QString folder = {}, qint64 maxFileBytes = engine::JsonLimits{}.maxBytes);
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
    // The refusal's text when setting `key` to `value` would make the file too large.
    QString refuseIfTooLarge(const std::string& key, const SettingsDocument::Json& value);

    QString m_folder;
    qint64 m_maxFileBytes;
    bool m_loaded = false;
    SettingsDocument m_document;
    bool m_dirty = false;
    // Set when a broken file could not be moved aside: writing would destroy it.
    QString m_writeBlocked;
    QString m_lastWriteError;
    QString m_brokenMovedTo;
    QString m_brokenReason;
    std::vector<engine::Responder> m_waiting;
    QTimer m_writeTimer;
};
