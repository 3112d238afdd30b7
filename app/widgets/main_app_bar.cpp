/*
 * Supplies the home page's shared look: its own line icons, the title font, drawer headers in that
 * font, and the main app bar. The font files are registered once per run from their resource
 * bytes. appTitleFont falls back to a sans-serif style hint when no family loaded. buildMainAppBar
 * wires each button to an optional callback and disables the search and done buttons when their
 * callback is empty.
 */
#include "widgets/main_app_bar.h"

#include "widgets/kit/app_bar.h"
#include "widgets/kit/app_theme.h"
#include "widgets/kit/kit_icons.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPainterPath>
#include <QResource>
#include <QStringList>
#include <QToolButton>

namespace {

const QString kTitle = QStringLiteral("The Brambleworx");
constexpr int kTitleSize = 25;

// A bundled file's bytes where the resource keeps them, without a copy when it is stored uncompressed.
// The app's resources stay loaded until after the application object is gone.
QByteArray resourceBytes(const QString& path)
{
    const QResource resource(path);
    if (!resource.isValid())
        return {};
    if (resource.compressionAlgorithm() == QResource::NoCompression)
        return QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), resource.size());
    return resource.uncompressedData();
}

// Registers the bundled font once per run; its family, or empty when it could not be loaded. From the
// bytes, not the path: a font registered by its path is read into memory twice over.
QString titleFamily()
{
    // A function-local static is initialised once, even across threads, so the fonts are added to
    // the font database a single time. Every later call returns the same family.
    static const QString family = [] {
        QString found;
        for (const char* file : {":/assets/fonts/Comfortaa-Regular.ttf", ":/assets/fonts/Comfortaa-Bold.ttf"}) {
            const int id = QFontDatabase::addApplicationFontFromData(resourceBytes(QString::fromLatin1(file)));
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            // Both files are registered, but only the family of the first one that loads is kept.
            // A failed load gives id -1, whose family list is empty.
            if (found.isEmpty() && !families.isEmpty())
                found = families.first();
        }
        return found;
    }();
    return family;
}

// Paths on a 24 x 24 grid.
QPainterPath homeIconPath(HomeIcon which)
{
    QPainterPath p;
    switch (which) {
    case HomeIcon::Checklist:
        // Each pass draws a tick from x 3 to 9 and a line from x 12 to 21. For y 8 the tick runs
        // (3,8), (5,10), (9,6), and y 16 gives the second row.
        for (int y : {8, 16}) {
            p.moveTo(3, y);
            p.lineTo(5, y + 2);
            p.lineTo(9, y - 2);
            p.moveTo(12, y);
            p.lineTo(21, y);
        }
        break;
    case HomeIcon::ListAdd:
        for (int y : {6, 11}) {
            p.moveTo(3, y);
            p.lineTo(15, y);
        }
        p.moveTo(3, 16);
        p.lineTo(10, 16);
        // The plus sits at the lower right, centred on (17, 16.5): a vertical stroke from y 12 to
        // 21 and a horizontal stroke from x 12.5 to 21.5.
        p.moveTo(17, 12);
        p.lineTo(17, 21);
        p.moveTo(12.5, 16.5);
        p.lineTo(21.5, 16.5);
        break;
    }
    return p;
}

} // namespace

QIcon homeIcon(HomeIcon which)
{
    return lineIcon(homeIconPath(which), QColor(AppColors::onSurfaceVariant));
}

QFont appTitleFont(int pixelSize)
{
    QFont font;
    const QString family = titleFamily();
    if (family.isEmpty())
        font.setStyleHint(QFont::SansSerif);
    else
        font.setFamilies({family, QStringLiteral("sans-serif")});
    font.setPixelSize(pixelSize);
    return font;
}

QLabel* makeDrawerHeader(const QString& text, int pixelSize, const QString& objectName)
{
    auto* label = new QLabel(text);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setFont(appTitleFont(pixelSize));
    label->setFixedHeight(80);
    label->setContentsMargins(16, 0, 16, 0);
    label->setAlignment(Qt::AlignVCenter | Qt::AlignLeading);
    // Without auto-fill the label would not paint the Window colour set below as its background.
    label->setAutoFillBackground(true);
    QPalette p = label->palette();
    p.setColor(QPalette::Window, QColor(AppColors::primaryContainer));
    p.setColor(QPalette::WindowText, QColor(AppColors::onPrimaryContainer));
    label->setPalette(p);
    return label;
}

AppBar* buildMainAppBar(const std::optional<TaskList>& list, std::function<void()> openMenu,
                        std::function<void()> openSearch, std::function<void(const TaskList& list)> openDonePage)
{
    auto* bar = new AppBar;
    bar->setObjectName(QStringLiteral("mainAppBar"));
    bar->setTitle(kTitle);
    bar->setTitleFont(appTitleFont(kTitleSize));

    QToolButton* menu =
        AppBar::iconButton(kitIcon(KitIcon::Menu), QStringLiteral("Menu"), QStringLiteral("menuButton"));
    // The callback is moved into the slot and checked on each click, because calling an empty
    // std::function throws.
    QObject::connect(menu, &QToolButton::clicked, menu, [openMenu = std::move(openMenu)] {
        if (openMenu)
            openMenu();
    });
    bar->setLeading(menu);

    QList<QWidget*> actions;
    QToolButton* search =
        AppBar::iconButton(kitIcon(KitIcon::Search), QStringLiteral("Search"), QStringLiteral("searchButton"));
    search->setEnabled(openSearch != nullptr);
    QObject::connect(search, &QToolButton::clicked, search, [openSearch = std::move(openSearch)] {
        if (openSearch)
            openSearch();
    });
    actions << search;
    if (list) {
        QToolButton* done = AppBar::iconButton(homeIcon(HomeIcon::Checklist), QStringLiteral("Done items"),
                                               QStringLiteral("donePageButton"));
        done->setEnabled(openDonePage != nullptr);
        // The list is captured by value as it was when the bar was built. A later rename reaches
        // the done page only once the bar is built again.
        QObject::connect(done, &QToolButton::clicked, done, [openDonePage = std::move(openDonePage), shown = *list] {
            if (openDonePage)
                openDonePage(shown);
        });
        actions << done;
    }
    bar->setActions(actions);
    return bar;
}
