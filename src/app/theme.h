#pragma once

#include "library/named_color.h"

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QtQml/qqmlregistration.h>

namespace pagelark {

// The app's colours in the light and the dark scheme: named colours, the text levels, the
// backgrounds of windows, sidebars, controls and cards. The appearance setting ("Light", "Dark",
// anything else follows the desktop) picks the scheme for every window; the Fusion palette is
// kept in step so the stock controls match.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The composition root provides the theme")
    Q_PROPERTY(QString appearance READ appearance WRITE setAppearance NOTIFY changed)
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(QColor window READ window NOTIFY changed)
    Q_PROPERTY(QColor sidebar READ sidebar NOTIFY changed)
    Q_PROPERTY(QColor toolbar READ toolbar NOTIFY changed)
    Q_PROPERTY(QColor text READ text NOTIFY changed)
    Q_PROPERTY(QColor secondaryText READ secondaryText NOTIFY changed)
    Q_PROPERTY(QColor tertiaryText READ tertiaryText NOTIFY changed)
    Q_PROPERTY(QColor controlBackground READ controlBackground NOTIFY changed)
    Q_PROPERTY(QColor textBackground READ textBackground NOTIFY changed)
    Q_PROPERTY(QColor separator READ separator NOTIFY changed)
    Q_PROPERTY(QColor hairline READ hairline NOTIFY changed)
    Q_PROPERTY(QColor hover READ hover NOTIFY changed)
    Q_PROPERTY(QColor selection READ selection NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(QColor red READ red NOTIFY changed)
    Q_PROPERTY(QColor orange READ orange NOTIFY changed)
    Q_PROPERTY(QColor yellow READ yellow NOTIFY changed)
    Q_PROPERTY(QColor green READ green NOTIFY changed)
    Q_PROPERTY(QColor blue READ blue NOTIFY changed)
    Q_PROPERTY(QColor purple READ purple NOTIFY changed)
    Q_PROPERTY(QColor pink READ pink NOTIFY changed)
    Q_PROPERTY(QColor gray READ gray NOTIFY changed)
    // Type sizes in pixels, after the platform's text styles.
    Q_PROPERTY(int body READ body CONSTANT)
    Q_PROPERTY(int caption READ caption CONSTANT)
    Q_PROPERTY(int caption2 READ caption2 CONSTANT)
    Q_PROPERTY(int subheadline READ subheadline CONSTANT)
    Q_PROPERTY(int headline READ headline CONSTANT)

public:
    // `systemIsDark` is the desktop's scheme, read once at start-up.
    explicit Theme(bool systemIsDark, QObject* parent = nullptr);

    // The desktop's scheme: PAGELARK_COLOR_SCHEME ("light"/"dark") if set, else the lightness
    // of the application palette's window colour. Call before any Theme changes the palette.
    static bool desktopPrefersDark();

    QString appearance() const { return m_appearance; }
    void setAppearance(const QString& appearance);
    bool dark() const { return m_dark; }

    QColor window() const;
    QColor sidebar() const;
    QColor toolbar() const;
    QColor text() const;
    QColor secondaryText() const;
    QColor tertiaryText() const;
    QColor controlBackground() const;
    QColor textBackground() const;
    QColor separator() const;
    QColor hairline() const;
    QColor hover() const;
    QColor selection() const;
    QColor accent() const;
    QColor red() const { return named(NamedColor::Red); }
    QColor orange() const { return named(NamedColor::Orange); }
    QColor yellow() const { return named(NamedColor::Yellow); }
    QColor green() const { return named(NamedColor::Green); }
    QColor blue() const { return named(NamedColor::Blue); }
    QColor purple() const { return named(NamedColor::Purple); }
    QColor pink() const { return named(NamedColor::Pink); }
    QColor gray() const { return named(NamedColor::Gray); }

    int body() const { return 13; }
    int caption() const { return 11; }
    int caption2() const { return 10; }
    int subheadline() const { return 12; }
    int headline() const { return 14; }

    QColor named(NamedColor color) const;
    // `color` with its alpha multiplied by `opacity`.
    Q_INVOKABLE QColor withOpacity(const QColor& color, double opacity) const;

    // A portable shortcut ("Shift+Ctrl+,") in the platform's notation (⇧⌘, on macOS).
    Q_INVOKABLE QString nativeShortcut(const QString& portable) const;

    // The Fusion palette for the current scheme.
    QPalette palette() const;

signals:
    void changed();

private:
    void apply();

    bool m_systemIsDark;
    QString m_appearance = QStringLiteral("System");
    bool m_dark = false;
};

} // namespace pagelark
