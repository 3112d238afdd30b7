#pragma once

#include "presentation/help_text.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class AppBar;
class QTextBrowser;
class QUrl;

// The full page "Help & Info": the built-in help, followed by a rule and the running application's
// version and build number. It shows "Loading..." until the text has been put together. Web links open
// in the default browser; the page itself never follows a link. The back button leaves it. Its lines are
// no wider than the settings page's column.
class HelpPage : public QWidget {
    Q_OBJECT
public:
    // The version line, or none when it cannot be read.
    using VersionSource = std::function<QCoro::Task<std::optional<VersionLine>>()>;

    // versionSource: the platform's information about the running application unless given.
    explicit HelpPage(VersionSource versionSource = {}, QWidget* parent = nullptr);

    AppBar* appBar() const { return m_appBar; }
    QTextBrowser* browser() const { return m_browser; }
    // The Markdown shown.
    const QString& markdown() const { return m_markdown; }

    // Puts the shown text together: the help text and the version line (started when the page opens and
    // not awaited).
    void loadMarkdownWithVersion();

signals:
    // The text has been put together and shown.
    void loaded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showMarkdown(const QString& markdown);
    // Side margins that cap the text column's width at the page's width now.
    void fitTextColumn();
    void onLinkClicked(const QUrl& url);
    void goBack();

    VersionSource m_versionSource;
    AppBar* m_appBar;
    QTextBrowser* m_browser;
    QString m_markdown;
};

// Opens the help page on top of the app-wide navigator's pages; null without a navigator.
HelpPage* openHelpPage();
