#pragma once

#include <QPointer>

#include <memory>

#include <qcoro/qcorotask.h>

class AppLifecycle;
class QWidget;
class TheBrambleworx;

// Everything the app's main creates, owned for the run by the host's app runtime. The composition root:
// the one place where the app's objects are made and wired.
class AppComposition {
public:
    explicit AppComposition(QWidget* contentParent);
    ~AppComposition();

    QWidget* contentParent() const { return m_contentParent; }
    TheBrambleworx* rootView() const { return m_rootView; }

    // The start-up sequence; an error escaping it stops start-up before the root view is shown.
    QCoro::Task<void> main();

private:
    QPointer<QWidget> m_contentParent;
    std::unique_ptr<AppLifecycle> m_lifecycle;
    QPointer<TheBrambleworx> m_rootView;
};

// Runs app.main() and reports an error that stops start-up to the host, which shows it and exits.
void startApp(AppComposition& app);
