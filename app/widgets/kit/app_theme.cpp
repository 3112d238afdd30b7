/*
 * Builds the app's look from three layers that applyAppTheme installs together: the kit's style, a
 * palette that maps AppColors onto Qt's colour roles, and a style sheet whose @role placeholders
 * are swapped for hex colour names before use. The palette carries text colours and the disabled
 * look, while the sheet carries shapes, borders and backgrounds. Both read the same AppColors
 * constants, so the two layers agree on every shared colour.
 */
#include "widgets/kit/app_theme.h"

#include "widgets/kit/app_style.h"

#include <QApplication>
#include <QPalette>
#include <QToolTip>

namespace {

// onSurface at 38 % over the surface, as a solid colour: QColor(QRgb) drops the alpha, so the translucent
// value drew disabled text as dark as enabled text.
const QColor kDisabledText(0xFFA8A3AA);

// Each two-argument setColor writes the role into every colour group (Active, Inactive, Disabled).
// The Disabled overrides therefore come after them, since a later two-argument call would
// overwrite them again.
QPalette appPalette()
{
    QPalette p;
    const QColor surface(AppColors::surface);
    const QColor onSurface(AppColors::onSurface);
    p.setColor(QPalette::Window, surface);
    p.setColor(QPalette::WindowText, onSurface);
    // Fields stand on plain white, the same colour the sheet's @field placeholder gets.
    p.setColor(QPalette::Base, QColor(0xFFFFFFFF));
    p.setColor(QPalette::AlternateBase, QColor(AppColors::surfaceContainer));
    p.setColor(QPalette::Text, onSurface);
    p.setColor(QPalette::Button, QColor(AppColors::surfaceContainer));
    // Buttons are transparent in the sheet, so their label colour is what marks them as buttons.
    p.setColor(QPalette::ButtonText, QColor(AppColors::primary));
    p.setColor(QPalette::BrightText, QColor(0xFFFFFFFF));
    p.setColor(QPalette::Highlight, QColor(AppColors::primary));
    p.setColor(QPalette::HighlightedText, QColor(AppColors::onPrimary));
    p.setColor(QPalette::Link, QColor(AppColors::primary));
    p.setColor(QPalette::LinkVisited, QColor(AppColors::onPrimaryContainer));
    p.setColor(QPalette::ToolTipBase, QColor(AppColors::inverseSurface));
    p.setColor(QPalette::ToolTipText, QColor(AppColors::onInverseSurface));
    p.setColor(QPalette::PlaceholderText, QColor(AppColors::onSurfaceVariant));
    p.setColor(QPalette::Light, QColor(0xFFFFFFFF));
    p.setColor(QPalette::Midlight, QColor(AppColors::surfaceContainerHigh));
    p.setColor(QPalette::Mid, QColor(AppColors::outlineVariant));
    p.setColor(QPalette::Dark, QColor(AppColors::outline));
    p.setColor(QPalette::Shadow, QColor(0xFF000000));
    // Only these three text roles are dimmed in the Disabled group; every other role keeps its
    // Active colour when a widget is disabled.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, kDisabledText);
    // Opaque: Fusion draws a disabled default button black over a translucent button colour.
    p.setColor(QPalette::Disabled, QPalette::Button, QColor(AppColors::surfaceContainerHigh));
    return p;
}

// What the palette cannot say: the shapes of the stock widgets, in the app's manner (rounded buttons and
// fields, roomy drop-down rows, slim scroll bars without arrows). Colours are named by role and filled
// in from AppColors; text colours stay with the palette, so a widget's own palette still counts.
constexpr const char* kStyleSheet = R"(
QToolTip { color: @onInverseSurface; background-color: @inverseSurface; border: none; padding: 4px 8px; }

QPushButton { background: transparent; border: 2px solid transparent; border-radius: 18px;
              padding: 6px 14px; min-height: 20px; min-width: 40px; }
QPushButton:hover { background: @hover; }
QPushButton:pressed { background: @pressed; }
QPushButton:focus { border-color: @primary; }

QLineEdit { background: @field; border: 1px solid @outline; border-radius: 8px; padding: 6px 10px; }
QLineEdit:focus { border: 2px solid @primary; padding: 5px 9px; }
QLineEdit:disabled { border-color: @outlineVariant; }

QComboBox { background: @field; border: 1px solid @outline; border-radius: 8px; padding: 6px 8px 6px 12px;
            min-height: 22px; }
QComboBox:hover { border-color: @onSurface; }
QComboBox:focus, QComboBox:on { border: 2px solid @primary; padding: 5px 7px 5px 11px; }
QComboBox:disabled { border-color: @outlineVariant; }
QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; width: 24px; border: none; }
QComboBox::down-arrow { image: url(:/assets/icon/chevron-down.png); width: 14px; height: 14px; }
QComboBox::down-arrow:disabled { image: url(:/assets/icon/chevron-down-disabled.png); }
QComboBox QAbstractItemView { background: @field; border: 1px solid @outlineVariant; padding: 2px 0px;
                              outline: none; selection-background-color: @secondaryContainer;
                              selection-color: @onSecondaryContainer; }
QComboBox QAbstractItemView::item { background: @field; min-height: 32px; padding: 0px 12px; }
QComboBox QAbstractItemView::item:selected { background: @secondaryContainer; }

QMenu { background: @field; border: 1px solid @outlineVariant; padding: 4px 0px; }
QMenu::item { color: @onSurface; padding: 8px 24px 8px 16px; }
QMenu::item:disabled { color: @disabledText; }
QMenu::item:selected { background: @secondaryContainer; color: @onSecondaryContainer; }
QMenu::separator { height: 1px; background: @outlineVariant; margin: 4px 0px; }

QScrollBar:vertical { background: transparent; width: 12px; margin: 0px; }
QScrollBar:horizontal { background: transparent; height: 12px; margin: 0px; }
QScrollBar::handle { background: @outlineVariant; border-radius: 4px; margin: 2px; }
QScrollBar::handle:hover, QScrollBar::handle:pressed { background: @outline; }
QScrollBar::handle:vertical { min-height: 32px; }
QScrollBar::handle:horizontal { min-width: 32px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }

QCalendarWidget QWidget#qt_calendar_navigationbar { background: @surface; }
QCalendarWidget QToolButton { color: @onSurface; background: transparent; border: none; border-radius: 16px;
                              padding: 4px 10px; min-height: 24px; font-weight: bold; }
QCalendarWidget QToolButton:hover { background: @hover; }
QCalendarWidget QToolButton::menu-indicator { image: none; width: 0px; }
QCalendarWidget QAbstractItemView { background: @surface; outline: none;
                                    selection-background-color: @primary; selection-color: @onPrimary; }

/* The file panels on the app's dialog surface: without a window manager nothing frames them, and on the
   page's own colour they ran into the page behind. */
QFileDialog { background: @surfaceContainerHigh; border: 1px solid @outlineVariant; }
)";

// The style sheet with its colour roles filled in.
QString styleSheet()
{
    // QColor::name() yields "#rrggbb" and drops alpha. Every AppColors value and the white here is
    // fully opaque, so nothing is lost.
    const auto solid = [](QRgb rgb) { return QColor(rgb).name(); };
    // The primary colour laid thinly over the surface, as solid colours.
    const auto tint = [](qreal share) {
        const QColor over(AppColors::primary);
        const QColor under(AppColors::surface);
        // A straight mix per channel: under + (over - under) * share. For example, a surface
        // channel of 1.0 under a primary channel of 0.4 at share 0.08 gives 1.0 - 0.6 * 0.08 =
        // 0.952. The hover and pressed fills come out as opaque colours just slightly toward
        // primary.
        return QColor::fromRgbF(float(under.redF() + (over.redF() - under.redF()) * share),
                                float(under.greenF() + (over.greenF() - under.greenF()) * share),
                                float(under.blueF() + (over.blueF() - under.blueF()) * share))
            .name();
    };
    // The list is ordered so that no name is replaced before a longer name it begins. If
    // "@surface" ran before "@surfaceContainerHigh", it would leave a colour followed by
    // "ContainerHigh", which the sheet would not parse. So "@surfaceContainerHigh" comes before
    // "@surface", and "@outlineVariant" before "@outline".
    const QList<std::pair<const char*, QString>> roles{
        {"@onInverseSurface", solid(AppColors::onInverseSurface)},
        {"@inverseSurface", solid(AppColors::inverseSurface)},
        {"@onSecondaryContainer", solid(AppColors::onSecondaryContainer)},
        {"@secondaryContainer", solid(AppColors::secondaryContainer)},
        {"@onPrimary", solid(AppColors::onPrimary)},
        {"@primary", solid(AppColors::primary)},
        {"@onSurface", solid(AppColors::onSurface)},
        {"@surfaceContainerHigh", solid(AppColors::surfaceContainerHigh)},
        {"@surface", solid(AppColors::surface)},
        {"@outlineVariant", solid(AppColors::outlineVariant)},
        {"@outline", solid(AppColors::outline)},
        {"@field", solid(0xFFFFFFFF)},
        {"@disabledText", kDisabledText.name()},
        {"@hover", tint(0.08)},
        {"@pressed", tint(0.12)},
    };
    // The sheet text is plain ASCII, so reading it as Latin-1 keeps it byte for byte.
    QString sheet = QString::fromLatin1(kStyleSheet);
    // Where one name begins another, the longer comes first.
    for (const auto& [role, colour] : roles)
        sheet.replace(QLatin1String(role), colour);
    // The sheet is rebuilt from AppColors on every call and is not cached.
    return sheet;
}

} // namespace

// Installs the theme for the whole application: the style, the palette (for the application and
// for tooltips), then the filled-in sheet.
void applyAppTheme(QApplication& app)
{
    // QApplication takes ownership of the style object.
    QApplication::setStyle(new AppStyle);
    const QPalette palette = appPalette();
    QApplication::setPalette(palette);
    // Tooltips keep a palette of their own, which the application's does not reach.
    QToolTip::setPalette(palette);
    // The sheet's rules override the style for the properties they set. Text colours are left out
    // of the sheet wherever the palette should decide.
    app.setStyleSheet(styleSheet());
}
