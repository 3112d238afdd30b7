#pragma once

// Host-side fakes of every native service, as the test host registers them. Each answers through the
// same channel messages as the real host; tests pre-seed and inspect them directly.
//
// Every fake records the calls it received (calls(), callCount()) and can be scripted to fail:
// failNextCall(code) answers the next call with that error; failEveryCall(code) until stopFailing().
// Arguments the real host would reject (a missing key, a wrong type) are answered with the error
// "bad-args", so a malformed call from the app shows up in a test.

#include "engine/channel_endpoint.h"
#include "engine/native_service.h"

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QStringList>

#include <deque>
#include <optional>

class FakeService : public engine::NativeService {
public:
    void handle(const engine::MethodCall& call, engine::Responder respond) override;

    // Every call received, in order, failed ones included.
    const QList<engine::MethodCall>& calls() const { return m_calls; }
    int callCount(const QString& method) const;
    void clearCalls() { m_calls.clear(); }

    void failNextCall(QString code, QString message = {});
    void failEveryCall(QString code, QString message = {});
    void stopFailing();

protected:
    static void badArgs(const engine::Responder& respond, const QString& what);

private:
    struct Failure {
        QString code;
        QString message;
        bool sticky = false;
    };

    QList<engine::MethodCall> m_calls;
    std::optional<Failure> m_failure;
};

// The key-value settings store: an in-memory map in insertion order. Writes (set, remove) are
// counted; flush answers at once, as every write is already "on disk".
class FakeSettingsStore : public FakeService {
public:
    FakeSettingsStore();

    void setStored(const QString& key, engine::Value value);
    // The stored value, or null when the key is absent.
    engine::Value stored(const QString& key) const;
    bool contains(const QString& key) const;
    void removeStored(const QString& key);
    const engine::ValueMap& all() const { return m_values; }
    QStringList keys() const;

    // set and remove calls that the app made (pre-seeding does not count).
    int writeCount() const { return m_writes; }
    int flushCount() const { return m_flushes; }
    // Values that reads handed to the app.
    int handedOver() const { return m_handedOver; }

    // A set whose text value is longer than this is refused "too-large", as a value that would make
    // the real file too large.
    void refuseTextsLongerThan(qsizetype length) { m_longestText = length; }

    // What brokenFile answers: {path, movedTo, reason}; null (the default) for none.
    void setBrokenFile(engine::Value report) { m_brokenFile = std::move(report); }

private:
    engine::ValueMap m_values;
    engine::Value m_brokenFile;
    std::optional<qsizetype> m_longestText;
    int m_writes = 0;
    int m_flushes = 0;
    int m_handedOver = 0;
};

// A scripted screen: the window's client-area frame and the visible frame of its screen (none when
// the screen is unknown). setFrame moves the scripted frame.
class FakeWindow : public FakeService {
public:
    FakeWindow();

    void setFrameRect(const QRectF& frame) { m_frame = frame; }
    QRectF frameRect() const { return m_frame; }
    void setScreenRect(std::optional<QRectF> screen) { m_screen = screen; }
    std::optional<QRectF> screenRect() const { return m_screen; }

    QStringList titles() const { return m_titles; }
    QString title() const { return m_titles.isEmpty() ? QString() : m_titles.last(); }
    QList<QSizeF> minimumSizes() const { return m_minimumSizes; }
    QList<QRectF> framesSet() const { return m_framesSet; }

private:
    QRectF m_frame{QPointF(100, 100), QSizeF(1200, 800)};
    std::optional<QRectF> m_screen = QRectF(0, 0, 1920, 1050);
    QStringList m_titles;
    QList<QSizeF> m_minimumSizes;
    QList<QRectF> m_framesSet;
};

// Records the URLs it opens; anything but http and https is refused, as by the real host.
class FakeUrlOpener : public FakeService {
public:
    FakeUrlOpener();
    QStringList openedUrls() const { return m_opened; }
    QStringList refusedUrls() const { return m_refused; }

private:
    QStringList m_opened;
    QStringList m_refused;
};

// The operating system's zone name; make it fail with failEveryCall.
class FakeTimeZone : public FakeService {
public:
    FakeTimeZone();
    void setZoneName(QString name) { m_name = std::move(name); }
    QString zoneName() const { return m_name; }

private:
    QString m_name = QStringLiteral("America/New_York");
};

class FakeAppInfo : public FakeService {
public:
    FakeAppInfo();
    void setVersion(QString version, QString buildNumber);

private:
    QString m_version = QStringLiteral("2.1.0");
    QString m_buildNumber = QStringLiteral("42");
};

// The secure credential store. By default there is no keyring, as on CI: every call answers the
// error "no-keyring", and the app must get by with the secret in memory. setKeyringAvailable(true)
// gives a working in-memory store.
class FakeCredentials : public FakeService {
public:
    FakeCredentials();

    void setKeyringAvailable(bool available) { m_available = available; }
    bool keyringAvailable() const { return m_available; }

    void setStored(const QString& name, const QString& secret) { m_secrets.insert(name, secret); }
    std::optional<QString> stored(const QString& name) const;
    bool contains(const QString& name) const { return m_secrets.contains(name); }

private:
    bool m_available = false;
    QHash<QString, QString> m_secrets;
};

// Local notifications: initialisation and permissions always succeed. tap() sends the host-to-app
// "notificationTapped" message with the payload (a text, or null).
class FakeNotifications : public FakeService {
public:
    explicit FakeNotifications(engine::ChannelEndpoint* hostEndpoint);
    void tap(const engine::Value& payload);

private:
    engine::ChannelEndpoint* m_host;
};

class FakeAudio : public FakeService {
public:
    FakeAudio();
    QStringList played() const { return m_played; }
    int stopCount() const { return m_stops; }

private:
    QStringList m_played;
    int m_stops = 0;
};

// Open and save panels answer from one queue, in order; an empty queue answers null (cancelled).
// calls() shows what each panel was asked with (title, filters, directory, suggested name).
class FakeFilePanels : public FakeService {
public:
    FakeFilePanels();
    void queueAnswer(const QString& path) { m_answers.push_back(path); }
    void queueCancel() { m_answers.push_back(engine::Value()); }
    std::size_t pendingAnswers() const { return m_answers.size(); }

private:
    std::deque<engine::Value> m_answers;
};

// The host's end of the lifecycle channel: records the app's startupFailed messages and quit requests.
// The host-to-app messages are sent by TestHost.
class FakeLifecycle : public FakeService {
public:
    FakeLifecycle();
    QStringList startupFailures() const { return m_failures; }
    int quitCount() const { return callCount(QStringLiteral("quit")); }

private:
    QStringList m_failures;
};

// A service that is registered and answers every method "not implemented" (device_info, share).
class UnimplementedService : public engine::NativeService {};
