#include "widgets/kit/app_theme.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace {

QPalette appPalette()
{
    QPalette p;
    const QColor surface(AppColors::surface);
    const QColor onSurface(AppColors::onSurface);
    p.setColor(QPalette::Window, surface);
    p.setColor(QPalette::WindowText, onSurface);
    p.setColor(QPalette::Base, QColor(0xFFFFFFFF));
    p.setColor(QPalette::AlternateBase, QColor(AppColors::surfaceContainer));
    p.setColor(QPalette::Text, onSurface);
    p.setColor(QPalette::Button, QColor(AppColors::surfaceContainer));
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
    // onSurface at 38 % over the surface, as a solid colour: QColor(QRgb) drops the alpha, so the
    // translucent value drew disabled text as dark as enabled text.
    const QColor disabledText(0xFFA8A3AA);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    // Opaque: Fusion draws a disabled default button black over a translucent button colour.
    p.setColor(QPalette::Disabled, QPalette::Button, QColor(AppColors::surfaceContainerHigh));
    return p;
}

// Only what the palette cannot say.
constexpr const char* kStyleSheet = R"(
QToolTip { border: 0; padding: 4px 8px; }
)";

} // namespace

void applyAppTheme(QApplication& app)
{
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    QApplication::setPalette(appPalette());
    app.setStyleSheet(QString::fromLatin1(kStyleSheet));
}
