#pragma once

#include "metadata/book_metadata.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

#include <optional>

class QIODevice;

namespace pagelark {

// Collects the metadata block of one package document (OPF). It sees qualified names as
// written (no namespace processing) and compares local names.
class OPFParserDelegate {
public:
    using Attributes = QList<QPair<QString, QString>>; // qualified name → value, in document order

    BookMetadata metadata;
    bool insideMetadata = false;
    QString currentElement;
    Attributes currentAttributes;
    QString currentText;

    void elementStarted(const QString& qualifiedName, const Attributes& attributes);
    void foundCharacters(const QString& text);
    void elementEnded(const QString& qualifiedName);

    // Longer element texts are dropped rather than collected without bound.
    static constexpr qsizetype maximumTextLength = 4 * 1024 * 1024;

private:
    bool m_textOverflowed = false;
    QSet<QString> m_subjectsSeen;
};

// Feeds the whole document to a fresh delegate and returns what it collected; a parse error
// ends the parse and keeps what came before it.
BookMetadata parsePackageDocument(QIODevice& device);
BookMetadata parsePackageDocument(const QByteArray& document);

// Reads an unpacked EPUB folder (META-INF/container.xml and the package it names). Absent for
// anything else, including zipped archives, and when nothing but a language is found.
std::optional<BookMetadata> readEPUBMetadata(const QString& folderPath);

// The package document (OPF) an unpacked EPUB folder names in META-INF/container.xml, as a
// canonical path; absent unless it is a regular file inside the folder.
std::optional<QString> packageDocumentPath(const QString& folderPath);

// The canonical path of `relativePath` below `folderPath`, only when it stays inside the folder
// (no absolute path, no escape through ".." or a symbolic link) and names a regular file.
std::optional<QString> regularFileInside(const QString& folderPath, const QString& relativePath);

// The first full-path="…" value of a container.xml text, found by plain text search.
std::optional<QString> rootfilePath(const QString& containerText);

// The ISBN without separators ("urn:isbn:" prefixes dropped), if it is plausible.
std::optional<QString> normalizeISBN(const QString& text);

// 13 numeric characters starting 978/979, or 9 numeric characters followed by a numeric or X/x.
// Any Unicode numeric character counts; no check digit is verified.
bool isPlausibleISBN(const QString& text);

} // namespace pagelark
