/*
 * Supplies what the guide adapts to and builds its topics. Callout kinds map to a symbol and a
 * label, shortcutText rewrites portable key text for macOS, and HelpPlatform::current records the
 * platform and the data folder as the user should see it. helpTopicsMarkup reads the guide from
 * the resources, buildHelpTopics parses it for one platform, and helpTopics caches the result for
 * the running one.
 */
#include "help/help_topics.h"

#include "help/help_markup.h"
#include "platform/app_paths.h"

#include <QDir>
#include <QFile>
#include <QHashFunctions>
#include <QLoggingCategory>

namespace pagelark {

namespace {

Q_LOGGING_CATEGORY(lcHelp, "pagelark.help")

} // namespace

QString symbolName(HelpCalloutKind kind)
{
    switch (kind) {
    case HelpCalloutKind::tip:
        return QStringLiteral("lightbulb");
    case HelpCalloutKind::note:
        return QStringLiteral("info.circle");
    case HelpCalloutKind::warning:
        return QStringLiteral("exclamationmark.triangle");
    }
    return {};
}

QString label(HelpCalloutKind kind)
{
    switch (kind) {
    case HelpCalloutKind::tip:
        return QStringLiteral("Tip");
    case HelpCalloutKind::note:
        return QStringLiteral("Note");
    case HelpCalloutKind::warning:
        return QStringLiteral("Careful");
    }
    return {};
}

size_t qHash(const HelpControl& control, size_t seed)
{
    return qHashMulti(seed, control.symbol, control.name, control.detail);
}

size_t qHash(const HelpShortcut& shortcut, size_t seed)
{
    return qHashMulti(seed, shortcut.keys, shortcut.action);
}

QString shortcutText(const QString& portable, bool macOS)
{
    if (!macOS)
        return portable;
    // Qt's macOS notation: Control, Option, Shift, Command, then the key, without separators.
    bool ctrl = false, shift = false, alt = false, meta = false;
    QStringView rest(portable);
    // Repeats whole passes until none consumes a prefix, so modifiers are taken in any order, and
    // within one pass each prefix is tested against what earlier ones left. The strict size check
    // keeps the last character as the key: "Ctrl++" drops "Ctrl+" and keeps "+", while "Ctrl+"
    // alone stays as it is.
    for (bool found = true; found;) {
        found = false;
        const std::pair<QStringView, bool*> modifiers[]
            = { { u"Ctrl+", &ctrl }, { u"Shift+", &shift }, { u"Alt+", &alt }, { u"Meta+", &meta } };
        for (const auto& [prefix, flag] : modifiers) {
            if (rest.size() > prefix.size() && rest.startsWith(prefix)) {
                *flag = true;
                rest = rest.mid(prefix.size());
                found = true;
            }
        }
    }
    // The glyphs go in the fixed order meta, alt, shift, ctrl, whatever order the input used, so
    // "Shift+Ctrl+Q" and "Ctrl+Shift+Q" give the same text.
    QString text;
    if (meta)
        text += QChar(0x2303);
    if (alt)
        text += QChar(0x2325);
    if (shift)
        text += QChar(0x21E7);
    if (ctrl)
        text += QChar(0x2318);
    return text + rest.toString();
}

HelpPlatform HelpPlatform::current()
{
    HelpPlatform platform;
#ifdef Q_OS_MACOS
    platform.macOS = true;
#endif
    QString folder = QDir::cleanPath(AppPaths::dataFolder());
#ifndef Q_OS_WIN
    const QString home = QDir::cleanPath(QDir::homePath());
    // Only a folder strictly inside home is shortened: the added slash keeps "/home/u2" from
    // matching home "/home/u", and home itself stays in full.
    if (folder.startsWith(home + QLatin1Char('/')))
        folder = QStringLiteral("~") + folder.mid(home.size());
#endif
    platform.dataFolder = QDir::toNativeSeparators(folder);
    return platform;
}

QString helpTopicsMarkup()
{
    QFile file(QStringLiteral(":/help/help_topics.md"));
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcHelp) << "Cannot read the help topics:" << file.errorString();
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

QList<HelpTopic> buildHelpTopics(const HelpPlatform& platform)
{
    const HelpMarkup markup = parseHelpMarkup(helpTopicsMarkup(), platform);
    if (markup.error)
        qCWarning(lcHelp, "help_topics.md:%d: %s", markup.error->line, qUtf8Printable(markup.error->message));
    return markup.topics;
}

const QList<HelpTopic>& helpTopics()
{
    // Built once, on the first call; later calls share the same list for the rest of the run.
    static const QList<HelpTopic> topics = buildHelpTopics(HelpPlatform::current());
    return topics;
}

} // namespace pagelark
