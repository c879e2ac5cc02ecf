/*
 * Runs the search subcommand, which finds the highlights and notes that hold every word of a
 * query. Its positional words form one query, which must have at least one search term. The
 * library is loaded, optionally with orphaned annotations, and indexed. searchLibrary then runs on
 * that index, with the books in the sidebar's default order. Each result group names a book and
 * the positions of its matching annotations. Matches are printed as a flat JSON array or as text
 * grouped by book. Chapters are resolved through a ChapterTableCache, only for the annotations
 * that are printed.
 */
#include "browse/library_list.h"
#include "browse/library_search.h"
#include "browse/search_folding.h"
#include "cli/commands.h"
#include "metadata/chapter_table_cache.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace pagelark::cli {

namespace {

// An absent value becomes JSON null rather than an empty string.
QJsonValue jsonText(const std::optional<QString>& text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

// Indents every line of the text by four spaces, so multi-line highlights stay under their header.
void printBlock(QTextStream& out, const QString& text)
{
    QString block = text;
    block.replace(u'\n', QStringLiteral("\n    "));
    out << "    " << block << '\n';
}

} // namespace

int runSearchCommand(CliContext& context, const QStringList& args)
{
    QCommandLineParser parser;
    const QCommandLineOption includeOrphans(QStringLiteral("include-orphans"),
        QCoreApplication::translate("pagelark-cli", "Also search annotations whose book is missing from the library."));
    const QCommandLineOption json(QStringLiteral("json"),
        QCoreApplication::translate("pagelark-cli",
            "Print the matches as JSON: assetId, title, annotationUuid, selectedText, note and chapter of "
            "each."));
    parser.addOptions({ includeOrphans, json });
    context.acceptSource();
    if (const auto exit = context.parse(parser, args, QStringLiteral("QUERY")))
        return *exit;
    // Several arguments read as one query: `search cafe naive` is `search "cafe naive"`.
    const QString query = parser.positionalArguments().join(u' ');
    // A query that yields no terms, such as one of only spaces, is a usage error.
    if (searchTerms(query).isEmpty())
        return context.usageError(
            QCoreApplication::translate("pagelark-cli", "search needs a QUERY with at least one word."));

    const std::optional<QList<Book>> books = context.loadLibrary(parser.isSet(includeOrphans));
    if (!books)
        return exitFailure;
    const LibrarySearchIndex index(*books);
    // Books in the sidebar's default order.
    const LocalizedText text;
    const BookListIndex sidebar(index.books(), text);
    // The asset IDs are collected in the order that filteredBookPositions returns for a default
    // BookFilter, and this order is passed to searchLibrary.
    QStringList order;
    for (const qsizetype position : filteredBookPositions(sidebar, BookFilter()))
        order.append(index.books()[position].assetId);
    const LibrarySearchResult result = searchLibrary(index, query, order);

    // Chapters come from the packages of the books with matches only.
    ChapterTableCache chapters;
    // Each call asks the cache for the book's chapter table by asset ID and path. resolveChapter
    // then uses that table, which may be null, with the annotation's location text and stored
    // chapter.
    const auto chapterOf = [&chapters](const Book& book, const Annotation& annotation) {
        const std::shared_ptr<const ChapterTable> table = chapters.tableFor(book.assetId, book.path);
        return resolveChapter(table.get(), annotation.locationText, annotation.chapter);
    };

    if (parser.isSet(json)) {
        QJsonArray hits;
        // Each hit is one flat object, so the book's assetId and title repeat for every matching
        // annotation.
        for (const LibrarySearchGroup& group : result.groups) {
            const Book& book = index.books()[group.book];
            for (const qsizetype position : group.annotations) {
                const Annotation& a = book.annotations[position];
                hits.append(QJsonObject {
                    { QStringLiteral("assetId"), book.assetId },
                    { QStringLiteral("title"), book.title },
                    { QStringLiteral("annotationUuid"), jsonText(a.annotationUuid) },
                    { QStringLiteral("selectedText"), jsonText(a.selectedText) },
                    { QStringLiteral("note"), jsonText(a.note) },
                    { QStringLiteral("chapter"), jsonText(chapterOf(book, a)) },
                });
            }
        }
        context.out() << QJsonDocument(hits).toJson(QJsonDocument::Indented);
        return exitSuccess;
    }

    QTextStream& out = context.out();
    // No match is still a success; only the message differs.
    if (result.hitCount == 0) {
        out << QCoreApplication::translate("pagelark-cli", "No highlight or note holds every word of \"%1\".")
                   .arg(query.simplified())
            << '\n';
        return exitSuccess;
    }
    for (const LibrarySearchGroup& group : result.groups) {
        const Book& book = index.books()[group.book];
        out << displayTitle(book);
        if (!book.author.isEmpty())
            out << " — " << book.author;
        out << " (" << group.annotations.size() << ")\n";
        for (const qsizetype position : group.annotations) {
            const Annotation& a = book.annotations[position];
            // The header is the annotation's type label, followed by its chapter when one
            // resolves, joined by " · ".
            QStringList header { typeLabel(a.type) };
            if (const std::optional<QString> chapter = chapterOf(book, a))
                header << *chapter;
            out << "  [" << header.join(QStringLiteral(" · ")) << "]\n";
            // Missing or empty text and notes are skipped, so an annotation may print only its
            // header.
            if (a.selectedText && !a.selectedText->isEmpty())
                printBlock(out, *a.selectedText);
            if (a.note && !a.note->isEmpty())
                printBlock(out, QCoreApplication::translate("pagelark-cli", "Note: %1").arg(*a.note));
        }
        out << '\n';
    }
    // The closing line counts matching annotations and the books that hold them.
    out << QCoreApplication::translate("pagelark-cli", "%1 in %2", "annotations in books")
               .arg(annotationCountText(result.hitCount), bookCountText(result.groups.size()))
        << '\n';
    return exitSuccess;
}

} // namespace pagelark::cli
