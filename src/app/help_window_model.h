#pragma once

#include "help/help_view_model.h"

#include <QPointer>
#include <QQuickTextDocument>
#include <QtQml/qqmlregistration.h>

namespace pagelark {

// The help window's model as QML sees it.
class HelpWindowModel : public HelpViewModel {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit HelpWindowModel(QObject* parent = nullptr);
    explicit HelpWindowModel(QList<HelpTopic> topics, QObject* parent = nullptr);
};

// Extra space between the lines of a selectable text (TextEdit has no line height of its own).
class TextLineSpacing : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument* document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(qreal extra READ extra WRITE setExtra NOTIFY extraChanged)

public:
    explicit TextLineSpacing(QObject* parent = nullptr);

    QQuickTextDocument* document() const { return m_document; }
    void setDocument(QQuickTextDocument* document);
    qreal extra() const { return m_extra; }
    void setExtra(qreal extra);

signals:
    void documentChanged();
    void extraChanged();

private:
    void apply();

    QPointer<QQuickTextDocument> m_document;
    QMetaObject::Connection m_contentsConnection;
    qreal m_extra = 0;
    bool m_applying = false;
};

} // namespace pagelark
