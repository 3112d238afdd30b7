#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <functional>
#include <vector>

// The 800 ms fade of an entry's card before an operation writes. It belongs to the operation, not to
// the card: keyed by entry id (the list view recycles its widgets and reads the opacity from here), and
// the awaited fade always completes. An entry with no card on screen has nothing to fade: its write
// does not wait.
class EntryFades : public QObject {
    Q_OBJECT
public:
    static constexpr int kFadeMs = 800;
    // Whether a card of the entry is on screen now.
    using ShownCheck = std::function<bool(const QString& entryId)>;

    explicit EntryFades(QObject* parent = nullptr);

    // The views' answer to "is a card of this entry shown?"; without one every entry counts as shown.
    void setShownCheck(ShownCheck check);

    // Fades the entry out; completes when the fade has run its length, or at once when no card of the
    // entry is shown. A fade already running for the entry is joined, not restarted.
    QCoro::Task<void> fadeOut(QString entryId);

    bool isFading(const QString& entryId) const;
    // 1 when the entry is not fading, falling to 0 over the fade.
    double opacity(const QString& entryId) const;
    // Forgets a finished fade once the entry has left the list (or is shown again).
    void clear(const QString& entryId);

Q_SIGNALS:
    // Emitted on every frame of a fade and once when it ends, for repainting.
    void fadeChanged(const QString& entryId);
    void fadeFinished(const QString& entryId);

private:
    void tick();

    struct Fade {
        QElapsedTimer elapsed;
        bool finished = false;
        std::vector<std::coroutine_handle<>> waiters;
    };
    struct FadeAwaiter;
    QHash<QString, Fade> m_fades;
    QTimer m_frameTimer;
    ShownCheck m_shownCheck;
};

// All the entries' cards fade together: every fade is started, then each is joined in turn unless it has
// ended meanwhile (a second fadeOut of an ended fade would start it again). Nothing once fades is gone.
QCoro::Task<void> fadeOutTogether(QPointer<EntryFades> fades, QSet<QString> ids);
