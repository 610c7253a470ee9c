// Build-time helper: draws an SVG into a square PNG of the given size.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

// Loads the SVG, paints it over a transparent canvas and saves that; exits with 2 on a wrong
// argument count, 1 when loading, the size or saving fails.
int main(int argc, char* argv[]) {
    constexpr int kArguments = 4;
    if (argc != kArguments) {
        std::fprintf(stderr, "usage: vorn-render-icon <in.svg> <out.png> <size>\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    // toInt gives 0 for text that is no number, so "abc" is rejected below just as "-5" is.
    const int side = QString::fromLocal8Bit(argv[3]).toInt();
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid() || side <= 0) {
        std::fprintf(stderr, "vorn-render-icon: cannot draw %s\n", argv[1]);
        return 1;
    }
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, which would show wherever the drawing leaves gaps.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Without target bounds the drawing fills the whole image, so artwork that is not square is
    // stretched.
    renderer.render(&painter);
    painter.end();
    return image.save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
}
