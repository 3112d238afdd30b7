#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>

class QLabel;
class QTimer;
class SnackBar;
class QWidget;

// The app's one snack-bar host: a bar laid over the bottom of the main window's root widget. Messages
// wait their turn, so that a series of them (a restore's, then the page's verdict) is read in full and in
// order; an app-wide message takes the place of the one shown. Texts are shown as plain text.
class SnackBarHost : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultDurationMs = 2000;
    // Snack bars that a screen shows itself.
    static constexpr int kScreenDurationMs = 4000;

    explicit SnackBarHost(QWidget* host);
    ~SnackBarHost() override;

    // Shown for its whole time once the messages before it have had theirs.
    void show(const QString& text, bool isError = false, int durationMs = kDefaultDurationMs);
    // Shown at once in place of the current message; those waiting still follow.
    void replace(const QString& text, bool isError = false, int durationMs = kDefaultDurationMs);
    // Ends the current message's time: the next one waiting is shown.
    void hideCurrent();

    bool isShowing() const;
    QString currentText() const;
    bool currentIsError() const { return m_isError; }
    // The bar widget (objectName "snackBar"; its label "snackBarText").
    QWidget* bar() const;

signals:
    void shown(const QString& text, bool isError);
    void hidden();

private:
    struct Message {
        QString text;
        bool isError = false;
        int durationMs = 0;
    };

    void display(const Message& message);

    QPointer<SnackBar> m_bar;
    QTimer* m_timer;
    bool m_isError = false;
    std::deque<Message> m_waiting;
};
