// Recomputing what the sidebar and the detail pane show: 5,000 books with a search text, a genre
// and each order; one book of 20,000 annotations with every filter and each order. "Cold" runs
// the pure function from nothing (folding and collation keys included); "Keystroke" is the
// model's path while the user types, with per-item keys kept from earlier recomputes.
#include "browse/annotation_list.h"
#include "browse/annotation_list_model.h"
#include "browse/library_list.h"
#include "browse/library_list_model.h"

#include <QRandomGenerator>

#include <string_view>

#include <benchmark/benchmark.h>

using namespace pagelark;

namespace {

// The pool mixes lower-case, capitalised and accented words (über, déjà, Émile), so generated
// titles and passages differ in case and accents.
const QStringList words = { "the", "light", "of", "river", "memory", "and", "Quiet", "stone", "garden", "über", "night",
    "a", "war", "Peace", "letters", "city", "winter", "déjà", "vu", "history", "time", "in", "ocean", "silence",
    "mountain", "children", "house", "road", "fire", "glass", "Émile", "north", "shadow", "song", "island" };
const QStringList genres = { "Fiction", "History", "Poetry", "Science", "Biography", "Philosophy", "Travel", "Essays" };

// Draws a word count in [minWords, maxWords], because bounded(n) returns 0 to n-1. For example, 8
// and 40 give bounded(33), which is 0 to 32, so 8 to 40 words. Words are drawn with repetition.
QString sentence(QRandomGenerator& random, int minWords, int maxWords)
{
    const int count = minWords + int(random.bounded(maxWords - minWords + 1));
    QStringList picked;
    for (int i = 0; i < count; ++i)
        picked.append(words[int(random.bounded(int(words.size())))]);
    QString text = picked.join(u' ');
    // Only the first character is upper-cased, so "über light" becomes "Über light".
    text[0] = text[0].toUpper();
    return text;
}

Annotation randomAnnotation(QRandomGenerator& random, const QString& assetId)
{
    Annotation a;
    a.assetId = assetId;
    const int kind = int(random.bounded(10));
    // Draws from 0 to 9: 0 to 6 gives type 2 (70%), 7 and 8 give type 3 (20%), and 9 gives type 1
    // (10%). Type 1 gets only a note, type 2 only a passage, and type 3 both.
    a.type = kind < 7 ? 2 : kind < 9 ? 3 : 1;
    if (a.type != 1)
        a.selectedText = sentence(random, 8, 40);
    if (a.type != 2)
        a.note = sentence(random, 3, 15);
    // One annotation in fifty has no creation date. The rest fall in [600,000,000, 750,000,000)
    // seconds.
    if (random.bounded(50) != 0)
        a.creationDate = 600000000.0 + random.bounded(150000000.0);
    // The uuid comes from QUuid::createUuid, not from the seeded generator, so uuids change
    // between runs while texts and dates repeat.
    a.annotationUuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    a.colorIndex = random.bounded(6);
    return a;
}

const QList<Book>& library()
{
    // Built once, on the first call. Seed 42 makes every run see the same 5,000 books.
    static const QList<Book> books = [] {
        QRandomGenerator random(42);
        QList<Book> result;
        for (int i = 0; i < 5000; ++i) {
            Book book;
            book.assetId = QStringLiteral("ASSET-%1").arg(i);
            book.title = sentence(random, 1, 6);
            book.author = sentence(random, 2, 3);
            if (random.bounded(10) != 0)
                book.genre = genres[int(random.bounded(int(genres.size())))];
            // Each book gets 1 to 40 annotations.
            const int count = 1 + int(random.bounded(40));
            for (int j = 0; j < count; ++j)
                book.annotations.append(randomAnnotation(random, book.assetId));
            result.append(book);
        }
        // Orders the books by annotation count, most first. The sort is stable, so books with
        // equal counts keep their generation order.
        std::stable_sort(result.begin(), result.end(),
            [](const Book& a, const Book& b) { return a.annotationCount() > b.annotationCount(); });
        return result;
    }();
    return books;
}

const Book& bigBook()
{
    // A separate seed (7) for a single book of 20,000 annotations.
    static const Book book = [] {
        QRandomGenerator random(7);
        Book b;
        b.assetId = QStringLiteral("BIG");
        b.title = QStringLiteral("Collected Works");
        for (int i = 0; i < 20000; ++i)
            b.annotations.append(randomAnnotation(random, b.assetId));
        return b;
    }();
    return book;
}

// Takes every fourth annotation (indices 0, 4, 8, …), which is 5,000 of the 20,000 uuids. Every
// annotation has a uuid from randomAnnotation, so the dereference holds.
QSet<QString> copiedQuarter()
{
    QSet<QString> copied;
    const QList<Annotation>& annotations = bigBook().annotations;
    for (qsizetype i = 0; i < annotations.size(); i += 4)
        copied.insert(*annotations[i].annotationUuid);
    return copied;
}

// A fixed English (United States) locale, so sorting and labels do not follow the machine's
// locale.
const QLocale english(QLocale::English, QLocale::UnitedStates);

void sidebarCold(benchmark::State& state)
{
    // The benchmark argument indexes the sort options; DenseRange at registration supplies 0 to 9.
    const BookSortOption sort = optionValues<BookSortOption>()[qsizetype(state.range(0))];
    const QList<Book>& books = library();
    qsizetype shown = 0;
    for (auto _ : state) {
        const QList<Book> result
            = filteredBooks(books, true, QStringLiteral("History"), QStringLiteral("the"), sort, english);
        // Only the last iteration's count reaches the label.
        shown = result.size();
        benchmark::DoNotOptimize(result);
    }
    state.SetLabel(optionEnglishLabel(sort).toStdString() + ", " + std::to_string(shown) + " shown");
}

void sidebarKeystroke(benchmark::State& state)
{
    const BookSortOption sort = optionValues<BookSortOption>()[qsizetype(state.range(0))];
    LibraryListModel model;
    model.setLocale(english);
    model.setBooks(library());
    model.setSelectedGenre(QStringLiteral("History"));
    model.setSortOption(sort);
    const QString searches[] = { QStringLiteral("ri"), QStringLiteral("riv") };
    // Starts from "riv", so the first timed call ("ri") is already a change. Every later call
    // alternates between the two texts, so no call repeats the current text.
    model.setSearchText(searches[1]);
    int i = 0;
    for (auto _ : state) {
        model.setSearchText(searches[i++ % 2]);
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.SetLabel(optionEnglishLabel(sort).toStdString());
}

// Turns on every filter at once: highlights only, last year, text "the", and hiding copied
// highlights.
AnnotationFilter everyFilter()
{
    AnnotationFilter filter;
    filter.kind = AnnotationKind::highlight;
    filter.dateRange = DateRange::LastYear;
    filter.searchText = QStringLiteral("the");
    filter.hideCopiedHighlights = true;
    return filter;
}

// "Now" at the end of the generated dates, so "Last Year" keeps about a fifth of them.
DateContext fixedNow()
{
    // 750,000,000 is the upper end of the generated dates (600,000,000 + 150,000,000). The time
    // zone and calendar are fixed too, so the date range does not depend on the machine.
    return { dateFromAppleSeconds(750000000.0), QTimeZone("Europe/Berlin"), QCalendar() };
}

void annotationsCold(benchmark::State& state)
{
    const AnnotationSortOption sort = optionValues<AnnotationSortOption>()[qsizetype(state.range(0))];
    // The copied set, the filter and "now" are built before the loop, so only the filtering and
    // sorting are timed.
    const QSet<QString> copied = copiedQuarter();
    const AnnotationFilter filter = everyFilter();
    const DateContext now = fixedNow();
    qsizetype shown = 0;
    for (auto _ : state) {
        const QList<Annotation> result = filteredAnnotations(bigBook().annotations, filter, copied, sort, now, english);
        shown = result.size();
        benchmark::DoNotOptimize(result);
    }
    state.SetLabel(optionEnglishLabel(sort).toStdString() + ", " + std::to_string(shown) + " shown");
}

void annotationsKeystroke(benchmark::State& state)
{
    const AnnotationSortOption sort = optionValues<AnnotationSortOption>()[qsizetype(state.range(0))];
    AnnotationListModel model;
    model.setLocale(english);
    // The model asks this provider for "now", so its "Last Year" cut matches the cold benchmark's.
    model.setDateContextProvider(&fixedNow);
    model.setCopiedUuids(copiedQuarter());
    model.setBook(bigBook());
    model.setAnnotationSort(sort);
    model.setKindFilter(AnnotationKind::highlight);
    model.setDateRange(DateRange::LastYear);
    model.setHideCopiedHighlights(true);
    // The same alternation as the sidebar benchmark, here between "th" and "the".
    const QString searches[] = { QStringLiteral("th"), QStringLiteral("the") };
    model.setSearchText(searches[1]);
    int i = 0;
    for (auto _ : state) {
        model.setSearchText(searches[i++ % 2]);
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.SetLabel(optionEnglishLabel(sort).toStdString());
}

// The first keystroke of a new word: no remembered needle narrows it, every passage and note is
// looked through. Needles cycle through more than the index remembers.
void annotationsNewNeedle(benchmark::State& state)
{
    const LocalizedText text(english);
    // The index is built once, outside the timed loop; each iteration only matches.
    const AnnotationListIndex index(bigBook().annotations, text);
    QStringList needles;
    // Builds 10 × 5 = 50 two-letter needles: "aa", "ae", … "lh".
    for (const char16_t first : std::u16string_view(u"aeioustrnl"))
        for (const char16_t second : std::u16string_view(u"aeioh"))
            needles.append(QString(QChar(first)) + QChar(second));
    // One untimed match before the loop starts.
    benchmark::DoNotOptimize(index.matches(needles[0]));
    qsizetype i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(index.matches(index.foldedNeedle(needles[i++ % needles.size()])));
}

} // namespace

// NewNeedle runs once. DenseRange(0, 9) gives the sidebar benchmarks ten runs, one per sort index,
// and DenseRange(0, 3) gives the annotation benchmarks four.
BENCHMARK(annotationsNewNeedle)->Name("AnnotationListIndex/NewNeedle")->Unit(benchmark::kMillisecond);
BENCHMARK(sidebarCold)->Name("SidebarRecompute/Cold")->DenseRange(0, 9)->Unit(benchmark::kMillisecond);
BENCHMARK(sidebarKeystroke)->Name("SidebarRecompute/Keystroke")->DenseRange(0, 9)->Unit(benchmark::kMillisecond);
BENCHMARK(annotationsCold)->Name("AnnotationListRecompute/Cold")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(annotationsKeystroke)
    ->Name("AnnotationListRecompute/Keystroke")
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond);
