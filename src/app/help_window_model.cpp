/*
 * Keeps a chosen line distance on every block of a QML text document. When a document is set,
 * TextLineSpacing connects to its contentsChanged signal and reapplies the spacing after each
 * edit. A guard flag stops its own format changes from setting off another pass. HelpWindowModel
 * only forwards its constructors to HelpViewModel.
 */
#include "app/help_window_model.h"

#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace pagelark {

HelpWindowModel::HelpWindowModel(QObject* parent)
    : HelpViewModel(parent)
{ }

HelpWindowModel::HelpWindowModel(QList<HelpTopic> topics, QObject* parent)
    : HelpViewModel(std::move(topics), parent)
{ }

TextLineSpacing::TextLineSpacing(QObject* parent)
    : QObject(parent)
{ }

void TextLineSpacing::setDocument(QQuickTextDocument* document)
{
    // The same document again: it is already connected and formatted, so there is nothing to redo.
    if (document == m_document)
        return;
    // Drop the old document's connection first, or its edits would keep calling apply after the
    // switch.
    disconnect(m_contentsConnection);
    m_document = document;
    // Setting new text resets the block formats; put the spacing back each time.
    if (m_document && m_document->textDocument())
        m_contentsConnection
            = connect(m_document->textDocument(), &QTextDocument::contentsChanged, this, &TextLineSpacing::apply);
    emit documentChanged();
    apply();
}

void TextLineSpacing::setExtra(qreal extra)
{
    if (qFuzzyCompare(extra, m_extra))
        return;
    m_extra = extra;
    emit extraChanged();
    apply();
}

void TextLineSpacing::apply()
{
    // mergeBlockFormat itself emits contentsChanged, which reenters apply through the connection;
    // m_applying stops that recursion.
    if (m_applying || !m_document || !m_document->textDocument())
        return;
    QTextDocument* text = m_document->textDocument();
    for (QTextBlock block = text->begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat current = block.blockFormat();
        // Blocks already at this spacing are skipped, so a pass after an edit only touches new or
        // reset blocks.
        if (current.lineHeightType() == QTextBlockFormat::LineDistanceHeight && current.lineHeight() == m_extra)
            continue;
        m_applying = true;
        QTextBlockFormat format;
        format.setLineHeight(m_extra, QTextBlockFormat::LineDistanceHeight);
        // A merge, not a set, so the block's other formatting (alignment, margins) survives.
        QTextCursor(block).mergeBlockFormat(format);
        m_applying = false;
    }
}

} // namespace pagelark
