#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <variant>

namespace pagelark {

enum class HelpCalloutKind { tip, note, warning };

QString symbolName(HelpCalloutKind kind); // "lightbulb", "info.circle", "exclamationmark.triangle"
QString label(HelpCalloutKind kind); // "Tip", "Note", "Careful"

struct HelpControl {
    QString symbol;
    QString name;
    QString detail;

    bool operator==(const HelpControl&) const = default;
};

size_t qHash(const HelpControl& control, size_t seed = 0);

struct HelpShortcut {
    QString keys; // as displayed, in the platform's notation
    QString action;

    bool operator==(const HelpShortcut&) const = default;
};

size_t qHash(const HelpShortcut& shortcut, size_t seed = 0);

// One piece of a help topic: a tagged union of seven cases, in this order.
struct HelpBlock {
    enum class Kind { heading, paragraph, bullets, steps, controls, shortcuts, callout };

    struct Heading {
        QString text;
        bool operator==(const Heading&) const = default;
    };
    struct Paragraph {
        QString text;
        bool operator==(const Paragraph&) const = default;
    };
    struct Bullets {
        QStringList items;
        bool operator==(const Bullets&) const = default;
    };
    struct Steps {
        QStringList items;
        bool operator==(const Steps&) const = default;
    };
    struct Controls {
        QList<HelpControl> controls;
        bool operator==(const Controls&) const = default;
    };
    struct Shortcuts {
        QList<HelpShortcut> shortcuts;
        bool operator==(const Shortcuts&) const = default;
    };
    struct Callout {
        HelpCalloutKind kind = HelpCalloutKind::note;
        QString text;
        bool operator==(const Callout&) const = default;
    };

    std::variant<Heading, Paragraph, Bullets, Steps, Controls, Shortcuts, Callout> value;

    bool operator==(const HelpBlock&) const = default;

    Kind kind() const { return static_cast<Kind>(value.index()); }

    static HelpBlock heading(QString text) { return { Heading { std::move(text) } }; }
    static HelpBlock paragraph(QString text) { return { Paragraph { std::move(text) } }; }
    static HelpBlock bullets(QStringList items) { return { Bullets { std::move(items) } }; }
    static HelpBlock steps(QStringList items) { return { Steps { std::move(items) } }; }
    static HelpBlock controls(QList<HelpControl> controls) { return { Controls { std::move(controls) } }; }
    static HelpBlock shortcuts(QList<HelpShortcut> shortcuts) { return { Shortcuts { std::move(shortcuts) } }; }
    static HelpBlock callout(HelpCalloutKind kind, QString text) { return { Callout { kind, std::move(text) } }; }
};

struct HelpTopic {
    QString id; // stable; used for selection
    QString title;
    QString icon; // symbol name
    QString summary;
    QList<HelpBlock> blocks;

    bool operator==(const HelpTopic&) const = default;
};

// What the guide adapts to: Mac-only words and the notation of shortcuts.
struct HelpPlatform {
    bool macOS = false;
    QString dataFolder; // where PagelarkBackup.json lives, as shown to the user

    static HelpPlatform current();
};

// The user guide's text as shipped in the resources: Markdown in the forms described at its top.
QString helpTopicsMarkup();

// The topics of the user guide, worded for `platform`. A guide that does not parse gives none
// and a warning; the tests parse the shipped one, so that is a failed test, never a user's crash.
QList<HelpTopic> buildHelpTopics(const HelpPlatform& platform);

// The topics for the running platform, built on first use and shared.
const QList<HelpTopic>& helpTopics();

// A key combination written portably ("Ctrl+Shift+,") in the platform's notation: unchanged
// off macOS, where Qt shows the same text; "⇧⌘," on macOS, where Ctrl means Command.
QString shortcutText(const QString& portable, bool macOS);

} // namespace pagelark
