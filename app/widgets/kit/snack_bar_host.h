#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QLabel;
class QTimer;
class SnackBar;
class QWidget;

// The app's one snack-bar host: a bar laid over the bottom of the main window's root widget. A new
// message hides the current one at once. Texts are shown as plain text.
class SnackBarHost : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultDurationMs = 2000;
    // Snack bars that a screen shows itself.
    static constexpr int kScreenDurationMs = 4000;

    explicit SnackBarHost(QWidget* host);
    ~SnackBarHost() override;

    void show(const QString& text, bool isError = false, int durationMs = kDefaultDurationMs);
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
    QPointer<SnackBar> m_bar;
    QTimer* m_timer;
    bool m_isError = false;
};
