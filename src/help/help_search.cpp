/*
 * Flattens each topic into one lower-cased string and keeps the topics whose string contains every
 * space-separated term of the query. blockText turns each block case into plain words, and
 * searchableText joins those words after the title and summary. searchHelp trims the query, splits
 * it and tests each topic in turn, recomputing every topic's text on each call.
 */
#include "help/help_search.h"

namespace pagelark {

namespace {

template <class... Cases> struct Overloaded : Cases... {
    using Cases::operator()...;
};

QString blockText(const HelpBlock& block)
{
    // Overloaded merges the lambdas into one visitor, so std::visit calls the case for the active
    // alternative; a block case without a lambda here would not compile. Callouts lead with their
    // label, so a query for "careful" finds warnings.
    return std::visit(Overloaded {
                          [](const HelpBlock::Heading& b) { return b.text; },
                          [](const HelpBlock::Paragraph& b) { return b.text; },
                          [](const HelpBlock::Bullets& b) { return b.items.join(QLatin1Char(' ')); },
                          [](const HelpBlock::Steps& b) { return b.items.join(QLatin1Char(' ')); },
                          [](const HelpBlock::Controls& b) {
                              QStringList parts;
                              for (const HelpControl& control : b.controls)
                                  parts << control.name << control.detail;
                              return parts.join(QLatin1Char(' '));
                          },
                          [](const HelpBlock::Shortcuts& b) {
                              QStringList parts;
                              for (const HelpShortcut& shortcut : b.shortcuts)
                                  parts << shortcut.keys << shortcut.action;
                              return parts.join(QLatin1Char(' '));
                          },
                          [](const HelpBlock::Callout& b) { return label(b.kind) + QLatin1Char(' ') + b.text; },
                      },
        block.value);
}

// Only spaces and tabs count as padding; a line break typed into the field is part of the query.
QString trimSpacesAndTabs(const QString& text)
{
    const auto isPadding = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype begin = 0, end = text.size();
    while (begin < end && isPadding(text[begin]))
        ++begin;
    while (end > begin && isPadding(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

QString searchableText(const HelpTopic& topic)
{
    QStringList parts { topic.title, topic.summary };
    for (const HelpBlock& block : topic.blocks)
        parts << blockText(block);
    return parts.join(QLatin1Char(' ')).toLower();
}

QList<HelpTopic> searchHelp(const QList<HelpTopic>& topics, const QString& query)
{
    const QString normalized = trimSpacesAndTabs(query).toLower();
    if (normalized.isEmpty())
        return topics;
    // Runs of spaces give no empty terms: "open  settings" becomes ["open", "settings"], and a
    // topic matches when both appear anywhere, even inside longer words. A tab inside the query
    // stays part of its term.
    const QStringList terms = normalized.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QList<HelpTopic> found;
    for (const HelpTopic& topic : topics) {
        const QString text = searchableText(topic);
        const bool all
            = std::all_of(terms.begin(), terms.end(), [&](const QString& term) { return text.contains(term); });
        if (all)
            found << topic;
    }
    return found;
}

} // namespace pagelark
