#pragma once

#include "export/export_format.h"
#include "library/book.h"
#include "metadata/chapter_table_cache.h"
#include "platform/option_list_model.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace pagelark {

// The "Export Books" sheet: the books it was opened with, which of them are ticked, the chosen
// format, and the export itself. Every book starts ticked and the format starts at Markdown.
class MultiBookExportModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(pagelark::export_format_options::ExportFormat format READ format WRITE setFormat NOTIFY formatChanged)
    Q_PROPERTY(pagelark::OptionListModel* formatOptions READ formatOptions CONSTANT)
    Q_PROPERTY(bool isoDates READ isoDates WRITE setIsoDates NOTIFY isoDatesChanged)
    Q_PROPERTY(int bookCount READ bookCount NOTIFY selectionChanged)
    Q_PROPERTY(int selectedBookCount READ selectedBookCount NOTIFY selectionChanged)
    Q_PROPERTY(int selectedAnnotationCount READ selectedAnnotationCount NOTIFY selectionChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY selectionChanged)
    Q_PROPERTY(bool canSelectAll READ canSelectAll NOTIFY selectionChanged)
    Q_PROPERTY(bool canDeselectAll READ canDeselectAll NOTIFY selectionChanged)
    Q_PROPERTY(bool canExport READ canExport NOTIFY selectionChanged)
    Q_PROPERTY(QString suggestedFileName READ suggestedFileName NOTIFY formatChanged)
    Q_PROPERTY(bool includeChapters READ includeChapters WRITE setIncludeChapters NOTIFY includeChaptersChanged)

public:
    enum Role {
        TitleRole = Qt::UserRole + 1, // "Unknown Title" when empty
        AuthorRole, // "Unknown Author" when empty
        AnnotationCountRole,
        AnnotationCountHelpRole, // count + " annotations"
        IncludedRole,
        AssetIdRole,
    };
    Q_ENUM(Role)

    explicit MultiBookExportModel(QObject* parent = nullptr);

    // The library list as shown when the sheet opens; ticks every book.
    void setBooks(QList<Book> books);
    const QList<Book>& books() const { return m_books; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = IncludedRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QHash<int, QByteArray> roleNames() const override;

    ExportFormat format() const { return m_format; }
    // A value that names no format (QML passes numbers) is ignored.
    void setFormat(ExportFormat format);
    OptionListModel* formatOptions() const { return m_formatOptions; }
    // CSV dates as ISO 8601 in UTC (the "ISO 8601 Dates in CSV" setting).
    bool isoDates() const { return m_options.isoDates; }
    void setIsoDates(bool iso);

    int bookCount() const { return int(m_books.size()); }
    int selectedBookCount() const;
    int selectedAnnotationCount() const;
    QString summary() const; // "2 of 5 books · 31 annotations"
    bool canSelectAll() const { return selectedBookCount() < bookCount(); }
    bool canDeselectAll() const { return !m_included.isEmpty(); }
    bool canExport() const { return !m_included.isEmpty(); }
    QString suggestedFileName() const;
    // Chapter lines (and the CSV column), each book's chapters named from its package.
    bool includeChapters() const { return m_options.chapters; }
    void setIncludeChapters(bool include);

    // The ticked books in the order of the list.
    QList<Book> selectedBooks() const;
    QString combinedText() const;

    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void deselectAll();
    Q_INVOKABLE void setIncluded(int row, bool included);

    // Writes the combined text of the ticked books to a local path or file URL. Returns an
    // empty string on success, else the reason (also printed as "Failed to export books: …").
    Q_INVOKABLE QString exportTo(const QString& pathOrUrl);

signals:
    void formatChanged();
    void selectionChanged();
    void includeChaptersChanged();
    void isoDatesChanged();

private:
    void announceAllRows();

    QList<Book> m_books;
    QSet<QString> m_included; // asset IDs
    ExportFormat m_format = ExportFormat::Markdown;
    OptionListModel* m_formatOptions;
    ExportOptions m_options;
    mutable ChapterTableCache m_chapterTables;
};

} // namespace pagelark
