#pragma once

#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

class AppLifecycle;
class AppState;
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
    AppState* appState() const { return m_appState.get(); }

    // Where the database lives and where the previous version's file is looked for; by default the
    // per-user application-support folder and the documents folder. Set before main().
    void setDataFolders(QString appSupportFolder, QString documentsFolder);

    // The start-up sequence; an error escaping it stops start-up before the root view is shown.
    QCoro::Task<void> main();

private:
    void onNotificationTap(std::optional<QString> payload);

    QPointer<QWidget> m_contentParent;
    std::optional<QString> m_appSupportFolder;
    std::optional<QString> m_documentsFolder;
    std::unique_ptr<AppLifecycle> m_lifecycle;
    std::unique_ptr<AppState> m_appState;
    // Taps that came before the application state existed.
    std::vector<std::optional<QString>> m_earlyTaps;
    QPointer<TheBrambleworx> m_rootView;
};

// Runs app.main() and reports an error that stops start-up to the host, which shows it and exits.
void startApp(AppComposition& app);
