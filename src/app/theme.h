#pragma once

#include "library/named_color.h"

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace pagelark {

// The app's colours in the light and the dark scheme: named colours, the text levels, the
// backgrounds of windows, sidebars, controls and cards. The appearance setting ("Light", "Dark",
// anything else follows the desktop) picks the scheme for every window; the Fusion palette is
// kept in step so the stock controls match. Text colours meet WCAG AA on the surfaces they are
// drawn on (4.5:1, symbols 3:1); `readable` finds such a shade for a named colour.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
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
    // Fills that carry white text, and the selection.
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    // The outline of the control that has the keyboard.
    Q_PROPERTY(QColor focusRing READ focusRing NOTIFY changed)
    // The accent as text and symbols on the window, sidebar and control backgrounds.
    Q_PROPERTY(QColor accentText READ accentText NOTIFY changed)
    // The track of a switch that is off: visible against the control background.
    Q_PROPERTY(QColor switchOff READ switchOff NOTIFY changed)
    Q_PROPERTY(QColor menuBackground READ menuBackground NOTIFY changed)
    // The face of the stock push buttons.
    Q_PROPERTY(QColor buttonFace READ buttonFace NOTIFY changed)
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
    // A family whose digits all have one width, for numbers that line up (card positions, help
    // step numbers): the interface font when its figures are tabular, else the fixed-pitch font.
    Q_PROPERTY(QString digitsFamily READ digitsFamily CONSTANT)

public:
    // The composition root's object (see exposeServices).
    static Theme* create(QQmlEngine* engine, QJSEngine*);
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
    QColor accentText() const;
    QColor focusRing() const;
    QColor switchOff() const;
    QColor menuBackground() const;
    QColor buttonFace() const;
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
    QString digitsFamily() const;
    // The point size that draws text `pixels` high on this screen: for the sizes between whole
    // pixels (font.pixelSize takes integers only).
    Q_INVOKABLE double pointsForPixels(double pixels) const;

    QColor named(NamedColor color) const;
    // `color` with its alpha multiplied by `opacity`.
    Q_INVOKABLE QColor withOpacity(const QColor& color, double opacity) const;
    // The opaque colour `top` (possibly translucent) makes when drawn over `below`.
    Q_INVOKABLE QColor blend(const QColor& top, const QColor& below) const;
    // `color`, darkened on a light background or lightened on a dark one just enough to reach
    // `minimum` contrast against `background` (4.5 for text, 3 for symbols and large text).
    Q_INVOKABLE QColor readable(const QColor& color, const QColor& background, double minimum = 4.5) const;
    // The WCAG 2 contrast ratio of two opaque colours, from 1 to 21.
    static double contrastRatio(const QColor& a, const QColor& b);

    // The Fusion palette for the current scheme.
    QPalette palette() const;

signals:
    void changed();

protected:
    // A Qt Quick Controls window takes the style's own (light) palette when it is made and only
    // follows the application palette after a change; every window is therefore handed the
    // scheme's palette as it is first shown.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply();

    bool m_systemIsDark;
    QString m_appearance = QStringLiteral("System");
    bool m_dark = false;
};

} // namespace pagelark
