/*
 * Turns the export command's filter options into an ExportFilters value and applies that value to
 * books or annotations. ExportFilterOptions owns the option objects: the caller adds options() to
 * its parser, parses, and then calls read. read checks that each option that was set belongs to
 * the chosen scope (--all or --book) and format before converting its value. booksToExport and
 * annotationsToExport then hand the work to filteredBooks and filteredAnnotations, or return their
 * input unchanged when nothing narrows or reorders it.
 */
#include "cli/export_filters.h"
#include <QCoreApplication>

namespace pagelark::cli {

namespace {

// Joins optionName for every value optionValues<E> yields with ", ", for the help text and for
// unknown-order messages.
template <typename E> QString sortNames()
{
    QStringList names;
    for (const E option : optionValues<E>())
        names << optionName(option);
    return names.join(QStringLiteral(", "));
}

} // namespace

// Only names and help texts are set here; which options are allowed with --all or with --book is
// enforced in read.
ExportFilterOptions::ExportFilterOptions()
    : m_includeOrphans(QStringLiteral("include-orphans"),
        QCoreApplication::translate("pagelark-cli",
            "Also export annotations whose book is missing from the library, under \"[Missing Book "
            "Data]\"."))
    , m_search(QStringLiteral("search"),
          QCoreApplication::translate("pagelark-cli",
              "With --all: only books whose title or author contains TEXT. With --book: only annotations "
              "whose passage or note contains TEXT. Case is ignored."),
          QStringLiteral("TEXT"))
    , m_sort(QStringLiteral("sort"),
          QCoreApplication::translate("pagelark-cli",
              "With --all: the order of the books, as books --sort takes it (most annotated first "
              "without it). With --book: %1 or the names the app shows (reading order without it).")
              .arg(sortNames<AnnotationSortOption>()),
          QStringLiteral("ORDER"))
    , m_genre(QStringLiteral("genre"),
          QCoreApplication::translate("pagelark-cli", "With --all: only books of exactly this genre."),
          QStringLiteral("GENRE"))
    , m_type(QStringLiteral("type"),
          QCoreApplication::translate("pagelark-cli",
              "With --book: only annotations of this kind: highlight, note, note-with-highlight, or a type "
              "name as the app shows it."),
          QStringLiteral("TYPE"))
    , m_since(QStringLiteral("since"),
          QCoreApplication::translate("pagelark-cli",
              "With --book: only annotations made in the last 7, 30, 90 (three months) or 365 (one year) "
              "days."),
          QStringLiteral("DAYS"))
    , m_hideCopied(QStringLiteral("hide-copied"),
          QCoreApplication::translate("pagelark-cli", "With --book: leave out highlights marked as copied in the app."))
    , m_isoDates(QStringLiteral("iso-dates"),
          QCoreApplication::translate("pagelark-cli", "With --format csv: write dates as ISO 8601 in UTC."))
{ }

// Returns copies of all eight options for the caller's parser; read later asks the parser about
// these same members.
QList<QCommandLineOption> ExportFilterOptions::options() const
{
    return { m_includeOrphans, m_search, m_sort, m_genre, m_type, m_since, m_hideCopied, m_isoDates };
}

// Leading and trailing spaces are ignored. Each listed kind, the zero code included, matches its
// typeName or that name lowercased with spaces turned into dashes, both compared
// case-insensitively.
std::optional<std::int64_t> typeFilterNamed(const QString& argument)
{
    const QString wanted = argument.trimmed();
    const std::int64_t kinds[]
        = { AnnotationKind::highlight, AnnotationKind::note, AnnotationKind::noteWithHighlight, 0 };
    for (const std::int64_t kind : kinds) {
        const QString name = typeName(kind);
        QString dashed = name.toLower();
        dashed.replace(u' ', u'-');
        if (wanted.compare(name, Qt::CaseInsensitive) == 0 || wanted.compare(dashed, Qt::CaseInsensitive) == 0)
            return kind;
    }
    // Any other kind as the app names it: "Type 7".
    if (wanted.startsWith(QStringLiteral("Type "), Qt::CaseInsensitive)) {
        // The number after "Type " is accepted only if typeName of that code gives back the same
        // text, ignoring case. For example, "Type 07" parses to 7, but it fails the round trip
        // when typeName(7) is "Type 7".
        bool ok = false;
        const qlonglong code = wanted.mid(5).toLongLong(&ok);
        if (ok && typeName(code).compare(wanted, Qt::CaseInsensitive) == 0)
            return code;
    }
    return std::nullopt;
}

// After trimming, only the exact strings 7, 30, 90 and 365 are accepted, so "07" or "31" yield
// none.
std::optional<DateRange> dateRangeForDays(const QString& days)
{
    const std::pair<QLatin1StringView, DateRange> ranges[]
        = { { QLatin1StringView("7"), DateRange::Last7Days }, { QLatin1StringView("30"), DateRange::Last30Days },
              { QLatin1StringView("90"), DateRange::Last3Months }, { QLatin1StringView("365"), DateRange::LastYear } };
    for (const auto& [count, range] : ranges) {
        if (days.trimmed() == count)
            return range;
    }
    return std::nullopt;
}

std::variant<ExportFilters, QString> ExportFilterOptions::read(
    const QCommandLineParser& parser, bool allBooks, ExportFormat format) const
{
    ExportFilters filters;
    filters.includeOrphans = parser.isSet(m_includeOrphans);
    // Options that belong only to the other scope are rejected up front, and the first one found
    // to be set decides the message; --search and --sort are allowed in both scopes.
    const QList<const QCommandLineOption*> otherScope
        = allBooks ? QList { &m_type, &m_since, &m_hideCopied } : QList { &m_genre };
    for (const QCommandLineOption* option : otherScope) {
        if (parser.isSet(*option))
            return QCoreApplication::translate("pagelark-cli", "--%1 applies to %2 only.")
                .arg(option->names().constFirst(), allBooks ? QStringLiteral("--book") : QStringLiteral("--all"));
    }
    // --iso-dates is refused with any format but CSV rather than silently ignored.
    if (parser.isSet(m_isoDates) && format != ExportFormat::Csv)
        return QCoreApplication::translate("pagelark-cli", "--iso-dates applies to --format csv only.");
    filters.options.isoDates = parser.isSet(m_isoDates);

    // The value is read once here because it means a book order with --all and an annotation order
    // with --book.
    const QString sort = parser.value(m_sort);
    if (allBooks) {
        filters.bookSearch = parser.value(m_search);
        // An unset --genre keeps allGenresEntry, which the shortcut in booksToExport treats as no
        // genre filter.
        if (parser.isSet(m_genre))
            filters.genre = parser.value(m_genre);
        if (parser.isSet(m_sort)) {
            // optionFromStored gives none for a name it does not know, and that case becomes the
            // error listing every valid order.
            filters.bookSort = optionFromStored<BookSortOption>(sort);
            if (!filters.bookSort)
                return QCoreApplication::translate("pagelark-cli", "Unknown order \"%1\"; use one of %2.")
                    .arg(sort, sortNames<BookSortOption>());
        }
        // The --all branch ends here, so the --book fields of filters keep their defaults.
        return filters;
    }

    // An unset --search gives an empty string, which stands for no search text.
    filters.annotations.searchText = parser.value(m_search);
    filters.annotations.hideCopiedHighlights = parser.isSet(m_hideCopied);
    if (parser.isSet(m_type)) {
        const std::optional<std::int64_t> type = typeFilterNamed(parser.value(m_type));
        if (!type)
            return QCoreApplication::translate(
                "pagelark-cli", "Unknown type \"%1\"; use highlight, note or note-with-highlight.")
                .arg(parser.value(m_type));
        filters.annotations.kind = *type;
    }
    if (parser.isSet(m_since)) {
        const std::optional<DateRange> range = dateRangeForDays(parser.value(m_since));
        if (!range)
            return QCoreApplication::translate("pagelark-cli", "--since takes 7, 30, 90 or 365, not \"%1\".")
                .arg(parser.value(m_since));
        filters.annotations.dateRange = *range;
    }
    if (parser.isSet(m_sort)) {
        filters.annotationSort = optionFromStored<AnnotationSortOption>(sort);
        if (!filters.annotationSort)
            return QCoreApplication::translate("pagelark-cli", "Unknown order \"%1\"; use one of %2.")
                .arg(sort, sortNames<AnnotationSortOption>());
    }
    return filters;
}

// When the genre is the all-genres entry, the search text is empty and no sort was given, the
// library is returned as given, with no filtering pass.
QList<Book> booksToExport(const QList<Book>& library, const ExportFilters& filters)
{
    if (filters.genre == allGenresEntry && filters.bookSearch.isEmpty() && !filters.bookSort)
        return library;
    // The library comes most annotated first; a stable sort by that count keeps its order.
    return filteredBooks(
        library, false, filters.genre, filters.bookSearch, filters.bookSort.value_or(BookSortOption::AnnotationCount));
}

QList<Annotation> annotationsToExport(const Book& book, const ExportFilters& filters, const QSet<QString>& copiedUuids)
{
    // With no annotation filter active and no order asked for, the book's annotations come back in
    // their own order.
    if (!filtersActive(filters.annotations) && !filters.annotationSort)
        return book.annotations;
    return filteredAnnotations(book.annotations, filters.annotations, copiedUuids, filters.annotationSort);
}

} // namespace pagelark::cli
