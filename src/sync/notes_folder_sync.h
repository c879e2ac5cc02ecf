#pragma once

#include "sync/notes_book.h"
#include "sync/notes_template.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace pagelark {

struct NotesSyncFailure {
    QString assetId;
    QString title;
    QString reason;

    bool operator==(const NotesSyncFailure&) const = default;
};

struct NotesSyncReport {
    int total = 0; // books asked for
    int done = 0; // books handled, failed ones included
    QStringList written; // names of the files created or rewritten
    QStringList renamed; // new names of the files that followed a changed title
    int unchanged = 0;
    QList<NotesSyncFailure> failures;
    // Set when the sync could not start (no folder, a template that cannot find its files
    // again); nothing was written then.
    QString error;
    bool cancelled = false;

    bool succeeded() const { return error.isEmpty() && failures.isEmpty() && !cancelled; }
    // "12 books: 3 written, 1 renamed, 8 unchanged"
    QString summary() const;
};

// Keeps a folder of Markdown notes in step with the library: one file per book, named like a
// whole-book export ("Walden - Annotations.md"), found again by the `assetId` in its front
// matter. Everything below the end line is the reader's and is kept as it is, byte for byte; a
// file whose text would not change is not written at all. A book whose title changed has its
// file renamed; two books with one title get the second's asset ID in its name. Files that are
// not a synced book's are never touched.
//
// A sync reads and writes only files; it may run on any thread (one sync per folder at a time,
// which a lock held for the run ensures across processes too).
class NotesFolderSync {
public:
    static inline const QByteArray endLine = QByteArrayLiteral("<!-- pagelark:end -->");

    // Called after each book, on the thread running the sync.
    using Progress = std::function<void(int done, int total)>;

    explicit NotesFolderSync(QString folder, NotesTemplate notesTemplate = NotesTemplate::defaultTemplate());

    // Creates the folder when only its last part is missing. `cancel`, when set, stops the sync
    // between two books.
    NotesSyncReport run(
        const QList<NotesBook>& books, const Progress& progress = {}, const std::atomic_bool* cancel = nullptr) const;

    const QString& folder() const { return m_folder; }

    // The file name of a book's notes; with a qualifier (the asset ID) for a second book with
    // the same title.
    static QString fileName(const QString& title, const QString& qualifier = {});

private:
    QString m_folder;
    NotesTemplate m_template;
};

} // namespace pagelark
