#include "screens/help_page.h"

#include "domain/note_links.h"
#include "services/platform/package_info.h"
#include "widgets/kit/app_bar.h"
#include "widgets/kit/app_keys.h"
#include "widgets/kit/kit_icons.h"
#include "widgets/kit/navigator.h"
#include "widgets/kit/page_column.h"
#include "widgets/kit/snack_bar_host.h"
#include "widgets/main_app_bar.h"

#include <QPointer>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr int kTitleSize = 28;
constexpr int kMargin = 16;
constexpr int kParagraphSize = 16;
constexpr int kHeading1Size = 24;
constexpr int kHeading2Size = 20;
constexpr int kSectionGap = 20;
constexpr int kHeadingGap = 8;
constexpr int kParagraphGap = 8;

QCoro::Task<std::optional<VersionLine>> platformVersion()
{
    try {
        const PackageInfo info = co_await PackageInfo::fromPlatform();
        co_return VersionLine{info.version, info.buildNumber};
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

// Paragraphs at 16, level-1 headings at 24 and level-2 headings at 20, both bold. The Markdown reader
// sizes headings relative to the default font; that adjustment would override a fixed size, so it goes.
QTextCharFormat sized(QTextCharFormat format, int level)
{
    format.clearProperty(QTextFormat::FontSizeAdjustment);
    format.setProperty(QTextFormat::FontPixelSize, level == 1   ? kHeading1Size
                                                   : level == 2 ? kHeading2Size
                                                                : kParagraphSize);
    if (level == 1 || level == 2)
        format.setFontWeight(QFont::Bold);
    return format;
}

// Room above the section headings and between paragraphs.
QTextBlockFormat spaced(QTextBlockFormat format, int level)
{
    format.setTopMargin(level == 2 ? kSectionGap : 0);
    format.setBottomMargin(level == 1 || level == 2 ? kHeadingGap : kParagraphGap);
    return format;
}

void applyTextLook(QTextDocument* document)
{
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        QTextCursor cursor(block);
        cursor.setBlockFormat(spaced(block.blockFormat(), level));
        cursor.setBlockCharFormat(sized(block.charFormat(), level));
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(sized(fragment.charFormat(), level));
        }
    }
}

} // namespace

HelpPage::HelpPage(VersionSource versionSource, QWidget* parent)
    : QWidget(parent)
    , m_versionSource(versionSource ? std::move(versionSource) : VersionSource(platformVersion))
    , m_appBar(new AppBar)
    , m_browser(new QTextBrowser)
{
    setObjectName(QStringLiteral("helpPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_appBar->setObjectName(QStringLiteral("helpAppBar"));
    m_appBar->setTitle(QStringLiteral("Help & Info"));
    m_appBar->setTitleFont(appTitleFont(kTitleSize));
    QToolButton* back =
        AppBar::iconButton(kitIcon(KitIcon::Back), QStringLiteral("Back"), QStringLiteral("helpBackButton"));
    connect(back, &QToolButton::clicked, this, &HelpPage::goBack);
    m_appBar->setLeading(back);
    layout->addWidget(m_appBar);

    m_browser->setObjectName(QStringLiteral("helpText"));
    m_browser->setFrameShape(QFrame::NoFrame);
    // Links go to the default browser, never into the page.
    m_browser->setOpenLinks(false);
    m_browser->setOpenExternalLinks(false);
    m_browser->document()->setDocumentMargin(kMargin);
    QFont font = m_browser->font();
    font.setPixelSize(kParagraphSize);
    m_browser->document()->setDefaultFont(font);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &HelpPage::onLinkClicked);
    m_browser->viewport()->installEventFilter(this);
    layout->addWidget(m_browser, 1);

    showMarkdown(QStringLiteral("Loading..."));
    loadMarkdownWithVersion();
}

void HelpPage::loadMarkdownWithVersion()
{
    [](QPointer<HelpPage> page, VersionSource source) -> QCoro::Task<void> {
        std::optional<VersionLine> version;
        try {
            version = co_await source();
        } catch (const std::exception&) {
            // The help is built in: it is shown without the version line.
        }
        if (!page)
            co_return;
        page->showMarkdown(helpMarkdownWithVersion(helpMarkdown(), version));
        emit page->loaded();
    }(QPointer<HelpPage>(this), m_versionSource);
}

void HelpPage::showMarkdown(const QString& markdown)
{
    m_markdown = markdown;
    // Markdown without HTML: nothing in the text is read as markup beyond Markdown's own.
    m_browser->document()->setMarkdown(markdown, QTextDocument::MarkdownNoHTML);
    applyTextLook(m_browser->document());
    fitTextColumn();
    // The text went in through the document, which left the browser's cursor after its end: the page
    // opens at its title.
    m_browser->moveCursor(QTextCursor::Start);
}

void HelpPage::fitTextColumn()
{
    // The lines read as the settings page's column does: at most as wide as it, centred in a wider page.
    // The margins go into the document, so the browser still fills the page and scrolls at its edge.
    const int side = kMargin + qMax(0, (m_browser->viewport()->width() - kPageColumnMaxWidth) / 2);
    QTextFrame* root = m_browser->document()->rootFrame();
    QTextFrameFormat format = root->frameFormat();
    if (format.leftMargin() == side && format.rightMargin() == side)
        return;
    format.setLeftMargin(side);
    format.setRightMargin(side);
    root->setFrameFormat(format);
}

bool HelpPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_browser->viewport() && event->type() == QEvent::Resize)
        fitTextColumn();
    return QWidget::eventFilter(watched, event);
}

void HelpPage::onLinkClicked(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return;
    [](QPointer<HelpPage> page, QString link) -> QCoro::Task<void> {
        const bool opened = co_await openLink(link);
        if (opened || !page || !page->isVisible())
            co_return;
        if (SnackBarHost* snackBar = AppKeys::snackBarHost())
            snackBar->show(QStringLiteral("Couldn't open ") + link, false, SnackBarHost::kScreenDurationMs);
    }(QPointer<HelpPage>(this), url.toString());
}

void HelpPage::goBack()
{
    Navigator* navigator = AppKeys::navigator();
    if (navigator && navigator->currentPage() == this)
        navigator->pop();
}

HelpPage* openHelpPage()
{
    Navigator* navigator = AppKeys::navigator();
    if (!navigator)
        return nullptr;
    auto* page = new HelpPage;
    navigator->push(page);
    return page;
}
