#include "help/help_topics.h"

#include "platform/app_paths.h"

#include <QDir>
#include <QHashFunctions>

namespace pagelark {

QString symbolName(HelpCalloutKind kind)
{
    switch (kind) {
    case HelpCalloutKind::tip:
        return QStringLiteral("lightbulb");
    case HelpCalloutKind::note:
        return QStringLiteral("info.circle");
    case HelpCalloutKind::warning:
        return QStringLiteral("exclamationmark.triangle");
    }
    return {};
}

QString label(HelpCalloutKind kind)
{
    switch (kind) {
    case HelpCalloutKind::tip:
        return QStringLiteral("Tip");
    case HelpCalloutKind::note:
        return QStringLiteral("Note");
    case HelpCalloutKind::warning:
        return QStringLiteral("Careful");
    }
    return {};
}

size_t qHash(const HelpControl& control, size_t seed)
{
    return qHashMulti(seed, control.symbol, control.name, control.detail);
}

size_t qHash(const HelpShortcut& shortcut, size_t seed)
{
    return qHashMulti(seed, shortcut.keys, shortcut.action);
}

QString shortcutText(const QString& portable, bool macOS)
{
    if (!macOS)
        return portable;
    // Qt's macOS notation: Control, Option, Shift, Command, then the key, without separators.
    bool ctrl = false, shift = false, alt = false, meta = false;
    QStringView rest(portable);
    for (bool found = true; found;) {
        found = false;
        const std::pair<QStringView, bool*> modifiers[]
            = { { u"Ctrl+", &ctrl }, { u"Shift+", &shift }, { u"Alt+", &alt }, { u"Meta+", &meta } };
        for (const auto& [prefix, flag] : modifiers) {
            if (rest.size() > prefix.size() && rest.startsWith(prefix)) {
                *flag = true;
                rest = rest.mid(prefix.size());
                found = true;
            }
        }
    }
    QString text;
    if (meta)
        text += QChar(0x2303);
    if (alt)
        text += QChar(0x2325);
    if (shift)
        text += QChar(0x21E7);
    if (ctrl)
        text += QChar(0x2318);
    return text + rest.toString();
}

HelpPlatform HelpPlatform::current()
{
    HelpPlatform platform;
#ifdef Q_OS_MACOS
    platform.macOS = true;
#endif
    QString folder = QDir::cleanPath(AppPaths::dataFolder());
#ifndef Q_OS_WIN
    const QString home = QDir::cleanPath(QDir::homePath());
    if (folder.startsWith(home + QLatin1Char('/')))
        folder = QStringLiteral("~") + folder.mid(home.size());
#endif
    platform.dataFolder = QDir::toNativeSeparators(folder);
    return platform;
}

namespace {

using Kind = HelpCalloutKind;

// The words that differ between macOS and the other platforms.
struct Words {
    explicit Words(const HelpPlatform& platform)
        : mac(platform.macOS)
        , refresh(shortcutText(QStringLiteral("Ctrl+R"), mac))
        , settings(shortcutText(QStringLiteral("Ctrl+,"), mac))
        , chooseFolder(shortcutText(QStringLiteral("Ctrl+Shift+,"), mac))
        , help(shortcutText(QStringLiteral("Ctrl+?"), mac))
        , close(shortcutText(QStringLiteral("Ctrl+W"), mac))
        , quit(shortcutText(QStringLiteral("Ctrl+Q"), mac))
        , reveal(mac ? QStringLiteral("Reveal in Finder") : QStringLiteral("Show in File Manager"))
        , fileManager(mac ? QStringLiteral("Finder") : QStringLiteral("your file manager"))
        , dataFolder(platform.dataFolder)
    { }

    bool mac;
    QString refresh, settings, chooseFolder, help, close, quit;
    QString reveal, fileManager, dataFolder;
};

QString arg(QString text, const QString& a)
{
    return text.arg(a);
}

HelpTopic gettingStarted(const Words& w)
{
    QList<HelpBlock> blocks = {
        HelpBlock::paragraph(QStringLiteral(
            "Pagelark gathers the highlights and notes you have made in Apple Books into one place, where you can "
            "read them book by book, search them, copy them and export them. It opens Apple Books’ two databases — "
            "the library and the annotations — read-only and never writes to them, so nothing you do here can "
            "change or damage your books.")),
        HelpBlock::heading(QStringLiteral("Granting access on first launch")),
    };
    if (w.mac) {
        blocks << HelpBlock::paragraph(QStringLiteral(
            "Apple Books keeps its data inside its own protected container, and macOS lets another app read it only "
            "after you have given permission. That is why Pagelark asks you for a folder the first time it starts."))
               << HelpBlock::steps({
                      QStringLiteral("The folder chooser opens already pointing at Library ▸ Containers ▸ "
                                     "com.apple.iBooksX ▸ Data ▸ Documents."),
                      QStringLiteral("Click Choose without changing the location."),
                      QStringLiteral("Your library loads, and Pagelark remembers the folder for next time."),
                  });
    } else {
        blocks << HelpBlock::paragraph(QStringLiteral(
            "Apple Books keeps its data on a Mac, inside its own container folder. To read it on this computer, "
            "copy or sync that folder here; the first time Pagelark starts, it asks you where the copy is."))
               << HelpBlock::steps({
                      QStringLiteral("On the Mac, open Library ▸ Containers ▸ com.apple.iBooksX ▸ Data in your home "
                                     "folder and copy the whole Documents folder to this computer."),
                      QStringLiteral("When Pagelark’s folder chooser opens, select that Documents folder and click "
                                     "Choose."),
                      QStringLiteral("Your library loads, and Pagelark remembers the folder for next time."),
                  });
    }
    blocks
        << HelpBlock::paragraph(arg(
               QStringLiteral("To read from a different folder later, choose File Access ▸ Choose Books Data Folder… "
                              "(%1). The next load uses the new folder."),
               w.chooseFolder))
        << HelpBlock::callout(Kind::note,
               QStringLiteral("The folder you choose must contain the BKLibrary and AEAnnotation folders. "
                              "Choosing the Documents folder that holds them both is the safest choice."))
        << HelpBlock::heading(QStringLiteral("What appears in your library"))
        << HelpBlock::paragraph(QStringLiteral(
               "Only books with at least one highlight or note are listed. Highlights you deleted in Apple Books, "
               "and annotations with neither text nor a note, are left out."))
        << HelpBlock::heading(QStringLiteral("Keeping it current"))
        << HelpBlock::paragraph(arg(
               QStringLiteral(
                   "Pagelark takes a snapshot of your annotations when it loads them. To pick up anything new, click "
                   "Refresh in the toolbar to reload the whole library, or press %1 to reload just the book you are "
                   "reading."),
               w.refresh))
        << HelpBlock::callout(Kind::tip,
               w.mac ? QStringLiteral("Apple Books writes new highlights to its database when it syncs, so "
                                      "something you highlighted on another device can take a while to appear.")
                     : QStringLiteral("Apple Books writes new highlights to its database when it syncs, so "
                                      "recent ones can arrive late. If you read from a copied folder, copy it "
                                      "again to bring newer highlights across."));
    return { QStringLiteral("getting-started"), QStringLiteral("Getting Started"), QStringLiteral("sparkles"),
        QStringLiteral("What Pagelark does and what it needs on first launch."), blocks };
}

HelpTopic library(const Words& w)
{
    return { QStringLiteral("library"), QStringLiteral("The Library"), QStringLiteral("books.vertical"),
        QStringLiteral("Finding a book in the sidebar, and what the toolbar controls do."),
        {
            HelpBlock::paragraph(QStringLiteral(
                "The sidebar lists every book you have annotated. Each row shows the title, the author and a "
                "summary line such as “19 highlights · 3 notes · European History”.")),
            HelpBlock::heading(QStringLiteral("Narrowing the list")),
            HelpBlock::paragraph(QStringLiteral(
                "The controls above the list work together: whatever you type, the genre you pick and the order "
                "you choose all apply at once.")),
            HelpBlock::controls({
                { QStringLiteral("magnifyingglass"), QStringLiteral("Search"),
                    QStringLiteral("Matches the title or the author only, not the text of your highlights.") },
                { QStringLiteral("tag"), QStringLiteral("Genre"),
                    QStringLiteral("Shows the books of one genre. It appears only when your library has more than "
                                   "one genre, and turns blue while it is filtering.") },
                { QStringLiteral("arrow.up.arrow.down"), QStringLiteral("Sort"),
                    QStringLiteral("Orders the list in one of ten ways: by recent activity, number of annotations, "
                                   "title, author or number of words, each either way round.") },
            }),
            HelpBlock::callout(Kind::tip,
                QStringLiteral("Most Recent sorts by the last time you highlighted something in a book, not by "
                               "when the book was added to Apple Books.")),
            HelpBlock::heading(QStringLiteral("The toolbar")),
            HelpBlock::paragraph(
                QStringLiteral("The toolbar buttons act on the whole library rather than on the book you are "
                               "reading.")),
            HelpBlock::controls({
                { QStringLiteral("book"), QStringLiteral("Source"),
                    QStringLiteral("Reads live from Apple Books, or from Pagelark’s own backup.") },
                { QStringLiteral("chart.bar.xaxis"), QStringLiteral("Statistics"),
                    QStringLiteral("Totals and breakdowns for the whole library.") },
                { QStringLiteral("square.and.arrow.up"), QStringLiteral("Export Books"),
                    QStringLiteral("Saves the highlights of several books to a single file.") },
                { QStringLiteral("arrow.clockwise"), QStringLiteral("Refresh"),
                    QStringLiteral("Reloads the whole library from the current source.") },
            }),
            HelpBlock::heading(QStringLiteral("The status bar")),
            HelpBlock::paragraph(QStringLiteral(
                "The counts under the sidebar follow your search and genre filter, so they always describe the "
                "books you can see. The same place tells you when you are reading the backup, and how many books "
                "are missing data.")),
            HelpBlock::heading(QStringLiteral("Books with missing data")),
            HelpBlock::paragraph(QStringLiteral(
                "A book marked with an orange warning triangle holds highlights whose book is no longer in the Apple "
                "Books library database, usually because the book was removed. Pagelark keeps the highlights and "
                "files them under “[Missing Book Data]”.")),
            HelpBlock::paragraph(
                arg(QStringLiteral(
                        "Such books are listed only after you choose Reload & Include Orphaned Annotations in Settings "
                        "(%1), on the Database tab. To keep them out of the way afterwards, turn on Hide Books with "
                        "Missing "
                        "Data there."),
                    w.settings)),
        } };
}

HelpTopic reading(const Words& w)
{
    return { QStringLiteral("reading"), QStringLiteral("Reading Highlights"), QStringLiteral("highlighter"),
        QStringLiteral("The book header, the filter bar, and how to read an annotation card."),
        {
            HelpBlock::paragraph(QStringLiteral(
                "Select a book and its annotations fill the right-hand pane. The pane has three bands: the header "
                "says which book you are in, the filter bar decides what you see, and the cards below hold the "
                "highlights and notes themselves.")),
            HelpBlock::heading(QStringLiteral("The header")),
            HelpBlock::paragraph(QStringLiteral(
                "The header shows the title, the author and the genre, then the book’s counts with their colour "
                "key: yellow for plain highlights, blue for highlights with a note, green for standalone notes, "
                "and the total number of words you have marked.")),
            HelpBlock::paragraph(QStringLiteral("Two buttons sit at the top right, followed by Export.")),
            HelpBlock::controls({
                { QStringLiteral("arrow.clockwise"), QStringLiteral("Refresh"),
                    arg(QStringLiteral("Re-reads this one book from Apple Books (%1)."), w.refresh) },
                { QStringLiteral("info.circle"), QStringLiteral("Book Info"),
                    QStringLiteral("Publication details and your reading progress.") },
                { QStringLiteral("square.and.arrow.up"), QStringLiteral("Export"),
                    QStringLiteral("Saves these highlights to a file.") },
            }),
            HelpBlock::heading(QStringLiteral("The filter bar")),
            HelpBlock::paragraph(
                QStringLiteral("Everything that narrows or reorders the list sits in one row under the header.")),
            HelpBlock::controls({
                { QStringLiteral("magnifyingglass"), QStringLiteral("Search"),
                    QStringLiteral("Finds words in the highlighted text and in your notes.") },
                { QStringLiteral("line.3.horizontal.decrease"), QStringLiteral("Type"),
                    QStringLiteral("Shows one kind of annotation: highlights, notes, or highlights with notes.") },
                { QStringLiteral("calendar"), QStringLiteral("Date"),
                    QStringLiteral("Keeps the last 7 days, 30 days, 3 months or year.") },
                { QStringLiteral("arrow.up.arrow.down"), QStringLiteral("Sort"),
                    QStringLiteral("Newest or oldest first, or alphabetically by text.") },
                { QStringLiteral("checkmark.circle"), QStringLiteral("Select"),
                    QStringLiteral("Ticks cards for export: all, none, highlights only or notes only.") },
                { QStringLiteral("ellipsis.circle"), QStringLiteral("View Options"),
                    QStringLiteral("Hides highlights you have already copied, or clears every copied mark.") },
            }),
            HelpBlock::paragraph(QStringLiteral(
                "A popup that is filtering turns blue. While any filter is on, a bar under the row says how many "
                "annotations are showing out of how many, with a Clear Filters button that removes them all.")),
            HelpBlock::heading(QStringLiteral("Reading a card")),
            HelpBlock::paragraph(QStringLiteral("A card’s header reads from left to right:")),
            HelpBlock::controls({
                { QStringLiteral("circle"), QStringLiteral("Selection circle"),
                    QStringLiteral("Ticks the card for Export Selected; clicking elsewhere on the card does not.") },
                { QStringLiteral("number"), QStringLiteral("Position"),
                    QStringLiteral("Where the highlight falls in the current list; it changes when the list is "
                                   "filtered or re-sorted.") },
                { QStringLiteral("highlighter"), QStringLiteral("Type chip"),
                    QStringLiteral("Highlight, Note or Note with Highlight, in the card’s colour.") },
                { QStringLiteral("circle.fill"), QStringLiteral("Freshness dot"),
                    QStringLiteral("Red for today, orange for this week, grey for older. The date sits beside it.") },
            }),
            HelpBlock::paragraph(QStringLiteral(
                "Below the header, the highlighted passage runs beside a coloured rule, and your note follows in "
                "green. You can select text in either with the mouse to copy just a part of it.")),
            HelpBlock::callout(Kind::tip,
                QStringLiteral("Cards take the colour you chose in Apple Books. To colour them by kind instead, turn "
                               "off Use Apple Books Highlight Colors in Settings.")),
        } };
}

HelpTopic copying(const Words&)
{
    return { QStringLiteral("copying"), QStringLiteral("Copying Highlights"), QStringLiteral("doc.on.doc"),
        QStringLiteral("Copying a highlight, and tracking which ones you have already used."),
        {
            HelpBlock::paragraph(QStringLiteral(
                "When you are drawing quotations out of a book for an essay, a notebook or a newsletter, it is easy "
                "to lose track of which ones you have already used. Pagelark keeps a copied mark on each highlight "
                "so you can tell at a glance.")),
            HelpBlock::heading(QStringLiteral("Copying")),
            HelpBlock::paragraph(QStringLiteral(
                "The copy button at the top right of a card puts the highlight on the clipboard. If it has a note, "
                "the note follows after a blank line, labelled “Note:”. The button briefly turns into a checkmark "
                "to confirm.")),
            HelpBlock::heading(QStringLiteral("The copied mark")),
            HelpBlock::paragraph(QStringLiteral(
                "Beside the copy button is a seal that turns green once the highlight is marked as copied. Copying "
                "sets it for you; click the seal to set or clear it by hand.")),
            HelpBlock::paragraph(QStringLiteral(
                "Marks are saved, and they stay with the highlight when the library is reloaded or Pagelark is "
                "restarted.")),
            HelpBlock::heading(QStringLiteral("Hiding what you have used")),
            HelpBlock::paragraph(QStringLiteral(
                "Turn on Hide Copied Highlights in View Options to leave only the highlights you have not used yet. "
                "Standalone notes are never hidden.")),
            HelpBlock::paragraph(QStringLiteral(
                "The choice is remembered for each book, so a book you are mining for quotes can stay filtered "
                "while the others show everything.")),
            HelpBlock::callout(Kind::warning,
                QStringLiteral("Clear All Copied Marks erases every mark in every book, not just the one you are "
                               "reading. It cannot be undone.")),
        } };
}

HelpTopic exporting(const Words&)
{
    return { QStringLiteral("exporting"), QStringLiteral("Exporting"), QStringLiteral("square.and.arrow.up"),
        QStringLiteral("Saving highlights as Markdown, plain text, or CSV."),
        {
            HelpBlock::paragraph(QStringLiteral(
                "The Export menu in a book’s header asks two questions in turn: which annotations, then which "
                "format.")),
            HelpBlock::bullets({
                QStringLiteral("Export All saves every annotation of the book."),
                QStringLiteral("Export Filtered saves what the current filters show; it appears while a filter is "
                               "active."),
                QStringLiteral("Export Selected saves the cards you have ticked; it appears once something is "
                               "selected."),
            }),
            HelpBlock::heading(QStringLiteral("Formats")),
            HelpBlock::controls({
                { QStringLiteral("doc.richtext"), QStringLiteral("Markdown"),
                    QStringLiteral("Headings and quotations, ready for a notes app or a blog.") },
                { QStringLiteral("doc.text"), QStringLiteral("Plain Text"),
                    QStringLiteral("Readable anywhere, with no markup.") },
                { QStringLiteral("tablecells"), QStringLiteral("CSV"),
                    QStringLiteral("One row per annotation, for spreadsheets and other tools.") },
            }),
            HelpBlock::heading(QStringLiteral("Choosing what to export")),
            HelpBlock::steps({
                QStringLiteral("Narrow the list with the filters, or tick the cards you want."),
                QStringLiteral("Or use the Select menu to tick many cards at once."),
                QStringLiteral("Open Export, then pick the scope and the format."),
                QStringLiteral("Choose where to save. The suggested file name is built from the book’s title and "
                               "the filters in use."),
            }),
            HelpBlock::callout(Kind::tip,
                QStringLiteral("Select Highlights Only and Select Notes Only respect the filters, so you can combine "
                               "them — for example, every note from the last 30 days.")),
            HelpBlock::heading(QStringLiteral("Exporting several books at once")),
            HelpBlock::paragraph(QStringLiteral(
                "Export Books in the toolbar opens a sheet with a checkbox for each book. Tick the books you want, "
                "pick a format, and they are saved together in one file.")),
            HelpBlock::paragraph(QStringLiteral(
                "The sheet lists the same books as the sidebar, so search or pick a genre first to narrow it.")),
            HelpBlock::callout(Kind::note,
                QStringLiteral("A combined CSV file adds Book and Author columns, so every row still says where it "
                               "came from.")),
        } };
}

HelpTopic bookInfo(const Words&)
{
    return { QStringLiteral("book-info"), QStringLiteral("Book Information"), QStringLiteral("info.circle"),
        QStringLiteral("Where publication details come from, and how to look them up in bulk."),
        {
            HelpBlock::paragraph(QStringLiteral(
                "The Book Info button in a book’s header opens a panel with the cover, the ISBN, publisher, "
                "publication date, page count and language, where you are in the book, its description and "
                "subjects, and where each of these details came from.")),
            HelpBlock::heading(QStringLiteral("Where the details come from")),
            HelpBlock::paragraph(
                QStringLiteral("Pagelark fills in the details in layers, and stops as soon as a field has a value:")),
            HelpBlock::steps({
                QStringLiteral("Its own cache of earlier lookups."),
                QStringLiteral("The ISBN recorded in the Apple Books library entry."),
                QStringLiteral("The EPUB file of the book on disk."),
                QStringLiteral("An online lookup: Google Books first, then Open Library."),
            }),
            HelpBlock::paragraph(QStringLiteral(
                "Refresh in the panel skips the cache, reads the EPUB again and repeats the online lookup.")),
            HelpBlock::heading(QStringLiteral("Looking up the whole library")),
            HelpBlock::paragraph(QStringLiteral(
                "Look Up All Book Metadata, on the Database tab of Settings, works through every book four at a "
                "time, showing its progress; you can cancel it at any point.")),
            HelpBlock::paragraph(QStringLiteral(
                "The results are kept in MetadataCache.json, so books already looked up open instantly next time.")),
            HelpBlock::callout(Kind::note,
                QStringLiteral("Online lookups need an internet connection, and some books — older editions, "
                               "self-published titles — simply have nothing to find.")),
        } };
}

HelpTopic backups(const Words& w)
{
    const QString whereItLives = w.mac
        ? QStringLiteral("The backup is one JSON file, PagelarkBackup.json, in the Pagelark folder inside "
                         "Application Support.")
        : arg(QStringLiteral("The backup is one JSON file, PagelarkBackup.json, in the folder %1."), w.dataFolder);
    const QString keepCopy = w.mac
        ? QStringLiteral("Application Support is usually not synced or included in cloud storage. Use Save Backup "
                         "As… now and then to keep a copy somewhere safer.")
        : arg(QStringLiteral("%1 is usually not synced or included in cloud storage. Use Save Backup As… now and "
                             "then to keep a copy somewhere safer."),
            w.dataFolder);
    return { QStringLiteral("backups"), QStringLiteral("Backups"), QStringLiteral("externaldrive.badge.timemachine"),
        QStringLiteral("How highlights survive a book being deleted from Apple Books."),
        {
            HelpBlock::paragraph(QStringLiteral(
                "Pagelark keeps its own backup of your highlights and notes, separate from Apple Books. It only "
                "ever grows, so when a book disappears from Apple Books, its highlights are still here.")),
            HelpBlock::heading(QStringLiteral("How the backup grows")),
            HelpBlock::paragraph(QStringLiteral(
                "Every time the library loads successfully from Apple Books, it is merged into the backup: new "
                "books and annotations are added, changed ones are updated, and nothing is ever removed.")),
            HelpBlock::paragraph(
                QStringLiteral("Back Up Now, on the Database tab of Settings, merges what is loaded right away.")),
            HelpBlock::heading(QStringLiteral("Reading the backup")),
            HelpBlock::paragraph(QStringLiteral(
                "Switch Source in the toolbar to Backup to browse the backup instead of Apple Books. The status "
                "bar under the sidebar says so while you do.")),
            HelpBlock::callout(Kind::note,
                QStringLiteral("Back Up Now is disabled while you are viewing the backup: there is nothing new to "
                               "merge.")),
            HelpBlock::heading(QStringLiteral("Where it lives, and keeping a copy")),
            HelpBlock::paragraph(whereItLives),
            HelpBlock::controls({
                { QStringLiteral("folder"), w.reveal,
                    arg(QStringLiteral("Shows the backup file in %1."), w.fileManager) },
                { QStringLiteral("square.and.arrow.up"), QStringLiteral("Save Backup As…"),
                    QStringLiteral("Saves a dated copy wherever you choose: an external drive, a cloud folder.") },
            }),
            HelpBlock::callout(Kind::tip, keepCopy),
        } };
}

HelpTopic statistics(const Words&)
{
    return { QStringLiteral("statistics"), QStringLiteral("Statistics"), QStringLiteral("chart.bar.xaxis"),
        QStringLiteral("Library-wide totals and breakdowns."),
        {
            HelpBlock::paragraph(
                QStringLiteral("The Statistics button in the toolbar sums up your whole library in one sheet:")),
            HelpBlock::bullets({
                QStringLiteral("Totals: books, annotations, words, and the average number of annotations per "
                               "book."),
                QStringLiteral("Most Annotated Books: the top five."),
                QStringLiteral("Annotation Types: how many highlights, notes and highlights with notes, with their "
                               "share in percent."),
            }),
            HelpBlock::paragraph(QStringLiteral(
                "The figures follow the selected source, so with Source set to Backup they describe the backup.")),
        } };
}

HelpTopic settings(const Words& w)
{
    const QString opening = w.mac
        ? arg(QStringLiteral("Open Settings with %1 from the Pagelark menu. It has two tabs."), w.settings)
        : arg(QStringLiteral("Open Settings with %1 from any Pagelark window. It has two tabs."), w.settings);
    return { QStringLiteral("settings"), QStringLiteral("Settings"), QStringLiteral("gearshape"),
        QStringLiteral("Appearance, type sizes, dates, and database tools."),
        {
            HelpBlock::paragraph(opening),
            HelpBlock::heading(QStringLiteral("Appearance")),
            HelpBlock::bullets({
                QStringLiteral("Color Scheme: follow the system, or always light or dark."),
                QStringLiteral("Type sizes for book titles, authors, counts, highlights and notes."),
                QStringLiteral("Date Format — Short, Medium, Long, Abbreviated, or Relative, with a live preview."),
                QStringLiteral("Use Apple Books Highlight Colors: colour cards as you did in Apple Books, or by "
                               "kind."),
                QStringLiteral("Reset to Defaults puts every appearance setting back as it was."),
            }),
            HelpBlock::heading(QStringLiteral("Database")),
            HelpBlock::paragraph(QStringLiteral(
                "The Database tab holds the backup controls, the bulk metadata lookup, and a few maintenance "
                "tools:")),
            HelpBlock::controls({
                { QStringLiteral("eye.slash"), QStringLiteral("Hide Books with Missing Data"),
                    QStringLiteral("Keeps “[Missing Book Data]” books out of the sidebar.") },
                { QStringLiteral("arrow.clockwise.circle"), QStringLiteral("Reload & Include Orphaned Annotations"),
                    QStringLiteral("Reloads everything, including highlights whose book is gone.") },
                { QStringLiteral("paintbrush.pointed"), QStringLiteral("Re-apply Highlight Colors"),
                    QStringLiteral("Recomputes every card’s colour from the Apple Books style.") },
                { QStringLiteral("chevron.left.forwardslash.chevron.right"), QStringLiteral("Run Database Diagnostics"),
                    QStringLiteral("Counts what is really in the databases and shows where they are.") },
                { QStringLiteral("trash"), QStringLiteral("Clear All Copied Marks"),
                    QStringLiteral("Removes every copied mark in every book, without asking.") },
            }),
        } };
}

HelpTopic troubleshooting(const Words& w)
{
    return { QStringLiteral("troubleshooting"), QStringLiteral("Troubleshooting"),
        QStringLiteral("wrench.and.screwdriver"),
        QStringLiteral("What to do when books, highlights, or colours are not what you expect."),
        {
            HelpBlock::heading(QStringLiteral("“Books database not found”")),
            HelpBlock::paragraph(arg(
                QStringLiteral(
                    "Pagelark is looking in the wrong folder. Choose File Access ▸ Choose Books Data Folder… (%1) and "
                    "select the Documents folder itself — the one that holds BKLibrary and AEAnnotation — not a folder "
                    "above or inside it."),
                w.chooseFolder)),
            HelpBlock::heading(QStringLiteral("A book is missing from the library")),
            HelpBlock::paragraph(QStringLiteral(
                "Click Refresh in case it was highlighted since the last load. If the book was removed from Apple "
                "Books, switch Source to Backup: its highlights are still there if they were ever loaded.")),
            HelpBlock::heading(QStringLiteral("Books called [Missing Book Data]")),
            HelpBlock::paragraph(QStringLiteral(
                "These gather orphaned highlights: annotations whose book has no entry in the Apple Books library "
                "database any more. Turn on Hide Books with Missing Data in Settings to hide them.")),
            HelpBlock::heading(QStringLiteral("The list is shorter than it should be")),
            HelpBlock::paragraph(QStringLiteral(
                "Look for popups drawn in blue: each one is filtering. The count bar under the filter bar shows how "
                "many annotations are hidden, and Clear Filters brings them back. Hide Copied Highlights in View "
                "Options also hides highlights you have copied.")),
            HelpBlock::heading(QStringLiteral("Highlight colours look wrong")),
            HelpBlock::paragraph(QStringLiteral(
                "Run Re-apply Highlight Colors on the Database tab of Settings. If you would rather colour cards by "
                "kind, turn off Use Apple Books Highlight Colors on the Appearance tab.")),
            HelpBlock::heading(QStringLiteral("Running diagnostics")),
            HelpBlock::paragraph(QStringLiteral(
                "Run Database Diagnostics, on the Database tab of Settings, counts the books and annotations really "
                "in the databases, how many annotations are deleted, empty or without a book, and shows the full "
                "paths of the two database files being read.")),
        } };
}

HelpTopic shortcuts(const Words& w)
{
    return { QStringLiteral("shortcuts"), QStringLiteral("Keyboard Shortcuts"), QStringLiteral("keyboard"),
        QStringLiteral("Every shortcut in the app."),
        {
            HelpBlock::shortcuts({
                { w.refresh, QStringLiteral("Refresh the annotations for the book you are reading") },
                { w.settings, QStringLiteral("Open Settings") },
                { w.chooseFolder, QStringLiteral("Choose the Apple Books data folder") },
                { w.help, QStringLiteral("Open this help") },
                { w.close, QStringLiteral("Close the window") },
                { w.quit, QStringLiteral("Quit Pagelark") },
            }),
            HelpBlock::callout(Kind::tip,
                QStringLiteral("The sidebar is a standard list: click a book, then move through the library with "
                               "the up and down arrow keys.")),
        } };
}

} // namespace

QList<HelpTopic> buildHelpTopics(const HelpPlatform& platform)
{
    const Words w(platform);
    return { gettingStarted(w), library(w), reading(w), copying(w), exporting(w), bookInfo(w), backups(w),
        statistics(w), settings(w), troubleshooting(w), shortcuts(w) };
}

const QList<HelpTopic>& helpTopics()
{
    static const QList<HelpTopic> topics = buildHelpTopics(HelpPlatform::current());
    return topics;
}

} // namespace pagelark
