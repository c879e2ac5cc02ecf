#include "app/theme.h"

#include <QGuiApplication>
#include <QKeySequence>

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
}

bool Theme::desktopPrefersDark()
{
    const QString forced = qEnvironmentVariable("PAGELARK_COLOR_SCHEME").toLower();
    if (forced == QLatin1String("dark"))
        return true;
    if (forced == QLatin1String("light"))
        return false;
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    return window.lightnessF() < 0.5;
}

void Theme::setAppearance(const QString& appearance)
{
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
    return pick(m_dark, "#6e6e73", "#a1a1a6");
}
QColor Theme::tertiaryText() const
{
    return pick(m_dark, "#9d9da3", "#727277");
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
    return withOpacity(accent(), m_dark ? 0.35 : 0.18);
}
QColor Theme::accent() const
{
    return named(NamedColor::Blue);
}

QColor Theme::withOpacity(const QColor& color, double opacity) const
{
    QColor c = color;
    c.setAlphaF(float(color.alphaF() * opacity));
    return c;
}

QString Theme::nativeShortcut(const QString& portable) const
{
    return QKeySequence(portable, QKeySequence::PortableText).toString(QKeySequence::NativeText);
}

QPalette Theme::palette() const
{
    QPalette p;
    const QColor base = textBackground();
    const QColor button = m_dark ? QColor("#3a3a3c") : QColor("#ffffff");
    p.setColor(QPalette::Window, window());
    p.setColor(QPalette::WindowText, text());
    p.setColor(QPalette::Base, base);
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
    for (const auto role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        p.setColor(QPalette::Disabled, role, tertiaryText());
    return p;
}

} // namespace pagelark
