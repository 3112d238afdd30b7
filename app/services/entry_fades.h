#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <vector>

// The 800 ms fade of an entry's card before an operation writes. It belongs to the operation, not to
// the card: keyed by entry id, it runs whether or not a card for the entry is on screen (the list
// view recycles its widgets and reads the opacity from here), and the awaited fade always completes.
class EntryFades : public QObject {
    Q_OBJECT
public:
    static constexpr int kFadeMs = 800;

    explicit EntryFades(QObject* parent = nullptr);

    // Fades the entry out; completes when the fade has run its length. A fade already running for
    // the entry is joined, not restarted.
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
};
