/*
 * Builders and a capture helper shared by the backup tests. backupAnnotation makes a fully
 * populated annotation with a fixed type, creation date and colour. backupBook fills a book with
 * numbered annotations whose UUIDs and CFI locations come from the asset id and position.
 * StandardOutputCapture sends the process's standard-output descriptor to a temporary file while
 * it lives.
 */
#pragma once

#include "library/book.h"

#include <QFile>
#include <QString>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

namespace pagelark::test {

// Type, creation date and colour are fixed, so annotations built from the same arguments are
// identical in every field.
inline Annotation backupAnnotation(const QString& assetId, std::optional<QString> uuid, std::optional<double> location,
    std::optional<QString> text, std::optional<QString> note = std::nullopt)
{
    Annotation a;
    a.assetId = assetId;
    a.annotationUuid = std::move(uuid);
    a.location = location;
    a.selectedText = std::move(text);
    a.note = std::move(note);
    a.type = 2;
    a.creationDate = 760000000.25;
    a.colorIndex = 3;
    return a;
}

// A book with `count` annotations carrying UUIDs "<assetId>-<n>" and CFI locations.
inline Book backupBook(const QString& assetId, const QString& title, int count, const QString& textTag = QString())
{
    Book book;
    book.assetId = assetId;
    book.title = title;
    book.author = QStringLiteral("Author of ") + title;
    book.genre = QStringLiteral("Essays");
    for (int n = 0; n < count; ++n) {
        // Gives "Passage n of <title> <tag>". For backupBook("B", "Two", 2) this yields "Passage 0
        // of Two " and "Passage 1 of Two ", with a trailing space when no tag is given. The tag
        // lets repeated runs change text while keeping the same UUIDs.
        Annotation a = backupAnnotation(assetId, QStringLiteral("%1-%2").arg(assetId).arg(n), 0.0,
            QStringLiteral("Passage %1 of %2 %3").arg(n).arg(title, textTag));
        // The step index is 2*(n+1): n = 0 gives /6/2 and n = 1 gives /6/4.
        a.locationText = QStringLiteral("epubcfi(/6/%1[c]!/4/2,/1:0,/1:9)").arg(2 * (n + 1));
        book.annotations.append(a);
    }
    return book;
}

// Collects what is written to standard output while it lives.
class StandardOutputCapture {
public:
    // stdout is flushed before the redirect so earlier buffered output still reaches the real
    // target. dup keeps the original descriptor for restore.
    StandardOutputCapture()
    {
        m_file.open();
        std::fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        dup2(m_file.handle(), STDOUT_FILENO);
    }
    ~StandardOutputCapture() { restore(); }
    // Restores first, so reading ends the capture and later output goes to the original stdout.
    QString text()
    {
        restore();
        QFile reader(m_file.fileName());
        reader.open(QIODevice::ReadOnly);
        return QString::fromUtf8(reader.readAll());
    }

private:
    // m_saved is set to -1 after the first restore, so the destructor does nothing once text() has
    // run.
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stdout);
        dup2(m_saved, STDOUT_FILENO);
        close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

} // namespace pagelark::test
