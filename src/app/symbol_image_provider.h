#pragma once

#include <QHash>
#include <QMutex>
#include <QQuickImageProvider>

namespace pagelark {

// The icon file that stands for a symbol name used in the views, or an empty string when the
// name is unknown.
QString symbolFile(const QString& symbolName);

// Serves `image://symbol/<name>?color=<colour>`: the symbol's SVG with its colour substituted,
// rendered at the requested pixel size (the views ask for size × device pixel ratio).
class SymbolImageProvider : public QQuickImageProvider {
public:
    SymbolImageProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

private:
    QByteArray svgFor(const QString& file);

    QMutex m_mutex;
    QHash<QString, QByteArray> m_svgs;
};

} // namespace pagelark
