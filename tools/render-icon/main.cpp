// Renders an SVG to PNG (or ICO) files of the given sizes: the application icon's raster sizes
// are made from the one drawing at build time, so no image tool is needed besides Qt Svg.
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

int main(int argc, char* argv[])
{
    // Rendering needs no window system; the build may have no display at all.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 3 || args.size() % 2 != 1) {
        err << "Usage: render-icon INPUT.svg SIZE OUTPUT [SIZE OUTPUT ...]\n";
        return 2;
    }
    QSvgRenderer renderer(args[0]);
    if (!renderer.isValid()) {
        err << "Not a readable SVG file: " << args[0] << '\n';
        return 1;
    }
    for (qsizetype i = 1; i < args.size(); i += 2) {
        bool ok = false;
        const int size = args[i].toInt(&ok);
        if (!ok || size < 1 || size > 4096) {
            err << "Not a size in pixels: " << args[i] << '\n';
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        QImageWriter writer(args[i + 1]);
        if (!writer.write(image)) {
            err << "Could not write " << args[i + 1] << ": " << writer.errorString() << '\n';
            return 1;
        }
    }
    return 0;
}
