/*
 * Builds the XML of a minimal unpacked EPUB and writes it to disk. containerDocument points
 * META-INF/container.xml at the package path, and packageDocument fills a fixed OPF 2.0 package
 * with the caller's metadata elements.
 */
#include "support/epub_folder.h"

#include <stdexcept>

namespace pagelark::test {

QByteArray packageDocument(const QString& metadataElements)
{
    // %1 is replaced by metadataElements verbatim, so the caller's XML must be well formed; it may
    // use the dc: and opf: prefixes declared here.
    return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<package xmlns="http://www.idpf.org/2007/opf" version="2.0" unique-identifier="bookid">
  <metadata xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:opf="http://www.idpf.org/2007/opf">
%1
  </metadata>
  <manifest><item id="ch1" href="chapter1.xhtml" media-type="application/xhtml+xml"/></manifest>
  <spine><itemref idref="ch1"/></spine>
</package>
)")
        .arg(metadataElements)
        .toUtf8();
}

QByteArray containerDocument(const QString& packagePath)
{
    return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">
  <rootfiles>
    <rootfile full-path="%1" media-type="application/oebps-package+xml"/>
  </rootfiles>
</container>
)")
        .arg(packagePath)
        .toUtf8();
}

void writeEpubFolder(const QString& folder, const QByteArray& package, const QString& packagePath)
{
    // packagePath is relative to folder, e.g. OEBPS/content.opf. If either write fails, a
    // runtime_error naming the folder stops the test.
    if (!writeFile(folder + QStringLiteral("/META-INF/container.xml"), containerDocument(packagePath))
        || !writeFile(folder + QLatin1Char('/') + packagePath, package))
        throw std::runtime_error("cannot write the test book at " + folder.toStdString());
}

} // namespace pagelark::test
