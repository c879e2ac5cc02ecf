/*
 * Writes small Apple Books data sets for the GUI tests through AppleBooksFixture: one with three
 * books and seven annotations, and one book with an annotation in each style from 0 to 6 plus
 * three more. Creation dates are relative to the current time, so an annotation made 3 days ago
 * stays 3 days old whichever day the tests run. Each writer adds books and annotations to one
 * fixture and calls write() once at the end.
 */
#include "library_fixture.h"

#include "support/apple_books_fixture.h"

#include "library/annotation.h"

#include <QDateTime>
#include <QHash>

namespace pagelark::test {

namespace {

double appleSecondsDaysAgo(double days)
{
    // Converts Unix seconds to seconds since appleReferenceEpochSeconds, then goes back by whole
    // or fractional days; 0.2 days is 17280 seconds earlier.
    return double(QDateTime::currentSecsSinceEpoch() - appleReferenceEpochSeconds) - days * 86400.0;
}

} // namespace

void writeSmallLibrary(const QString& documents)
{
    AppleBooksFixture fixture(documents);
    fixture.addBook({ .assetId = QStringLiteral("WALDEN"),
        .title = QStringLiteral("Walden"),
        .author = QStringLiteral("Henry David Thoreau"),
        .genre = QStringLiteral("Philosophy") });
    fixture.addBook({ .assetId = QStringLiteral("MOBY"),
        .title = QStringLiteral("Moby-Dick"),
        .author = QStringLiteral("Herman Melville"),
        .genre = QStringLiteral("Fiction") });
    // Meditations has no genre, unlike the other two books.
    fixture.addBook({ .assetId = QStringLiteral("MEDS"),
        .title = QStringLiteral("Meditations"),
        .author = QStringLiteral("Marcus Aurelius") });
    // Walden's chapters are Apple Books' own (no package on disk).
    const QHash<QString, QString> chapters { { QStringLiteral("W-1"), QStringLiteral("Economy") },
        { QStringLiteral("W-2"), QStringLiteral("Where I Lived, and What I Lived For") },
        { QStringLiteral("W-4"), QStringLiteral("Conclusion") } };
    // The uuid also picks the chapter: only uuids in chapters get one, so W-3 and every annotation
    // of the other books have none.
    auto add = [&](QString asset, qint64 type, std::optional<QString> text, std::optional<QString> note, double daysAgo,
                   qint64 style, QString uuid, QString cfiStep) {
        fixture.addAnnotation({ .assetId = asset,
            .selectedText = text,
            .note = note,
            .type = type,
            .location = QStringLiteral("epubcfi(/6/%1!/4/2,/1:0,/1:10)").arg(cfiStep),
            .creationDate = appleSecondsDaysAgo(daysAgo),
            .deleted = 0,
            .style = style,
            .uuid = uuid,
            .chapter = chapters.contains(uuid) ? std::optional(chapters.value(uuid)) : std::nullopt });
    };
    add(QStringLiteral("WALDEN"), 2, QStringLiteral("Simplify, simplify."), std::nullopt, 40, 3, QStringLiteral("W-1"),
        QStringLiteral("4"));
    add(QStringLiteral("WALDEN"), 3, QStringLiteral("I went to the woods because I wished to live deliberately."),
        QStringLiteral("Deliberate living"), 3, 2, QStringLiteral("W-2"), QStringLiteral("6"));
    // An empty QString, not nullopt, is passed as the selected text of this entry.
    add(QStringLiteral("WALDEN"), 1, QString(), QStringLiteral("Remember to reread chapter two"), 0.2, 1,
        QStringLiteral("W-3"), QStringLiteral("8"));
    add(QStringLiteral("WALDEN"), 2, QStringLiteral("Rather than love, than money, than fame, give me truth."),
        std::nullopt, 200, 4, QStringLiteral("W-4"), QStringLiteral("10"));
    add(QStringLiteral("MOBY"), 2, QStringLiteral("Call me Ishmael."), std::nullopt, 10, 3, QStringLiteral("M-1"),
        QStringLiteral("4"));
    add(QStringLiteral("MOBY"), 2, QStringLiteral("It is not down in any map; true places never are."), std::nullopt,
        12, 5, QStringLiteral("M-2"), QStringLiteral("6"));
    add(QStringLiteral("MEDS"), 2, QStringLiteral("The impediment to action advances action."), std::nullopt, 100, 3,
        QStringLiteral("X-1"), QStringLiteral("4"));
    // Nothing is written until this call.
    fixture.write();
}

void writeColourLibrary(const QString& documents)
{
    AppleBooksFixture fixture(documents);
    fixture.addBook({ .assetId = QStringLiteral("COLOURS"),
        .title = QStringLiteral("Colours"),
        .author = QStringLiteral("A. Painter"),
        .genre = QStringLiteral("Art") });
    // step starts at 2 and is raised by 2 in the location initializer; the uuid, initialized after
    // it, sees the new value, so the first annotation gets step 4 and C-4, the next 6 and C-6.
    int step = 2;
    auto add
        = [&](qint64 type, qint64 style, std::optional<QString> text, std::optional<QString> note, double daysAgo) {
              fixture.addAnnotation({ .assetId = QStringLiteral("COLOURS"),
                  .selectedText = text,
                  .note = note,
                  .type = type,
                  .location = QStringLiteral("epubcfi(/6/%1!/4/2,/1:0,/1:10)").arg(step += 2),
                  .creationDate = appleSecondsDaysAgo(daysAgo),
                  .deleted = 0,
                  .style = style,
                  .uuid = QStringLiteral("C-%1").arg(step) });
          };
    // names[style] labels each of styles 0 to 6 in its text, so the list needs exactly seven
    // entries.
    const QStringList names = { QStringLiteral("Underline"), QStringLiteral("Green"), QStringLiteral("Blue"),
        QStringLiteral("Yellow"), QStringLiteral("Pink"), QStringLiteral("Purple"), QStringLiteral("Orange") };
    // Style s is dated 2·s days ago, e.g. style 6 twelve days ago.
    for (int style = 0; style <= 6; ++style)
        add(2, style, QStringLiteral("A highlight in style %1 (%2).").arg(style).arg(names[style]), std::nullopt,
            style * 2.0);
    // These three continue the same step sequence after the seven styled highlights, with uuids
    // C-18, C-20 and C-22.
    add(3, 2, QStringLiteral("A highlight with a note attached to it."), QStringLiteral("And this is the note."), 0.1);
    add(1, 0, std::nullopt, QStringLiteral("A standalone note without any highlighted passage."), 30);
    add(0, 0, QStringLiteral("A deleted or unknown kind."), std::nullopt, 400);
    fixture.write();
}

} // namespace pagelark::test
