#include "export/book_export.h"

#include "platform/standard_output.h"
#include "prefs/date_format.h"

#include <QDir>
#include <QSaveFile>

namespace pagelark {

namespace exporting {

QString titleOrFallback(const Book& book)
{
    return book.title.isEmpty() ? unknownTitle : book.title;
}

QString authorOrFallback(const Book& book)
{
    return book.author.isEmpty() ? unknownAuthor : book.author;
}

namespace {

bool hasText(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

const QString plainTextTitleRule = QString(37, QLatin1Char('=')) + QStringLiteral("\n\n");
const QString plainTextAnnotationRule = QString(37, QLatin1Char('-')) + QStringLiteral("\n\n");

} // namespace

qsizetype estimatedSize(const QList<Annotation>& annotations)
{
    qsizetype size = 256;
    for (const Annotation& annotation : annotations)
        size += (annotation.selectedText ? annotation.selectedText->size() : 0)
            + (annotation.note ? annotation.note->size() : 0) + 96;
    return size;
}

void appendMarkdown(QString& out, const Book& book, const QList<Annotation>& annotations)
{
    out += QStringLiteral("# ") + titleOrFallback(book) + QLatin1Char('\n');
    out += QStringLiteral("**Author:** ") + authorOrFallback(book) + QStringLiteral("\n\n");
    out += QStringLiteral("**Total Annotations:** ") + QString::number(annotations.size()) + QStringLiteral("\n\n");
    out += QStringLiteral("---\n\n");
    int position = 0;
    for (const Annotation& annotation : annotations) {
        out += QStringLiteral("## Annotation ") + QString::number(++position) + QStringLiteral("\n\n");
        if (hasText(annotation.selectedText))
            out += QStringLiteral("> ") + *annotation.selectedText + QStringLiteral("\n\n");
        if (hasText(annotation.note))
            out += QStringLiteral("**Note:** ") + *annotation.note + QStringLiteral("\n\n");
        out += QStringLiteral("---\n\n");
    }
}

void appendPlainText(QString& out, const Book& book, const QList<Annotation>& annotations)
{
    out += titleOrFallback(book) + QLatin1Char('\n');
    out += QStringLiteral("Author: ") + authorOrFallback(book) + QLatin1Char('\n');
    out += QStringLiteral("Total Annotations: ") + QString::number(annotations.size()) + QLatin1Char('\n');
    out += plainTextTitleRule;
    int position = 0;
    for (const Annotation& annotation : annotations) {
        out += QLatin1Char('[') + QString::number(++position) + QStringLiteral("] ") + typeName(annotation)
            + QStringLiteral("\n\n");
        if (hasText(annotation.selectedText))
            out += QLatin1Char('"') + *annotation.selectedText + QStringLiteral("\"\n\n");
        if (hasText(annotation.note))
            out += QStringLiteral("Note: ") + *annotation.note + QStringLiteral("\n\n");
        out += plainTextAnnotationRule;
    }
}

void appendCsvField(QString& out, const QString& value)
{
    out += QLatin1Char('"');
    if (value.contains(QLatin1Char('"'))) {
        QString escaped = value;
        out += escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    } else {
        out += value;
    }
    out += QLatin1Char('"');
}

void appendCsvAnnotationFields(QString& out, int index, const Annotation& annotation, const CsvDateFormatter& dates)
{
    appendCsvField(out, QString::number(index));
    out += QLatin1Char(',');
    appendCsvField(out, typeName(annotation));
    out += QLatin1Char(',');
    appendCsvField(out, annotation.selectedText.value_or(QString()));
    out += QLatin1Char(',');
    appendCsvField(out, annotation.note.value_or(QString()));
    out += QLatin1Char(',');
    appendCsvField(out, annotation.creationDate ? dates.formatAppleSeconds(*annotation.creationDate) : QString());
    out += QLatin1Char(',');
    appendCsvField(out, QString::number(wordCount(annotation)));
}

} // namespace exporting

QString markdown(const Book& book, const QList<Annotation>& annotations)
{
    QString out;
    out.reserve(exporting::estimatedSize(annotations));
    exporting::appendMarkdown(out, book, annotations);
    return out;
}

QString plainText(const Book& book, const QList<Annotation>& annotations)
{
    QString out;
    out.reserve(exporting::estimatedSize(annotations));
    exporting::appendPlainText(out, book, annotations);
    return out;
}

QString csv(const Book&, const QList<Annotation>& annotations)
{
    const CsvDateFormatter dates;
    QString out = QStringLiteral("\"Index\",\"Type\",\"Highlight\",\"Note\",\"Date\",\"Word Count\"\n");
    out.reserve(exporting::estimatedSize(annotations));
    int position = 0;
    for (const Annotation& annotation : annotations) {
        exporting::appendCsvAnnotationFields(out, ++position, annotation, dates);
        out += QLatin1Char('\n');
    }
    return out;
}

QString exportText(const Book& book, const QList<Annotation>& annotations, ExportFormat format)
{
    switch (format) {
    case ExportFormat::markdown:
        return markdown(book, annotations);
    case ExportFormat::plainText:
        return plainText(book, annotations);
    case ExportFormat::csv:
        return csv(book, annotations);
    }
    return {};
}

QString suggestedFileName(const QString& bookTitle, int exportedCount, int bookAnnotationCount,
    const QString& typeFilter, const QString& dateFilter, const QString& searchText, ExportFormat format)
{
    QStringList parts { bookTitle.isEmpty() ? exporting::unknownTitle : bookTitle };
    if (exportedCount != bookAnnotationCount) {
        if (typeFilter != QStringLiteral("All Types"))
            parts << typeFilter;
        if (dateFilter != QStringLiteral("All Time"))
            parts << dateFilter;
        if (!searchText.isEmpty())
            parts << QStringLiteral("Filtered");
    }
    parts << QStringLiteral("Annotations");
    QString name = parts.join(QStringLiteral(" - ")) + QLatin1Char('.') + fileExtension(format);
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    name.replace(QLatin1Char(':'), QLatin1Char('-'));
    return name;
}

bool saveText(const QString& path, const QString& text, QString* error)
{
    const auto fail = [&](const QString& reason) {
        if (error)
            *error = QDir::toNativeSeparators(path) + QStringLiteral(": ") + reason;
        return false;
    };
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(reason);
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

bool saveBookExport(const QString& path, const QString& text, QString* error)
{
    QString reason;
    if (saveText(path, text, &reason))
        return true;
    printLine(QStringLiteral("Failed to save file: ") + reason);
    if (error)
        *error = reason;
    return false;
}

} // namespace pagelark
