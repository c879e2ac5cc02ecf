/*
 * Computes library-wide figures from the loaded books in one pass and exposes them to QML as lists
 * of maps. libraryStatistics sums each book's tally and derives the average per book. It then
 * fills four cards, the first five books as listed, and the type rows. LibraryStatisticsModel
 * keeps one such snapshot and emits changed only when setBooks produces different figures. Its
 * list getters build fresh maps from the snapshot on every read.
 */
#include "browse/library_statistics.h"

#include "browse/library_list.h"

#include <QCoreApplication>

namespace pagelark {

int percentOf(int count, int total)
{
    // A zero or negative total yields 0 instead of dividing by zero.
    if (total < 1)
        return 0;
    // Widening before multiplying stops count * 100 overflowing int for counts above about 21
    // million.
    return int(qint64(count) * 100 / total);
}

QString shareText(const AnnotationTypeRow& row)
{
    return QStringLiteral("(%1%)").arg(percentOf(row.count, row.total));
}

LibraryStatistics libraryStatistics(const QList<Book>& books)
{
    LibraryStatistics s;
    s.totalBooks = int(books.size());
    AnnotationTally all;
    for (const Book& book : books) {
        const AnnotationTally t = tally(book.annotations);
        all.total += t.total;
        all.highlights += t.highlights;
        all.notes += t.notes;
        all.notesWithHighlight += t.notesWithHighlight;
        all.words += t.words;
    }
    s.totalAnnotations = all.total;
    s.totalWords = all.words;
    // Integer division truncates: 10 annotations in 4 books gives 2.
    s.averagePerBook = s.totalBooks > 0 ? s.totalAnnotations / s.totalBooks : 0;
    s.cards = {
        { QCoreApplication::translate("LibraryStatistics", "Total Books"), QString::number(s.totalBooks),
            NamedColor::Blue },
        { QCoreApplication::translate("LibraryStatistics", "Total Annotations"), QString::number(s.totalAnnotations),
            NamedColor::Green },
        { QCoreApplication::translate("LibraryStatistics", "Total Words"), QString::number(s.totalWords),
            NamedColor::Orange },
        { QCoreApplication::translate("LibraryStatistics", "Avg per Book"), QString::number(s.averagePerBook),
            NamedColor::Purple },
    };
    // Takes the first five books in the list's own order, not sorted by count. Ranks run from 1.
    for (qsizetype i = 0; i < books.size() && i < 5; ++i)
        s.mostAnnotated.append(
            { int(i) + 1, displayTitle(books[i]), displayAuthor(books[i]), books[i].annotationCount() });

    // Whatever the three named kinds leave over. For example, total 10, highlights 5, notes with
    // highlight 2 and notes 1 give 2.
    const int other = all.total - all.highlights - all.notesWithHighlight - all.notes;
    // Names that also go into the CLI's JSON: kept in English, translated where shown.
    const AnnotationTypeRow rows[] = {
        { QStringLiteral(QT_TRANSLATE_NOOP("Labels", "Highlights")), all.highlights, all.total, NamedColor::Yellow },
        { QStringLiteral(QT_TRANSLATE_NOOP("Labels", "Notes + Highlights")), all.notesWithHighlight, all.total,
            NamedColor::Blue },
        { QStringLiteral(QT_TRANSLATE_NOOP("Labels", "Notes")), all.notes, all.total, NamedColor::Green },
        { QStringLiteral(QT_TRANSLATE_NOOP("Labels", "Other")), other, all.total, NamedColor::Gray },
    };
    for (const AnnotationTypeRow& row : rows) {
        // Rows with no annotations are dropped, so an empty library yields no type rows.
        if (row.count > 0)
            s.typeRows.append(row);
    }
    return s;
}

void LibraryStatisticsModel::setBooks(const QList<Book>& books)
{
    LibraryStatistics statistics = libraryStatistics(books);
    // Comparing whole snapshots suppresses changed when a reload leaves every figure the same.
    if (statistics == m_statistics)
        return;
    m_statistics = std::move(statistics);
    emit changed();
}

QVariantList LibraryStatisticsModel::cards() const
{
    QVariantList list;
    for (const StatCard& card : m_statistics.cards) {
        // The colour goes out as its integer NamedColor value for QML.
        list.append(QVariantMap { { QStringLiteral("title"), card.title }, { QStringLiteral("value"), card.value },
            { QStringLiteral("color"), int(card.color) } });
    }
    return list;
}

QVariantList LibraryStatisticsModel::mostAnnotated() const
{
    QVariantList list;
    for (const RankedBook& book : m_statistics.mostAnnotated) {
        list.append(QVariantMap { { QStringLiteral("rank"), book.rank }, { QStringLiteral("title"), book.title },
            { QStringLiteral("author"), book.author }, { QStringLiteral("annotationCount"), book.annotationCount } });
    }
    return list;
}

QVariantList LibraryStatisticsModel::typeRows() const
{
    QVariantList list;
    for (const AnnotationTypeRow& row : m_statistics.typeRows) {
        // percent and share are derived again here from count and total rather than stored.
        list.append(QVariantMap { { QStringLiteral("type"), row.type }, { QStringLiteral("count"), row.count },
            { QStringLiteral("total"), row.total }, { QStringLiteral("percent"), percentOf(row.count, row.total) },
            { QStringLiteral("share"), shareText(row) }, { QStringLiteral("color"), int(row.color) } });
    }
    return list;
}

} // namespace pagelark
