/*
 * Reads metadata from an unpacked EPUB folder. packageDocumentPath follows META-INF/container.xml
 * to the package document and keeps both paths inside the folder. parsePackageDocument then
 * streams that document through QXmlStreamReader into an OPFParserDelegate. The delegate turns on
 * at the metadata element and buffers each element's text and attributes from start to end. At
 * each end it keeps the first ISBN-like identifier, the first publisher, description and language,
 * the first non-modification date with a year after 1400, and every subject via addSubject.
 */
#include "metadata/epub_reader.h"

#include "platform/regular_file.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>

namespace pagelark {

namespace {

// container.xml is a few hundred bytes; anything this large is not one.
constexpr qint64 maximumContainerSize = 1024 * 1024;

// Strips everything up to the last colon, so "dc:title" and "title" compare alike; with namespace
// processing off, this is the only namespace handling.
QStringView localName(QStringView qualifiedName)
{
    const qsizetype colon = qualifiedName.lastIndexOf(QLatin1Char(':'));
    return colon < 0 ? qualifiedName : qualifiedName.mid(colon + 1);
}

// First attribute whose local name matches, so "opf:scheme" and "scheme" both count; an empty
// string when none does.
QString attributeByLocalName(const OPFParserDelegate::Attributes& attributes, QStringView wanted)
{
    for (const auto& [name, value] : attributes) {
        if (localName(name) == wanted)
            return value;
    }
    return QString();
}

// True for anything with a digit value or in a Unicode number category, so Arabic-Indic digits or
// Roman numeral letters pass as well as 0-9.
bool isNumeric(char32_t c)
{
    if (QChar::digitValue(c) >= 0)
        return true;
    switch (QChar::category(c)) {
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

// The year test of a date: the first four characters as a decimal integer (optional sign).
std::optional<int> leadingYear(const QString& text)
{
    // Cut by code points, not UTF-16 units, so a surrogate pair is never split in the prefix.
    const QList<uint> characters = text.toUcs4();
    const QString prefix = QString::fromUcs4(
        reinterpret_cast<const char32_t*>(characters.constData()), std::min<qsizetype>(characters.size(), 4));
    qsizetype start = 0;
    // A sign takes one of the four characters: "-123" checks 123 and gives -123, while "+" alone
    // or empty text leaves no digits and gives nothing.
    if (prefix.startsWith(QLatin1Char('+')) || prefix.startsWith(QLatin1Char('-')))
        start = 1;
    if (start == prefix.size())
        return std::nullopt;
    for (qsizetype i = start; i < prefix.size(); ++i) {
        const QChar c = prefix.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    return prefix.toInt();
}

} // namespace

void OPFParserDelegate::elementStarted(const QString& qualifiedName, const Attributes& attributes)
{
    if (localName(qualifiedName) == QLatin1String("metadata"))
        insideMetadata = true;
    if (!insideMetadata)
        return;
    // Each start inside metadata replaces the buffered element, attributes and text, so with
    // nesting only the innermost element can match; the outer end then finds no name match.
    currentElement = localName(qualifiedName).toString();
    currentAttributes = attributes;
    currentText.clear();
    m_textOverflowed = false;
}

void OPFParserDelegate::foundCharacters(const QString& text)
{
    if (!insideMetadata || m_textOverflowed)
        return;
    // Once the running total would pass maximumTextLength, the buffer is freed and further text is
    // ignored until the next start or end resets the flag.
    if (currentText.size() + text.size() > maximumTextLength) {
        m_textOverflowed = true;
        currentText.clear();
        currentText.squeeze();
        return;
    }
    currentText += text;
}

void OPFParserDelegate::elementEnded(const QString& qualifiedName)
{
    const QStringView name = localName(qualifiedName);
    if (name == QLatin1String("metadata")) {
        insideMetadata = false;
        return;
    }
    if (!insideMetadata)
        return;

    // The trimmed text must be non-empty and the ending element must be the one last started;
    // fields already set are kept, so the first occurrence wins.
    const QString text = currentText.trimmed();
    if (!text.isEmpty() && !m_textOverflowed && name == currentElement) {
        if (name == QLatin1String("identifier")) {
            if (!metadata.isbn) {
                const QString scheme = attributeByLocalName(currentAttributes, u"scheme").toLower();
                // Accepts when the scheme attribute or the text mentions isbn, or the text is
                // plausible as it stands; if normalizeISBN then refuses it, isbn stays unset for a
                // later identifier.
                if (scheme.contains(QLatin1String("isbn")) || text.toLower().contains(QLatin1String("isbn"))
                    || isPlausibleISBN(text))
                    metadata.isbn = normalizeISBN(text);
            }
        } else if (name == QLatin1String("publisher")) {
            if (!metadata.publisher)
                metadata.publisher = text;
        } else if (name == QLatin1String("date")) {
            const QString event = attributeByLocalName(currentAttributes, u"event").toLower();
            // Modification dates are skipped. "2015-03-01" gives year 2015 and is stored as
            // written, while "0001" or "c. 1900" is refused.
            if (!metadata.publishedDate && !event.contains(QLatin1String("modification"))) {
                const std::optional<int> year = leadingYear(text);
                if (year && *year > 1400)
                    metadata.publishedDate = text;
            }
        } else if (name == QLatin1String("description")) {
            if (!metadata.bookDescription)
                metadata.bookDescription = text;
        } else if (name == QLatin1String("subject")) {
            addSubject(metadata.subjects, m_subjectsSeen, text);
        } else if (name == QLatin1String("language")) {
            if (!metadata.language)
                metadata.language = text;
        }
    }

    // Reset after every end inside metadata, matched or not, so nothing carries over into the next
    // element.
    currentElement.clear();
    currentText.clear();
    currentAttributes.clear();
    m_textOverflowed = false;
}

BookMetadata parsePackageDocument(QIODevice& device)
{
    OPFParserDelegate delegate;
    QXmlStreamReader reader(&device);
    // Off so qualified names arrive as written, for localName to strip.
    reader.setNamespaceProcessing(false);
    // A parse error makes atEnd true, so the loop stops and returns whatever the delegate has
    // gathered so far.
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            OPFParserDelegate::Attributes attributes;
            const QXmlStreamAttributes xmlAttributes = reader.attributes();
            attributes.reserve(xmlAttributes.size());
            for (const QXmlStreamAttribute& attribute : xmlAttributes)
                attributes.append({ attribute.qualifiedName().toString(), attribute.value().toString() });
            delegate.elementStarted(reader.qualifiedName().toString(), attributes);
            break;
        }
        case QXmlStreamReader::EndElement:
            delegate.elementEnded(reader.qualifiedName().toString());
            break;
        case QXmlStreamReader::Characters:
            // CDATA sections arrive here too and count as text.
            delegate.foundCharacters(reader.text().toString());
            break;
        default:
            break;
        }
    }
    return delegate.metadata;
}

BookMetadata parsePackageDocument(const QByteArray& document)
{
    QBuffer buffer;
    buffer.setData(document);
    buffer.open(QIODevice::ReadOnly);
    return parsePackageDocument(buffer);
}

std::optional<QString> rootfilePath(const QString& containerText)
{
    // Plain text search: the first full-path attribute wins on any element, and an empty value or
    // one with no closing quote gives nothing.
    static const QString marker = QStringLiteral("full-path=\"");
    const qsizetype start = containerText.indexOf(marker);
    if (start < 0)
        return std::nullopt;
    const qsizetype valueStart = start + marker.size();
    const qsizetype end = containerText.indexOf(QLatin1Char('"'), valueStart);
    if (end < 0 || end == valueStart)
        return std::nullopt;
    return containerText.mid(valueStart, end - valueStart);
}

std::optional<QString> regularFileInside(const QString& folderPath, const QString& relativePath)
{
    // No absolute paths, no way out through ".." or a symbolic link, nothing but a regular file
    // (a FIFO would block the open).
    if (QDir::isAbsolutePath(relativePath) || relativePath.startsWith(QLatin1Char('/'))
        || relativePath.startsWith(QLatin1Char('\\')))
        return std::nullopt;
    // canonicalFilePath resolves symbolic links and "..", and is empty for a missing path, so a
    // nonexistent target fails the prefix test.
    const QString canonicalFolder = QFileInfo(folderPath).canonicalFilePath();
    const QFileInfo file(QFileInfo(QDir(folderPath).filePath(relativePath)).canonicalFilePath());
    // The added slash keeps a sibling such as "/books/a2" from passing as inside "/books/a".
    if (canonicalFolder.isEmpty() || !file.filePath().startsWith(canonicalFolder + QLatin1Char('/')) || !file.isFile())
        return std::nullopt;
    return file.filePath();
}

std::optional<QString> packageDocumentPath(const QString& folderPath)
{
    if (!QFileInfo(folderPath).isDir())
        return std::nullopt;
    const std::optional<QString> containerPath
        = regularFileInside(folderPath, QStringLiteral("META-INF/container.xml"));
    if (!containerPath)
        return std::nullopt;
    QFile container(*containerPath);
    // The size is checked before reading, and the read itself is capped at the same limit.
    if (!openRegularFile(container) || container.size() > maximumContainerSize)
        return std::nullopt;
    const QByteArray containerBytes = container.read(maximumContainerSize);
    // Invalid UTF-8 rejects the container rather than taking a path out of replacement characters.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString containerText = decoder(containerBytes);
    if (decoder.hasError())
        return std::nullopt;

    const std::optional<QString> packagePath = rootfilePath(containerText);
    if (!packagePath)
        return std::nullopt;
    return regularFileInside(folderPath, *packagePath);
}

std::optional<BookMetadata> readEPUBMetadata(const QString& folderPath)
{
    const std::optional<QString> packagePath = packageDocumentPath(folderPath);
    if (!packagePath)
        return std::nullopt;
    QFile package(*packagePath);
    if (!openRegularFile(package))
        return std::nullopt;
    BookMetadata metadata = parsePackageDocument(package);
    // A package whose metadata has no content by hasContent gives nothing rather than an empty
    // record.
    if (!metadata.hasContent())
        return std::nullopt;
    return metadata;
}

std::optional<QString> normalizeISBN(const QString& text)
{
    QString result = text.trimmed();
    // Drops everything through the first "isbn:", in any case, then dashes and spaces, so
    // "urn:isbn:978-0-14-044913-6" becomes "9780140449136".
    const qsizetype prefix = result.indexOf(QLatin1String("isbn:"), 0, Qt::CaseInsensitive);
    if (prefix >= 0)
        result = result.mid(prefix + 5);
    result.remove(QLatin1Char('-'));
    result.remove(QLatin1Char(' '));
    if (!isPlausibleISBN(result))
        return std::nullopt;
    return result;
}

bool isPlausibleISBN(const QString& text)
{
    // Lengths are counted in code points, so 13 and 10 are character counts, not UTF-16 units.
    const QList<uint> characters = text.toUcs4();
    const auto allNumeric = [&characters](qsizetype count) {
        for (qsizetype i = 0; i < count; ++i) {
            if (!isNumeric(char32_t(characters[i])))
                return false;
        }
        return true;
    };
    if (characters.size() == 13)
        return allNumeric(13) && (text.startsWith(QLatin1String("978")) || text.startsWith(QLatin1String("979")));
    if (characters.size() == 10) {
        const char32_t last = characters[9];
        return allNumeric(9) && (isNumeric(last) || last == U'X' || last == U'x');
    }
    return false;
}

} // namespace pagelark
