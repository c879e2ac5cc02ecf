#include "app/symbol_image_provider.h"

#include <QColor>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <QUrlQuery>

namespace pagelark {

// Several names share one file (doc.text and doc.plaintext both give file-text; questionmark and
// questionmark.circle both give question); the table is a function-local static, built once on
// first call.
QString symbolFile(const QString& symbolName)
{
    // One map from the names the views use to the icon files shipped with the app.
    static const QHash<QString, QString> files = {
        { QStringLiteral("magnifyingglass"), QStringLiteral("magnifying-glass") },
        { QStringLiteral("xmark.circle.fill"), QStringLiteral("x-circle-fill") },
        { QStringLiteral("books.vertical"), QStringLiteral("books") },
        { QStringLiteral("book.pages"), QStringLiteral("book-open-text") },
        { QStringLiteral("highlighter"), QStringLiteral("highlighter") },
        { QStringLiteral("checkmark.seal"), QStringLiteral("seal-check") },
        { QStringLiteral("checkmark.seal.fill"), QStringLiteral("seal-check-fill") },
        { QStringLiteral("checkmark.circle"), QStringLiteral("check-circle") },
        { QStringLiteral("checkmark.circle.fill"), QStringLiteral("check-circle-fill") },
        { QStringLiteral("circle"), QStringLiteral("circle") },
        { QStringLiteral("doc.on.doc"), QStringLiteral("copy") },
        { QStringLiteral("checkmark"), QStringLiteral("check") },
        { QStringLiteral("note.text.badge.plus"), QStringLiteral("note-pencil") },
        { QStringLiteral("note.text"), QStringLiteral("note") },
        { QStringLiteral("questionmark"), QStringLiteral("question") },
        { QStringLiteral("text.bubble"), QStringLiteral("chat-text") },
        { QStringLiteral("exclamationmark.triangle"), QStringLiteral("warning") },
        { QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("warning-fill") },
        { QStringLiteral("eye.slash"), QStringLiteral("eye-slash") },
        { QStringLiteral("externaldrive.badge.timemachine"), QStringLiteral("clock-counter-clockwise") },
        { QStringLiteral("tag"), QStringLiteral("tag") },
        { QStringLiteral("arrow.up.arrow.down"), QStringLiteral("arrows-down-up") },
        { QStringLiteral("clock"), QStringLiteral("clock") },
        { QStringLiteral("textformat"), QStringLiteral("text-aa") },
        { QStringLiteral("person"), QStringLiteral("user") },
        { QStringLiteral("doc.text"), QStringLiteral("file-text") },
        { QStringLiteral("doc.plaintext"), QStringLiteral("file-text") },
        { QStringLiteral("doc.richtext"), QStringLiteral("file-md") },
        { QStringLiteral("tablecells"), QStringLiteral("table") },
        { QStringLiteral("line.3.horizontal.decrease"), QStringLiteral("funnel-simple") },
        { QStringLiteral("line.3.horizontal.decrease.circle.fill"), QStringLiteral("funnel-fill") },
        { QStringLiteral("calendar"), QStringLiteral("calendar-blank") },
        { QStringLiteral("ellipsis.circle"), QStringLiteral("dots-three-circle") },
        { QStringLiteral("checkmark.circle.badge.xmark"), QStringLiteral("x-circle") },
        { QStringLiteral("square.and.arrow.up"), QStringLiteral("export") },
        { QStringLiteral("arrow.clockwise"), QStringLiteral("arrow-clockwise") },
        { QStringLiteral("chart.bar.xaxis"), QStringLiteral("chart-bar") },
        { QStringLiteral("info.circle"), QStringLiteral("info") },
        { QStringLiteral("folder"), QStringLiteral("folder-open") },
        { QStringLiteral("chevron.down"), QStringLiteral("caret-down") },
        { QStringLiteral("chevron.up.chevron.down"), QStringLiteral("caret-up-down") },
        { QStringLiteral("paintbrush"), QStringLiteral("paint-brush") },
        { QStringLiteral("paintbrush.pointed"), QStringLiteral("paint-brush-broad") },
        { QStringLiteral("externaldrive"), QStringLiteral("hard-drives") },
        { QStringLiteral("circle.lefthalf.filled"), QStringLiteral("circle-half-fill") },
        { QStringLiteral("sun.max.fill"), QStringLiteral("sun-fill") },
        { QStringLiteral("moon.fill"), QStringLiteral("moon-fill") },
        { QStringLiteral("book"), QStringLiteral("book") },
        { QStringLiteral("arrow.down.doc"), QStringLiteral("file-arrow-down") },
        { QStringLiteral("trash"), QStringLiteral("trash") },
        { QStringLiteral("arrow.clockwise.circle.fill"), QStringLiteral("arrows-clockwise-fill") },
        { QStringLiteral("chevron.left.forwardslash.chevron.right"), QStringLiteral("code") },
        { QStringLiteral("curlybraces"), QStringLiteral("brackets-curly") },
        { QStringLiteral("sparkles"), QStringLiteral("sparkle") },
        { QStringLiteral("keyboard"), QStringLiteral("keyboard") },
        { QStringLiteral("gearshape"), QStringLiteral("gear") },
        { QStringLiteral("wrench.and.screwdriver"), QStringLiteral("wrench") },
        { QStringLiteral("lightbulb"), QStringLiteral("lightbulb") },
        { QStringLiteral("number"), QStringLiteral("hash") },
        { QStringLiteral("circle.fill"), QStringLiteral("circle-fill") },
        { QStringLiteral("arrow.clockwise.circle"), QStringLiteral("arrows-clockwise") },
        { QStringLiteral("questionmark.circle"), QStringLiteral("question") },
    };
    // An unknown name yields an empty path; svgFor then caches that path as unreadable with empty
    // bytes, so the request ends in a blank image.
    const auto it = files.constFind(symbolName);
    return it == files.constEnd() ? QString()
                                  : QStringLiteral(":/qt/qml/Pagelark/icons/") + *it + QStringLiteral(".svg");
}

// Declared as an Image provider, so the engine asks for a QImage through requestImage.
SymbolImageProvider::SymbolImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{ }

QByteArray SymbolImageProvider::svgFor(const QString& file)
{
    // The lock covers both the lookup and the insertion, because Qt Quick can call an image
    // provider from more than one thread.
    QMutexLocker lock(&m_mutex);
    auto it = m_svgs.find(file);
    if (it == m_svgs.end()) {
        QFile f(file);
        // A file that fails to open is also stored, as empty bytes, so a missing icon is tried
        // once and never reopened.
        it = m_svgs.insert(file, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
    }
    return *it;
}

QImage SymbolImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    // Only the first '?' splits the id: for "tag?color=%23ff8800" the name is "tag" and the query
    // is "color=%23ff8800". Without a '?', the whole id is the name and the colour stays black.
    const qsizetype query = id.indexOf(u'?');
    const QString name = query < 0 ? id : id.left(query);
    QColor color(Qt::black);
    if (query >= 0) {
        const QUrlQuery params(id.mid(query + 1));
        // FullyDecoded turns %23ff8800 into #ff8800; a missing, empty or unparsable value gives an
        // invalid QColor, so the black default is kept.
        const QColor requested(params.queryItemValue(QStringLiteral("color"), QUrl::FullyDecoded));
        if (requested.isValid())
            color = requested;
    }

    // An invalid or zero-area request falls back to 32×32 pixels; otherwise a 20×20 icon at a
    // device pixel ratio of 2 arrives here as 40×40.
    const QSize pixels = requestedSize.isValid() && !requestedSize.isEmpty() ? requestedSize : QSize(32, 32);
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // The image is cleared to transparent first, so an unknown or unreadable symbol still returns
    // a blank image of the reported size.
    image.fill(Qt::transparent);
    if (size)
        *size = pixels;

    QByteArray svg = svgFor(symbolFile(name));
    if (svg.isEmpty())
        return image;
    // The icons paint with currentColor; alpha goes through fill-opacity so translucent
    // colours stay translucent.
    svg.replace("fill=\"currentColor\"",
        "fill=\"" + color.name(QColor::HexRgb).toLatin1() + "\" fill-opacity=\"" + QByteArray::number(color.alphaF())
            + "\"");
    QSvgRenderer renderer(svg);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The SVG is drawn into the image's full rectangle, so it scales to whatever pixel size was
    // settled on above.
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    return image;
}

} // namespace pagelark
