/*
 * Runs the help subcommand, which searches the built-in help topics. Its positional words are
 * joined into one query, and searchHelp matches it against helpTopics(). The matches are printed
 * in one of three ways: as a JSON array of topic maps, as full text, or as aligned title and
 * summary lines. Output is flushed before the result is checked. An empty result fails after its
 * output, including an empty JSON array, has been written.
 */
#include "cli/commands.h"
#include "help/help_search.h"
#include "help/help_topics.h"
#include "help/help_view_model.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace pagelark::cli {

namespace {

// The usual visitor idiom: it inherits every lambda passed in and pulls in their call operators,
// so one std::visit call can take a case for each block type.
template <class... Cases> struct Overloaded : Cases... {
    using Cases::operator()...;
};

// Writes one help block as plain text. A heading is underlined with as many dashes as it has
// characters, bullets and steps are indented, and steps are numbered from 1.
void printBlock(QTextStream& out, const HelpBlock& block)
{
    std::visit(Overloaded {
                   [&](const HelpBlock::Heading& b) { out << b.text << '\n'
                                                          << QString(b.text.size(), u'-') << '\n'; },
                   [&](const HelpBlock::Paragraph& b) { out << b.text << '\n'; },
                   [&](const HelpBlock::Bullets& b) {
                       for (const QString& item : b.items)
                           out << "  • " << item << '\n';
                   },
                   [&](const HelpBlock::Steps& b) {
                       for (qsizetype i = 0; i < b.items.size(); ++i)
                           out << "  " << (i + 1) << ". " << b.items[i] << '\n';
                   },
                   [&](const HelpBlock::Controls& b) {
                       for (const HelpControl& control : b.controls)
                           out << "  " << control.name << " — " << control.detail << '\n';
                   },
                   [&](const HelpBlock::Shortcuts& b) {
                       // Shortcut keys are padded to the longest key plus two spaces. For example,
                       // "Ctrl+F" (6) and "Esc" (3) are both padded to 8, so the actions line up.
                       qsizetype width = 0;
                       for (const HelpShortcut& shortcut : b.shortcuts)
                           width = std::max(width, shortcut.keys.size());
                       for (const HelpShortcut& shortcut : b.shortcuts)
                           out << "  " << shortcut.keys.leftJustified(width + 2) << shortcut.action << '\n';
                   },
                   [&](const HelpBlock::Callout& b) { out << label(b.kind) << ": " << b.text << '\n'; },
               },
        block.value);
}

void printTopic(QTextStream& out, const HelpTopic& topic)
{
    // The title is underlined with '=' of its own length, then the summary is followed by a blank
    // line.
    out << topic.title << '\n' << QString(topic.title.size(), u'=') << '\n' << topic.summary << "\n\n";
    // A blank line between blocks, as between the paragraphs of a page; none under a heading.
    for (qsizetype i = 0; i < topic.blocks.size(); ++i) {
        if (i > 0 && topic.blocks[i - 1].kind() != HelpBlock::Kind::heading)
            out << '\n';
        printBlock(out, topic.blocks[i]);
    }
}

} // namespace

int runHelpCommand(CliContext& context, const QStringList& args)
{
    QCommandLineParser parser;
    const QCommandLineOption json(
        QStringLiteral("json"), QCoreApplication::translate("pagelark-cli", "Print the matching topics as JSON."));
    const QCommandLineOption full(QStringLiteral("full"),
        QCoreApplication::translate(
            "pagelark-cli", "Print the whole text of the matching topics, not just their titles."));
    parser.addOptions({ json, full });
    if (const auto exit = context.parse(parser, args, QStringLiteral("[QUERY...]")))
        return *exit;

    // Several words work with or without quotes: every one must occur in a topic.
    const QString query = parser.positionalArguments().join(u' ');
    const QList<HelpTopic> found = searchHelp(helpTopics(), query);

    if (parser.isSet(json)) {
        QJsonArray array;
        for (const HelpTopic& topic : found) {
            QJsonObject object = QJsonObject::fromVariantMap(HelpViewModel::topicMap(topic));
            // Without --full, only the topic's fields without its blocks are kept.
            if (!parser.isSet(full))
                object.remove(QStringLiteral("blocks"));
            array.append(object);
        }
        context.out() << QJsonDocument(array).toJson(QJsonDocument::Indented);
    } else if (parser.isSet(full)) {
        // A blank line separates consecutive topics, but none comes before the first.
        for (qsizetype i = 0; i < found.size(); ++i) {
            if (i > 0)
                context.out() << '\n';
            printTopic(context.out(), found[i]);
        }
    } else {
        // The titles are padded to the longest title plus two, so the summaries form a second
        // column.
        qsizetype width = 0;
        for (const HelpTopic& topic : found)
            width = std::max(width, topic.title.size());
        for (const HelpTopic& topic : found)
            context.out() << topic.title.leftJustified(width + 2) << topic.summary << '\n';
    }
    // Flushing here writes the listing before context.fail reports an empty result.
    context.out().flush();

    // The check follows the output, so --json still prints "[]" before failing.
    if (found.isEmpty())
        return context.fail(QCoreApplication::translate("pagelark-cli", "No help topic mentions “%1”.").arg(query));
    return exitSuccess;
}

} // namespace pagelark::cli
