#pragma once

#include "domain/search.h"
#include "widgets/kit/tap_row.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <vector>

// The rows of the search page's results, painted: a group's grey band, and a match.

class SearchHeaderWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 36;

    explicit SearchHeaderWidget(QWidget* parent = nullptr);
    void setTitle(const QString& title);
    QString title() const { return m_title; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
};

// A match: a 24-point icon, the title with its hits in bold on one line (cut short with an ellipsis), and
// below it, when there is one, a grey italic line. A tap opens it.
class SearchResultWidget : public TapRow {
    Q_OBJECT
public:
    static constexpr int kHeight = 48;
    static constexpr int kHeightWithDetail = 64;
    static int heightFor(const QString& detail) { return detail.isEmpty() ? kHeight : kHeightWithDetail; }

    explicit SearchResultWidget(QWidget* parent = nullptr);
    void bind(const QString& iconPath, std::vector<TextRun> title, const QString& detail);

    const std::vector<TextRun>& titleRuns() const { return m_title; }
    QString detail() const { return m_detail; }
    // The title as plain text, hits and all.
    QString titleText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_icon;
    std::vector<TextRun> m_title;
    QString m_detail;
};
