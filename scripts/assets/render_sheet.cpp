// Renders frames of Lottie files with rlottie into one contact sheet PNG per file, to look at them.
// Build and run through render_sheets.sh; not part of the app build.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QFileInfo>
#include <rlottie.h>
#include <cstdio>

// Returns 2 when there is no output folder and file, 1 when any file failed to load, and 0
// otherwise. A file that fails is counted and the later files are still rendered.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: render_sheet OUTDIR FILE.json...\n");
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    constexpr int columns = 6;
    constexpr int cells = 12;
    int failures = 0;
    for (int i = 2; i < argc; ++i) {
        auto anim = rlottie::Animation::loadFromFile(argv[i], false);
        if (!anim) {
            std::fprintf(stderr, "%s: does not load\n", argv[i]);
            ++failures;
            continue;
        }
        size_t w = 0, h = 0;
        anim->size(w, h);
        const size_t frames = anim->totalFrame();
        std::printf("%s: %zux%zu, %zu frames at %.1f fps = %.2f s\n", argv[i], w, h, frames,
                    anim->frameRate(), anim->duration());
        // The sheet is `columns` cells wide and ceil(cells / columns) rows tall, each cell the
        // animation's own size: 12 cells in 6 columns give 2 rows.
        QImage sheet(int(w) * columns, int(h) * ((cells + columns - 1) / columns), QImage::Format_ARGB32);
        sheet.fill(QColor(245, 245, 245));
        QPainter painter(&sheet);
        for (int c = 0; c < cells; ++c) {
            // Spreads the cells evenly from the first frame to the last. With 61 frames, cell c
            // shows c*60/11, so cell 0 is frame 0, cell 1 frame 5 and cell 11 frame 60. An
            // animation of one frame or none shows frame 0 in every cell.
            const size_t frame = frames <= 1 ? 0 : size_t(c) * (frames - 1) / (cells - 1);
            QImage image(int(w), int(h), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            // rlottie draws straight into the QImage's pixel buffer, using the image's bytes per
            // line as the stride. The image is premultiplied ARGB32 and is cleared to transparent
            // first.
            rlottie::Surface surface(reinterpret_cast<uint32_t *>(image.bits()), w, h,
                                     size_t(image.bytesPerLine()));
            anim->renderSync(frame, surface);
            const QPoint at(int(w) * (c % columns), int(h) * (c / columns));
            painter.drawImage(at, image);
            painter.setPen(Qt::gray);
            painter.drawRect(QRect(at, QSize(int(w) - 1, int(h) - 1)));
            painter.drawText(at + QPoint(4, 14), QString::number(frame));
        }
        painter.end();
        // The sheet takes the input's base name (up to its first dot), so inputs that share a base
        // name write to the same PNG.
        const QString out = outDir + "/" + QFileInfo(QString::fromLocal8Bit(argv[i])).baseName() + ".png";
        sheet.save(out);
    }
    return failures == 0 ? 0 : 1;
}
