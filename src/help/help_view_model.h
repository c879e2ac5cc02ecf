#pragma once

#include "help/help_topics.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>

namespace pagelark {

// What the help window shows: the topics the search lists, the selected topic as plain maps
// the QML renders block by block, and the "Nothing found" state.
class HelpViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(QString selection READ selection WRITE setSelection NOTIFY selectionChanged)
    Q_PROPERTY(QVariantList listedTopics READ listedTopics NOTIFY listedTopicsChanged)
    Q_PROPERTY(bool hasListedTopics READ hasListedTopics NOTIFY listedTopicsChanged)
    Q_PROPERTY(QString shownTopicId READ shownTopicId NOTIFY shownTopicChanged)
    Q_PROPERTY(QVariantMap shownTopic READ shownTopic NOTIFY shownTopicChanged)
    Q_PROPERTY(QString nothingFoundMessage READ nothingFoundMessage NOTIFY queryChanged)
    Q_PROPERTY(QString noTopicsText READ noTopicsText CONSTANT)
    Q_PROPERTY(QString nothingFoundTitle READ nothingFoundTitle CONSTANT)
    Q_PROPERTY(QString nothingFoundSymbol READ nothingFoundSymbol CONSTANT)
    Q_PROPERTY(QString searchPrompt READ searchPrompt CONSTANT)

public:
    explicit HelpViewModel(QObject* parent = nullptr);
    explicit HelpViewModel(QList<HelpTopic> topics, QObject* parent = nullptr);

    QString query() const { return m_query; }
    void setQuery(const QString& query);
    // A topic id; empty means none.
    QString selection() const { return m_selection; }
    void setSelection(const QString& id);

    QVariantList listedTopics() const; // {id, title, icon} per listed topic
    bool hasListedTopics() const { return !m_listed.isEmpty(); }
    QString shownTopicId() const;
    QVariantMap shownTopic() const; // empty when nothing is listed
    QString nothingFoundMessage() const;

    QString noTopicsText() const { return QStringLiteral("No topics match"); }
    QString nothingFoundTitle() const { return QStringLiteral("Nothing found"); }
    QString nothingFoundSymbol() const { return QStringLiteral("questionmark.circle"); }
    QString searchPrompt() const { return QStringLiteral("Search help"); }

    // The window appeared: with nothing selected, the first topic is.
    Q_INVOKABLE void windowShown();

    static QVariantMap topicMap(const HelpTopic& topic);
    static QVariantMap blockMap(const HelpBlock& block);

signals:
    void queryChanged();
    void selectionChanged();
    void listedTopicsChanged();
    void shownTopicChanged();

private:
    const HelpTopic* shown() const;
    void relist();

    QList<HelpTopic> m_topics;
    QList<HelpTopic> m_listed;
    QString m_query;
    QString m_selection;
};

} // namespace pagelark
