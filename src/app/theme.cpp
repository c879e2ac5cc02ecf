/*
 * Computes the app's colours for the light or dark scheme and pushes a matching palette into the
 * application. The scheme comes from the appearance string, or else from the desktop's darkness
 * passed in at construction. apply stores the scheme in m_dark, which the scheme colours read,
 * then sets the application palette and emits changed so bound properties re-read. An
 * application-wide event filter re-sends a palette change to each window as it shows.
 */
#include "app/theme.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <cmath>

namespace pagelark {

namespace {

QColor pick(bool dark, const char* light, const char* darkValue)
{
    return QColor(QLatin1String(dark ? darkValue : light));
}

QColor rgba(int r, int g, int b, double alpha)
{
    QColor c(r, g, b);
    c.setAlphaF(float(alpha));
    return c;
}

} // namespace

Theme::Theme(bool systemIsDark, QObject* parent)
    : QObject(parent)
    , m_systemIsDark(systemIsDark)
{
    apply();
    // Without a QGuiApplication there is no application palette and no window to watch, so the
    // filter is not installed; the colour getters still work.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QCoreApplication::instance()->installEventFilter(this);
}

bool Theme::eventFilter(QObject* watched, QEvent* event)
{
    // This fires on every Show of a window-type object, so a window that is hidden and shown again
    // receives the palette change again; the event itself is never consumed.
    if (event->type() == QEvent::Show && watched->isWindowType()) {
        // Reading the window's palette makes the window hold one, which every control made in
        // it later (sheets, menus, tooltips) inherits; the change event fills it from ours.
        (void)watched->property("palette");
        QEvent paletteChange(QEvent::ApplicationPaletteChange);
        QCoreApplication::sendEvent(watched, &paletteChange);
    }
    return QObject::eventFilter(watched, event);
}

bool Theme::desktopPrefersDark()
{
    // The variable is compared case-insensitively, so DARK also forces dark; any other value, or
    // none, leaves the choice to the palette.
    const QString forced = qEnvironmentVariable("PAGELARK_COLOR_SCHEME").toLower();
    if (forced == QLatin1String("dark"))
        return true;
    if (forced == QLatin1String("light"))
        return false;
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    // A window colour of #1e1e20 has a lightness of about 0.12 and counts as dark; #f6f6f8, at
    // about 0.97, counts as light.
    return window.lightnessF() < 0.5;
}

void Theme::setAppearance(const QString& appearance)
{
    // Setting the same string again neither re-applies the palette nor emits changed.
    if (appearance == m_appearance)
        return;
    m_appearance = appearance;
    apply();
}

void Theme::apply()
{
    // Only the two exact words force a scheme; anything else (including "System") follows the desktop.
    const bool dark = m_appearance == QLatin1String("Dark") ? true
        : m_appearance == QLatin1String("Light")            ? false
                                                            : m_systemIsDark;
    m_dark = dark;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::setPalette(palette());
    emit changed();
}

QColor Theme::named(NamedColor color) const
{
    return QColor(QLatin1String(namedColorHex(color, m_dark)));
}

QColor Theme::window() const
{
    return pick(m_dark, "#f6f6f8", "#1e1e20");
}
QColor Theme::sidebar() const
{
    return pick(m_dark, "#ececef", "#262628");
}
QColor Theme::toolbar() const
{
    return pick(m_dark, "#f0f0f2", "#2a2a2c");
}
QColor Theme::text() const
{
    return pick(m_dark, "#1d1d1f", "#f2f2f4");
}
QColor Theme::secondaryText() const
{
    return pick(m_dark, "#5c5c61", "#a6a6ab");
}
QColor Theme::tertiaryText() const
{
    return pick(m_dark, "#68686d", "#98989d");
}
QColor Theme::controlBackground() const
{
    return pick(m_dark, "#ffffff", "#2c2c2e");
}
QColor Theme::textBackground() const
{
    return pick(m_dark, "#ffffff", "#1c1c1e");
}
QColor Theme::separator() const
{
    // Separators and hover fills are translucent black or white, so they darken or lighten
    // whatever surface they sit on.
    return m_dark ? rgba(255, 255, 255, 0.12) : rgba(0, 0, 0, 0.11);
}
QColor Theme::hairline() const
{
    return withOpacity(text(), 0.08);
}
QColor Theme::hover() const
{
    return m_dark ? rgba(255, 255, 255, 0.07) : rgba(0, 0, 0, 0.05);
}
QColor Theme::selection() const
{
    return withOpacity(accent(), m_dark ? 0.25 : 0.12);
}
QColor Theme::accent() const
{
    return pick(m_dark, "#0060df", "#0a64e0");
}
QColor Theme::accentText() const
{
    return pick(m_dark, "#0060df", "#4da3ff");
}
QColor Theme::focusRing() const
{
    // In light both accent and accentText are #0060df, so only the dark scheme switches the ring
    // to the lighter #4da3ff.
    return m_dark ? accentText() : accent();
}
QColor Theme::switchOff() const
{
    return pick(m_dark, "#8a8a8f", "#7c7c81");
}
QColor Theme::buttonFace() const
{
    return pick(m_dark, "#ffffff", "#3a3a3c");
}
QColor Theme::menuBackground() const
{
    return pick(m_dark, "#fbfbfc", "#2c2c2e");
}

QColor Theme::withOpacity(const QColor& color, double opacity) const
{
    QColor c = color;
    // The alpha is multiplied, not replaced: a colour already at alpha 0.5 with opacity 0.08 ends
    // at 0.04.
    c.setAlphaF(float(color.alphaF() * opacity));
    return c;
}

QString Theme::digitsFamily() const
{
    const QFont font = QGuiApplication::font();
    const QFontMetricsF metrics(font);
    // The digits count as tabular when the advances of 1 through 9 all equal that of 0 under
    // qFuzzyCompare; a single digit that differs switches to the system's fixed-pitch font.
    const double width = metrics.horizontalAdvance(u'0');
    bool tabular = true;
    for (char16_t digit = u'1'; digit <= u'9'; ++digit)
        tabular = tabular && qFuzzyCompare(metrics.horizontalAdvance(QChar(digit)), width);
    return tabular ? font.family() : QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

double Theme::pointsForPixels(double pixels) const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // A point is 1/72 inch, so 13 pixels at 96 logical dpi is 9.75 points; when there is no
    // primary screen, 96 dpi is assumed.
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return pixels * 72.0 / dpi;
}

QColor Theme::blend(const QColor& top, const QColor& below) const
{
    // Source-over with an opaque result, ignoring the alpha of `below`: white at alpha 0.25 over
    // black gives channels of 0.25, about #404040.
    const double a = top.alphaF();
    auto mix = [a](double t, double b) { return t * a + b * (1 - a); };
    return QColor::fromRgbF(float(mix(top.redF(), below.redF())), float(mix(top.greenF(), below.greenF())),
        float(mix(top.blueF(), below.blueF())));
}

namespace {

double channel(double c)
{
    // Undoes the sRGB transfer curve to turn a 0–1 channel into linear light; the three weights
    // below sum to 1, so white has a luminance of 1.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& color)
{
    const QColor c = color.toRgb();
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

} // namespace

double Theme::contrastRatio(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The 0.05 offset keeps the ratio finite: white against black gives 1.05 / 0.05 = 21,
    // identical colours give 1, and the order of the arguments does not matter.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor Theme::readable(const QColor& color, const QColor& background, double minimum) const
{
    // A translucent colour is first flattened onto the background, because the ratio is defined
    // only for opaque colours; if that already passes, the colour is returned unshifted.
    const QColor opaque = blend(color, background);
    if (contrastRatio(opaque, background) >= minimum)
        return opaque;
    // Mix towards black or white, whichever the background is further from, in small steps so
    // the hue stays recognisable.
    const QColor target = luminance(background) > 0.18 ? QColor(Qt::black) : QColor(Qt::white);
    QColor candidate = opaque;
    // Each step mixes a further 2.5% of the target over the original colour, not over the previous
    // candidate; at step 40 the candidate is pure black or white, and it is returned even if it
    // still falls short.
    for (int step = 1; step <= 40; ++step) {
        QColor towards = target;
        towards.setAlphaF(float(step / 40.0));
        candidate = blend(towards, opaque);
        if (contrastRatio(candidate, background) >= minimum)
            break;
    }
    return candidate;
}

QPalette Theme::palette() const
{
    QPalette p;
    const QColor base = textBackground();
    const QColor button = buttonFace();
    p.setColor(QPalette::Window, window());
    p.setColor(QPalette::WindowText, text());
    p.setColor(QPalette::Base, base);
    // The alternate row colour and the bevel roles (Light, Midlight, Mid, Dark) have no getter of
    // their own and are fixed per scheme here.
    p.setColor(QPalette::AlternateBase, m_dark ? QColor("#242426") : QColor("#f4f4f6"));
    p.setColor(QPalette::ToolTipBase, m_dark ? QColor("#3a3a3c") : QColor("#fdfdfd"));
    p.setColor(QPalette::ToolTipText, text());
    p.setColor(QPalette::PlaceholderText, tertiaryText());
    p.setColor(QPalette::Text, text());
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text());
    p.setColor(QPalette::BrightText, named(NamedColor::Red));
    p.setColor(QPalette::Highlight, accent());
    p.setColor(QPalette::HighlightedText, QColor(Qt::white));
    p.setColor(QPalette::Link, accent());
    p.setColor(QPalette::Light, m_dark ? QColor("#4a4a4c") : QColor("#ffffff"));
    p.setColor(QPalette::Midlight, m_dark ? QColor("#3e3e40") : QColor("#e8e8ea"));
    p.setColor(QPalette::Mid, m_dark ? QColor("#303032") : QColor("#c8c8cc"));
    p.setColor(QPalette::Dark, m_dark ? QColor("#1a1a1c") : QColor("#a0a0a6"));
    p.setColor(QPalette::Shadow, QColor(0, 0, 0, m_dark ? 160 : 60));
    // setColor without a group sets every group, so only these three text roles differ when
    // disabled, where they drop to the tertiary level.
    for (const auto role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        p.setColor(QPalette::Disabled, role, tertiaryText());
    return p;
}

} // namespace pagelark
