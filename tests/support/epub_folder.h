#pragma once

#include "support/file_contents.h"

#include <QByteArray>
#include <QString>

namespace pagelark::test {

// A package document whose metadata element holds `metadataElements` (dc: and opf: prefixes
// declared), followed by a small manifest and spine.
QByteArray packageDocument(const QString& metadataElements);

// The container.xml of an unpacked EPUB naming `packagePath` as its rootfile.
QByteArray containerDocument(const QString& packagePath);

// An unpacked EPUB folder at `folder`: META-INF/container.xml plus the package at `packagePath`.
void writeEpubFolder(
    const QString& folder, const QByteArray& package, const QString& packagePath = QStringLiteral("OEBPS/content.opf"));

} // namespace pagelark::test
