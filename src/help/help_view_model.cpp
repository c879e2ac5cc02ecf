/*
 * Turns the help topics into the properties the QML reads. The query filters the full list into
 * m_listed, the selection names a topic by id, and the shown topic is the selected one if it is
 * listed, otherwise the first listed. Setters note which topic was shown before a change and emit
 * shownTopicChanged only when its id differs. topicMap and blockMap flatten a topic into nested
 * maps keyed by field name.
 */
#include "help/help_view_model.h"

#include "help/help_search.h"

namespace pagelark {

namespace {

template <class... Cases> struct Overloaded : Cases... {
    using Cases::operator()...;
};

QString colorName(HelpCalloutKind kind)
{
    switch (kind) {
    case HelpCalloutKind::tip:
        return QStringLiteral("green");
    case HelpCalloutKind::note:
        return QStringLiteral("blue");
    case HelpCalloutKind::warning:
        return QStringLiteral("orange");
    }
    return {};
}

QString kindName(HelpCalloutKind kind)
{
    switch (kind) {
    case HelpCalloutKind::tip:
        return QStringLiteral("tip");
    case HelpCalloutKind::note:
        return QStringLiteral("note");
    case HelpCalloutKind::warning:
        return QStringLiteral("warning");
    }
    return {};
}

} // namespace

HelpViewModel::HelpViewModel(QObject* parent)
    : HelpViewModel(helpTopics(), parent)
{ }

// m_listed starts as the whole list, which is what a blank query lists; initialising it from
// m_topics relies on m_topics being declared before m_listed.
HelpViewModel::HelpViewModel(QList<HelpTopic> topics, QObject* parent)
    : QObject(parent)
    , m_topics(std::move(topics))
    , m_listed(m_topics)
{ }

void HelpViewModel::setQuery(const QString& query)
{
    if (query == m_query)
        return;
    // The selection is kept when the query hides it, so clearing the query shows it again; only
    // the shown id is compared. Example: with selection "b" and a query that lists only "a" and
    // "c", "a" is shown and shownTopicChanged is emitted.
    const QString shownBefore = shownTopicId();
    m_query = query;
    emit queryChanged();
    relist();
    if (shownTopicId() != shownBefore)
        emit shownTopicChanged();
}

void HelpViewModel::setSelection(const QString& id)
{
    if (id == m_selection)
        return;
    const QString shownBefore = shownTopicId();
    m_selection = id;
    emit selectionChanged();
    if (shownTopicId() != shownBefore)
        emit shownTopicChanged();
}

void HelpViewModel::windowShown()
{
    if (m_selection.isEmpty() && !m_topics.isEmpty())
        setSelection(m_topics.first().id);
}

void HelpViewModel::relist()
{
    QList<HelpTopic> listed = searchHelp(m_topics, m_query);
    // An unchanged result emits nothing, so typing that does not change which topics match leaves
    // the QML list alone.
    if (listed == m_listed)
        return;
    m_listed = std::move(listed);
    emit listedTopicsChanged();
}

// The returned pointer points into m_listed and stays valid only until the next relist replaces
// it.
const HelpTopic* HelpViewModel::shown() const
{
    if (m_listed.isEmpty())
        return nullptr;
    // An empty selection never matches, even a topic whose id is empty, so it falls through to the
    // first listed topic.
    for (const HelpTopic& topic : m_listed)
        if (!m_selection.isEmpty() && topic.id == m_selection)
            return &topic;
    return &m_listed.first();
}

QVariantList HelpViewModel::listedTopics() const
{
    QVariantList list;
    for (const HelpTopic& topic : m_listed)
        list << QVariantMap { { QStringLiteral("id"), topic.id }, { QStringLiteral("title"), topic.title },
            { QStringLiteral("icon"), topic.icon } };
    return list;
}

QString HelpViewModel::shownTopicId() const
{
    const HelpTopic* topic = shown();
    return topic ? topic->id : QString();
}

QVariantMap HelpViewModel::shownTopic() const
{
    const HelpTopic* topic = shown();
    return topic ? topicMap(*topic) : QVariantMap();
}

QString HelpViewModel::nothingFoundMessage() const
{
    // Uses the query as typed, padding included, not the trimmed text the search used.
    return QStringLiteral("No help topic mentions “") + m_query + QStringLiteral("”.");
}

QVariantMap HelpViewModel::topicMap(const HelpTopic& topic)
{
    QVariantList blocks;
    for (const HelpBlock& block : topic.blocks)
        blocks << blockMap(block);
    return { { QStringLiteral("id"), topic.id }, { QStringLiteral("title"), topic.title },
        { QStringLiteral("icon"), topic.icon }, { QStringLiteral("summary"), topic.summary },
        { QStringLiteral("blocks"), blocks } };
}

QVariantMap HelpViewModel::blockMap(const HelpBlock& block)
{
    // Indexed by the variant's index, so the names must stay in the order of HelpBlock's
    // alternatives; a new alternative needs its name here too.
    static const char* const kinds[]
        = { "heading", "paragraph", "bullets", "steps", "controls", "shortcuts", "callout" };
    QVariantMap map { { QStringLiteral("kind"), QString::fromLatin1(kinds[block.value.index()]) } };
    std::visit(Overloaded {
                   [&](const HelpBlock::Heading& b) { map.insert(QStringLiteral("text"), b.text); },
                   [&](const HelpBlock::Paragraph& b) { map.insert(QStringLiteral("text"), b.text); },
                   [&](const HelpBlock::Bullets& b) { map.insert(QStringLiteral("items"), b.items); },
                   [&](const HelpBlock::Steps& b) { map.insert(QStringLiteral("items"), b.items); },
                   [&](const HelpBlock::Controls& b) {
                       QVariantList controls;
                       for (const HelpControl& c : b.controls)
                           controls << QVariantMap { { QStringLiteral("symbol"), c.symbol },
                               { QStringLiteral("name"), c.name }, { QStringLiteral("detail"), c.detail } };
                       map.insert(QStringLiteral("controls"), controls);
                   },
                   [&](const HelpBlock::Shortcuts& b) {
                       QVariantList shortcuts;
                       for (const HelpShortcut& s : b.shortcuts)
                           shortcuts << QVariantMap { { QStringLiteral("keys"), s.keys },
                               { QStringLiteral("action"), s.action } };
                       map.insert(QStringLiteral("shortcuts"), shortcuts);
                   },
                   [&](const HelpBlock::Callout& b) {
                       map.insert(QStringLiteral("text"), b.text);
                       // Stored as "calloutKind" because "kind" already holds "callout".
                       map.insert(QStringLiteral("calloutKind"), kindName(b.kind));
                       map.insert(QStringLiteral("symbol"), symbolName(b.kind));
                       map.insert(QStringLiteral("label"), label(b.kind));
                       map.insert(QStringLiteral("color"), colorName(b.kind));
                   },
               },
        block.value);
    return map;
}

} // namespace pagelark
