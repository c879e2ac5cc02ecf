/*
 * Builds a standalone HTML page from books and annotations. appendHead writes the doctype, the
 * title and a stylesheet with one class per highlight colour. appendBook writes an article per
 * book, appendAnnotation writes a section per annotation, and tail closes the page. htmlExport
 * renders one book under an h1 heading. combinedHtml adds a page title and a numbered table of
 * contents whose links point at the "book-N" ids given to each article. Each call creates one
 * CsvDateFormatter and passes it down by reference.
 */
#include "export/html_export.h"

#include "export/book_export.h"
#include "library/named_color.h"
#include "prefs/date_format.h"

namespace pagelark {

QString htmlEscaped(const QString& text)
{
    QString out;
    // Reserves an eighth extra for the longer references; text with many escapes simply grows past
    // it.
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        // The apostrophe is escaped as well, so escaped text can sit inside attribute values
        // quoted with either ' or ".
        case '\'':
            out += QLatin1String("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

namespace {

// Each of these colours gets a .color-<name> rule in styleSheet. The rule sets --mark and --tint,
// which the .annotation border, the .number and the blockquote read.
constexpr NamedColor namedColors[] = { NamedColor::Red, NamedColor::Orange, NamedColor::Yellow, NamedColor::Green,
    NamedColor::Blue, NamedColor::Purple, NamedColor::Pink, NamedColor::Gray };

QString styleSheet()
{
    QString css = QStringLiteral("body{margin:0;background:#f6f6f8;color:#1d1d1f;"
                                 "font:16px/1.55 -apple-system,\"Segoe UI\",\"Noto Sans\",\"DejaVu Sans\",sans-serif}\n"
                                 "main{max-width:46rem;margin:0 auto;padding:2rem 1.5rem}\n"
                                 "h1,h2{line-height:1.25;margin:0 0 .25rem}\n"
                                 ".author{color:#6e6e73;margin:0}\n"
                                 ".count{color:#9d9da3;font-size:.85rem;margin:.25rem 0 1.5rem}\n"
                                 ".toc{margin:0 0 2.5rem}\n"
                                 ".toc ol{padding-left:1.5rem}\n"
                                 ".toc a{color:inherit}\n"
                                 ".book{margin:0 0 3rem}\n"
                                 ".annotation{background:#fff;border-radius:10px;padding:.75rem 1rem;margin:0 0 .75rem;"
                                 "border-left:4px solid var(--mark)}\n"
                                 ".meta{color:#6e6e73;font-size:.8rem;margin:0 0 .4rem}\n"
                                 ".meta .number{font-weight:600;color:var(--mark)}\n"
                                 "blockquote{margin:0;padding:.4rem .75rem;background:var(--tint);border-radius:6px;"
                                 "white-space:pre-wrap}\n"
                                 ".note{margin:.5rem 0 0;white-space:pre-wrap}\n"
                                 ".note::before{content:\"Note: \";font-weight:600}\n"
                                 ".empty{color:#6e6e73}\n");
    for (const NamedColor color : namedColors) {
        // The "24" appended below is an alpha byte: 0x24 is 36 of 255, about 14%.
        const QString hex = QLatin1String(namedColorHex(color, false));
        // The tint is the colour at 14% opacity.
        css += QStringLiteral(".color-") + colorName(color) + QStringLiteral("{--mark:") + hex
            + QStringLiteral(";--tint:") + hex + QStringLiteral("24}\n");
    }
    // In print, the background is white and cards are not split across pages. The table of
    // contents ends its page, and each book after the first starts a new page. print-color-adjust
    // keeps the colour bars and tints on paper.
    css += QStringLiteral("@media print{\n"
                          "@page{margin:18mm}\n"
                          "body{background:#fff;font-size:11pt}\n"
                          "main{max-width:none;padding:0}\n"
                          "*{-webkit-print-color-adjust:exact;print-color-adjust:exact}\n"
                          ".annotation{border:1px solid #ddd;border-left:4px solid var(--mark);break-inside:avoid}\n"
                          ".toc{break-after:page}\n"
                          ".book+.book{break-before:page}\n"
                          ".toc a{text-decoration:none}\n"
                          "}\n");
    return css;
}

void appendHead(QString& out, const QString& title)
{
    out += QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                          "<meta name=\"generator\" content=\"Pagelark\">\n<title>");
    out += htmlEscaped(title);
    out += QStringLiteral("</title>\n<style>\n");
    out += styleSheet();
    out += QStringLiteral("</style>\n</head>\n<body>\n<main>\n");
}

// Closes the main, body and html elements that appendHead opened. Both builders append it last,
// including on the combined page with no books.
const QString tail = QStringLiteral("</main>\n</body>\n</html>\n");

QString annotationCountText(qsizetype count)
{
    // Only a count of exactly 1 takes the singular, so 0 reads "0 annotations".
    return QString::number(count) + (count == 1 ? QStringLiteral(" annotation") : QStringLiteral(" annotations"));
}

void appendAnnotation(QString& out, int number, const Annotation& a, const CsvDateFormatter& dates)
{
    // The colour class comes from cardColor, and the number is the 1-based position that
    // appendBook passes in.
    out += QStringLiteral(
        "<section class=\"annotation color-%1\">\n<p class=\"meta\"><span class=\"number\">%2</span> ")
               .arg(colorName(cardColor(a.type, a.colorIndex, true)))
               .arg(number);
    out += htmlEscaped(typeName(a));
    if (a.creationDate) {
        const QDateTime created = dateFromAppleSeconds(*a.creationDate);
        // The datetime attribute holds the UTC ISO form, and the visible text holds the
        // formatter's form. Both come from the same converted creationDate. The two-argument arg
        // fills both placeholders in one pass, so a "%" in the formatted date is not substituted
        // again.
        out += QStringLiteral(" · <time datetime=\"%1\">%2</time>")
                   .arg(created.toUTC().toString(Qt::ISODate), htmlEscaped(dates.format(created)));
    }
    out += QStringLiteral("</p>\n");
    // An empty quote or note is left out, so a note-only card shows just its note. The "Note: "
    // label comes from the CSS ::before rule, not from the text.
    if (a.selectedText && !a.selectedText->isEmpty())
        out += QStringLiteral("<blockquote>") + htmlEscaped(*a.selectedText) + QStringLiteral("</blockquote>\n");
    if (a.note && !a.note->isEmpty())
        out += QStringLiteral("<p class=\"note\">") + htmlEscaped(*a.note) + QStringLiteral("</p>\n");
    out += QStringLiteral("</section>\n");
}

// One book: its heading at `level` (1 alone, 2 under the combined page's title).
void appendBook(QString& out, const Book& book, const QList<Annotation>& annotations, int level, const QString& anchor,
    const CsvDateFormatter& dates)
{
    // Only the combined page passes an anchor, and its table of contents links to that anchor. The
    // anchor is inserted unescaped; it is only ever built as "book-N".
    out += anchor.isEmpty() ? QStringLiteral("<article class=\"book\">\n")
                            : QStringLiteral("<article class=\"book\" id=\"%1\">\n").arg(anchor);
    out += QStringLiteral("<header>\n<h%1>").arg(level) + htmlEscaped(exporting::titleOrFallback(book))
        + QStringLiteral("</h%1>\n").arg(level);
    out += QStringLiteral("<p class=\"author\">") + htmlEscaped(exporting::authorOrFallback(book))
        + QStringLiteral("</p>\n<p class=\"count\">") + annotationCountText(annotations.size())
        + QStringLiteral("</p>\n</header>\n");
    // A book with no annotations still gets its heading and "0 annotations", followed by this
    // placeholder.
    if (annotations.isEmpty())
        out += QStringLiteral("<p class=\"empty\">No annotations.</p>\n");
    // Numbering restarts at 1 in each book.
    int number = 0;
    for (const Annotation& a : annotations)
        appendAnnotation(out, ++number, a, dates);
    out += QStringLiteral("</article>\n");
}

} // namespace

QString htmlExport(const Book& book, const QList<Annotation>& annotations)
{
    const CsvDateFormatter dates;
    QString out;
    // Twice the plain-text estimate plus 4096 for the head and stylesheet. A larger page just
    // reallocates.
    out.reserve(exporting::estimatedSize(annotations) * 2 + 4096);
    appendHead(out, exporting::titleOrFallback(book));
    // Heading level 1 and no anchor, because a single book has no table of contents to link from.
    appendBook(out, book, annotations, 1, QString(), dates);
    out += tail;
    return out;
}

QString combinedHtml(const QList<Book>& books)
{
    const CsvDateFormatter dates;
    const QString title = QStringLiteral("Library Annotations");
    QString out;
    qsizetype reserve = 4096;
    // Unlike htmlExport, this uses each book's own annotations list, so all of them are written.
    for (const Book& book : books)
        reserve += exporting::estimatedSize(book.annotations) * 2;
    out.reserve(reserve);
    appendHead(out, title);
    out += QStringLiteral("<h1>") + title + QStringLiteral("</h1>\n");
    // With no books, the page is only the title and "No books."; no empty contents list is
    // written.
    if (books.isEmpty()) {
        out += QStringLiteral("<p class=\"empty\">No books.</p>\n") + tail;
        return out;
    }
    out += QStringLiteral("<nav class=\"toc\">\n<ol>\n");
    for (qsizetype i = 0; i < books.size(); ++i) {
        const Book& book = books[i];
        // Links are numbered i + 1 to match the "book-%1" ids assigned in the loop below, so the
        // first book is #book-1. The count in parentheses is the size of the book's annotations
        // list.
        out += QStringLiteral("<li><a href=\"#book-%1\">").arg(i + 1) + htmlEscaped(exporting::titleOrFallback(book))
            + QStringLiteral("</a> <span class=\"author\">") + htmlEscaped(exporting::authorOrFallback(book))
            + QStringLiteral("</span> <span class=\"count\">(") + QString::number(book.annotations.size())
            + QStringLiteral(")</span></li>\n");
    }
    out += QStringLiteral("</ol>\n</nav>\n");
    for (qsizetype i = 0; i < books.size(); ++i)
        appendBook(out, books[i], books[i].annotations, 2, QStringLiteral("book-%1").arg(i + 1), dates);
    out += tail;
    return out;
}

} // namespace pagelark
