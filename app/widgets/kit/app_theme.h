#pragma once

#include <QColor>

class QApplication;

// The app's light colour scheme, derived from deep purple. Widgets take their colours from here or from
// the palette that applyAppTheme sets, never from literals of their own.
struct AppColors {
    static constexpr QRgb primary = 0xFF6750A4;
    static constexpr QRgb onPrimary = 0xFFFFFFFF;
    static constexpr QRgb primaryContainer = 0xFFEADDFF;
    static constexpr QRgb onPrimaryContainer = 0xFF21005D;
    static constexpr QRgb secondaryContainer = 0xFFE8DEF8;
    static constexpr QRgb onSecondaryContainer = 0xFF1D192B;
    static constexpr QRgb surface = 0xFFFEF7FF;
    static constexpr QRgb surfaceContainer = 0xFFF3EDF7;
    static constexpr QRgb surfaceContainerHigh = 0xFFECE6F0;
    static constexpr QRgb onSurface = 0xFF1D1B20;
    static constexpr QRgb onSurfaceVariant = 0xFF49454F;
    static constexpr QRgb outline = 0xFF79747E;
    static constexpr QRgb outlineVariant = 0xFFCAC4D0;
    static constexpr QRgb inverseSurface = 0xFF322F35;
    static constexpr QRgb onInverseSurface = 0xFFF5EFF7;
    static constexpr QRgb error = 0xFFB3261E;
    // Error snack bars.
    static constexpr QRgb errorSnackBar = 0xFFD32F2F;
    // The "ADMIN" banner.
    static constexpr QRgb amber = 0xFFFFC107;
    // A chosen option tile: blue border on a pale blue ground.
    static constexpr QRgb choiceBorder = 0xFF1E88E5;
    static constexpr QRgb choiceGround = 0xFFE3F2FD;
};

// Text sizes in pixels that screens share.
struct AppTextSizes {
    // Nothing is written smaller.
    static constexpr int smallest = 12;
    // A heading above a group of rows inside a page.
    static constexpr int sectionHeading = 18;
};

// The kit's style over Fusion, the light palette above and one style sheet, for the whole application.
void applyAppTheme(QApplication& app);
