/*
 * Turns one book's annotations into the text of a Markdown notes file through ctemplate. A
 * template's text is parsed once into its own frozen TemplateCache under a single key, after the
 * custom x-yaml and x-quote modifiers are registered; fromFile and fromText give a readable reason
 * instead of a template when parsing fails. render fills a dictionary with the book's fields,
 * counts and latest annotation date, then adds each annotation twice: once inside its chapter's
 * CHAPTER section and once in a flat top-level ANNOTATION list, so a template may use either.
 * blockId gives every annotation an id that stays the same from one sync to the next.
 */
#include "sync/notes_template.h"

#include "export/book_export.h"
#include "sync/front_matter.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>

#include <ctemplate/template.h>
#include <ctemplate/template_cache.h>
#include <ctemplate/template_modifiers.h>

#include <iostream>
#include <mutex>
#include <sstream>

namespace pagelark {

// Copies the book and turns each of its annotations into an entry with no chapter, then clears the
// copy's own list so the annotations are held only in the entries; the metadata is moved in.
NotesBook NotesBook::from(const Book& book, std::optional<BookMetadata> metadata)
{
    NotesBook notes { book, {}, std::move(metadata) };
    notes.annotations.reserve(book.annotations.size());
    for (const Annotation& a : book.annotations)
        notes.annotations.append({ a, std::nullopt });
    notes.book.annotations.clear();
    return notes;
}

namespace {

// Each cache holds exactly one template, and parse stores it under this key while render expands
// it under the same key.
const std::string templateKey = "book";
// Templates are files people write; anything this large is not one.
constexpr qint64 maxTemplateBytes = 1024 * 1024;

// ctemplate works on UTF-8 bytes; the explicit size keeps any embedded NUL instead of stopping at
// it.
std::string utf8(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

QString fromUtf8(const char* data, size_t size)
{
    return QString::fromUtf8(data, qsizetype(size));
}

// Emits the value as a YAML double-quoted scalar, so {{TITLE:x-yaml}} is safe in front matter: Say
// "hi" is emitted as "Say \"hi\"", quotes included.
class YamlModifier : public ctemplate::TemplateModifier {
    void Modify(const char* in, size_t size, const ctemplate::PerExpandData*, ctemplate::ExpandEmitter* out,
        const std::string&) const override
    {
        out->Emit(utf8(yamlDoubleQuoted(fromUtf8(in, size))));
    }
};

// Emits the value as a Markdown block quote, one "> " per line and a bare ">" for an empty line:
// "a\n\nb" becomes "> a\n>\n> b", and a trailing newline ends with a lone ">".
class QuoteModifier : public ctemplate::TemplateModifier {
    void Modify(const char* in, size_t size, const ctemplate::PerExpandData*, ctemplate::ExpandEmitter* out,
        const std::string&) const override
    {
        const std::string_view text(in, size);
        size_t start = 0;
        while (true) {
            const size_t newline = text.find('\n', start);
            const std::string_view line
                = text.substr(start, newline == std::string_view::npos ? newline : newline - start);
            out->Emit(line.empty() ? std::string(">") : "> " + std::string(line));
            if (newline == std::string_view::npos)
                break;
            out->Emit("\n");
            start = newline + 1;
        }
    }
};

// Registration with ctemplate is process-wide, so it runs once; the modifiers are static because
// the registry keeps only their addresses. It must happen before parsing, or templates naming
// x-yaml or x-quote would not parse.
void registerModifiers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        static const YamlModifier yaml;
        static const QuoteModifier quote;
        ctemplate::AddModifier("x-yaml", &yaml);
        ctemplate::AddModifier("x-quote", &quote);
    });
}

// ctemplate reports what is wrong with a template on std::cerr; the reason is caught here so it
// can be shown with the file's name. One parse at a time, as the stream is shared.
QMutex parseMutex;

std::variant<std::unique_ptr<ctemplate::TemplateCache>, QString> parse(const QByteArray& text)
{
    registerModifiers();
    auto cache = std::make_unique<ctemplate::TemplateCache>();
    // The lock is taken before std::cerr is redirected and held until it is restored, so two
    // parses never swap each other's buffer.
    QMutexLocker lock(&parseMutex);
    std::ostringstream reasons;
    std::streambuf* previous = std::cerr.rdbuf(reasons.rdbuf());
    const bool parsed = cache->StringToTemplateCache(
        templateKey, ctemplate::TemplateString(text.constData(), size_t(text.size())), ctemplate::DO_NOT_STRIP);
    // Restored before anything else happens, whether or not the parse succeeded.
    std::cerr.rdbuf(previous);
    if (!parsed) {
        QString reason = QString::fromStdString(reasons.str()).simplified();
        // Strips ctemplate's leading tag, for example "ERROR: Template: missing end tag" becomes
        // "missing end tag", so the reason reads well after the file's name.
        reason.remove(QRegularExpression(QStringLiteral("^(ERROR: )?Template ?: ?(ERROR: )?")));
        return reason.isEmpty() ? QCoreApplication::translate("NotesTemplate", "it is not a valid template") : reason;
    }
    // Frozen, the cache is read-only, which is what lets render expand with ExpandNoLoad from the
    // one template parsed here.
    cache->Freeze();
    return cache;
}

} // namespace

NotesTemplate::NotesTemplate(std::unique_ptr<ctemplate::TemplateCache> cache, QString name)
    : m_cache(std::move(cache))
    , m_name(std::move(name))
{ }

// Defaulted here, where ctemplate::TemplateCache is a complete type, as destroying and
// move-assigning the unique_ptr require.
NotesTemplate::NotesTemplate(NotesTemplate&&) noexcept = default;
NotesTemplate& NotesTemplate::operator=(NotesTemplate&&) noexcept = default;
NotesTemplate::~NotesTemplate() = default;

// The bundled text is read once and kept; every call parses it into a fresh cache. An unreadable
// resource leaves the text empty, and the assertion expects the bundled template to parse.
NotesTemplate NotesTemplate::defaultTemplate()
{
    static const QByteArray text = [] {
        QFile file(QStringLiteral(":/pagelark/templates/book.md.tpl"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    auto parsed = fromText(text, QCoreApplication::translate("NotesTemplate", "the default template"));
    Q_ASSERT(std::holds_alternative<NotesTemplate>(parsed));
    return std::move(std::get<NotesTemplate>(parsed));
}

// Checks run in order: existence, regular file, size limit, open, then parse; every failure is
// wrapped into one sentence naming the path, and the path also becomes the template's name.
std::variant<NotesTemplate, QString> NotesTemplate::fromFile(const QString& path)
{
    const QFileInfo info(path);
    const auto fail = [&](const QString& reason) {
        return QCoreApplication::translate("NotesTemplate", "The template \"%1\" cannot be used: %2.")
            .arg(path, reason);
    };
    if (!info.exists())
        return fail(QCoreApplication::translate("NotesTemplate", "there is no such file"));
    if (!info.isFile())
        return fail(QCoreApplication::translate("NotesTemplate", "it is not a regular file"));
    if (info.size() > maxTemplateBytes)
        return fail(QCoreApplication::translate("NotesTemplate", "it is larger than 1 MB"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    // At most one byte past the limit is read, so the buffer stays bounded.
    auto parsed = fromText(file.read(maxTemplateBytes + 1), path);
    if (const QString* reason = std::get_if<QString>(&parsed))
        return fail(*reason);
    return parsed;
}

std::variant<NotesTemplate, QString> NotesTemplate::fromText(const QByteArray& text, const QString& name)
{
    auto parsed = parse(text);
    if (QString* reason = std::get_if<QString>(&parsed))
        return std::move(*reason);
    return NotesTemplate(std::move(std::get<std::unique_ptr<ctemplate::TemplateCache>>(parsed)), name);
}

// A UUID of only letters, digits and hyphens is used as it is, lowercased. Anything else becomes
// "pl-" plus the first 16 hex digits of a SHA-1 hash. An unusable UUID is hashed alone; otherwise
// the asset ID, location, date, selected text and note are hashed. Every part ends with 0x1F, so
// ("ab","c") and ("a","bc") hash differently. The 'g', 17 format writes a double with enough
// digits to tell apart any two different values.
QString blockId(const Annotation& a)
{
    static const QRegularExpression usable(QStringLiteral("^[A-Za-z0-9-]+$"));
    if (a.annotationUuid && usable.match(*a.annotationUuid).hasMatch())
        return a.annotationUuid->toLower();
    // Without a usable UUID: what places the annotation, so the id survives a sync that
    // changes nothing about it.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    const auto add = [&](const QString& part) {
        hash.addData(part.toUtf8());
        hash.addData(QByteArrayView("\x1f", 1));
    };
    if (a.annotationUuid) {
        add(*a.annotationUuid);
    } else {
        add(a.assetId);
        add(a.locationText.value_or(a.location ? QString::number(*a.location, 'g', 17) : QString()));
        add(a.creationDate ? QString::number(*a.creationDate, 'g', 17) : QString());
        add(a.selectedText.value_or(QString()));
        add(a.note.value_or(QString()));
    }
    return QStringLiteral("pl-") + QString::fromLatin1(hash.result().toHex().left(16));
}

// A highlight with no named color and colorIndex 0 is shown as an underline; any other annotation
// without a named color gets an empty name, which setOptional treats as absent.
QString notesColorName(const Annotation& a)
{
    if (const std::optional<NamedColor> color = highlightColor(a))
        return colorName(*color);
    const bool highlighted = a.type == AnnotationKind::highlight || a.type == AnnotationKind::noteWithHighlight;
    if (highlighted && a.colorIndex == 0)
        return QStringLiteral("underline");
    return {};
}

namespace {

QString isoDate(double appleSeconds)
{
    return dateFromAppleSeconds(appleSeconds).toUTC().toString(Qt::ISODate);
}

// Sets `name` and shows the section of the same name when the value is present and not empty.
void setOptional(ctemplate::TemplateDictionary& dictionary, const char* name, const std::optional<QString>& value)
{
    // Set on the dictionary itself (not only in the section, as SetValueAndShowSection does), so
    // the value can be used outside its section too.
    if (value && !value->isEmpty()) {
        dictionary.SetValue(name, utf8(*value));
        dictionary.ShowSection(name);
    }
}

// The same fields go into both the chapter's entry and the flat list's entry. CHAPTER_TITLE is the
// heading render chose, so it is absent when no annotation of the book has a chapter.
void fillAnnotation(ctemplate::TemplateDictionary& d, int number, const NotesAnnotation& entry, const QString& id,
    const std::optional<QString>& chapterTitle)
{
    const Annotation& a = entry.annotation;
    d.SetIntValue("NUMBER", number);
    d.SetValue("KIND", utf8(typeName(a)));
    d.SetValue("BLOCK_ID", utf8(id));
    d.SetIntValue("WORDS", wordCount(a));
    setOptional(d, "COLOR", notesColorName(a));
    setOptional(d, "DATE", a.creationDate ? std::optional(isoDate(*a.creationDate)) : std::nullopt);
    setOptional(d, "TEXT", a.selectedText);
    setOptional(d, "NOTE", a.note);
    setOptional(d, "UUID", a.annotationUuid);
    setOptional(d, "LOCATION", a.locationText);
    setOptional(d, "CHAPTER_TITLE", chapterTitle);
}

} // namespace

std::optional<QByteArray> NotesTemplate::render(const NotesBook& notes) const
{
    const Book& book = notes.book;
    const std::optional<BookMetadata>& metadata = notes.metadata;
    // The pointer to member selects which metadata field to read; without a cached record every
    // field is none.
    const auto fromMetadata
        = [&](std::optional<QString> BookMetadata::*field) { return metadata ? (*metadata).*field : std::nullopt; };

    ctemplate::TemplateDictionary top("book");
    top.SetValue("TITLE", utf8(exporting::titleOrFallback(book)));
    top.SetValue("AUTHOR", utf8(exporting::authorOrFallback(book)));
    top.SetValue("ASSET_ID", utf8(book.assetId));
    setOptional(top, "GENRE", book.genre);
    setOptional(top, "ISBN", fromMetadata(&BookMetadata::isbn));
    setOptional(top, "PUBLISHER", fromMetadata(&BookMetadata::publisher));
    setOptional(top, "PUBLISHED", fromMetadata(&BookMetadata::publishedDate));
    const std::optional<QString> language = fromMetadata(&BookMetadata::language);
    // The metadata's language wins unless it is missing or empty, in which case the book's own
    // language is used.
    setOptional(top, "LANGUAGE", language && !language->isEmpty() ? language : book.language);
    setOptional(top, "COVER", fromMetadata(&BookMetadata::coverURL));

    int highlights = 0;
    int noted = 0;
    std::optional<double> latest;
    for (const NotesAnnotation& entry : notes.annotations) {
        const Annotation& a = entry.annotation;
        // A note with a highlight counts in both totals: one noteWithHighlight gives HIGHLIGHTS 1,
        // NOTES 1 and ANNOTATIONS 1.
        highlights += a.type == AnnotationKind::highlight || a.type == AnnotationKind::noteWithHighlight;
        noted += a.type == AnnotationKind::note || a.type == AnnotationKind::noteWithHighlight;
        // The latest date is the maximum over all annotations, whatever their order in the list.
        if (a.creationDate && (!latest || *a.creationDate > *latest))
            latest = a.creationDate;
    }
    top.SetIntValue("HIGHLIGHTS", highlights);
    top.SetIntValue("NOTES", noted);
    top.SetIntValue("ANNOTATIONS", int(notes.annotations.size()));
    setOptional(top, "LAST_ANNOTATION", latest ? std::optional(isoDate(*latest)) : std::nullopt);

    // Chapters are runs of annotations sharing one; once any chapter is known, a run without one
    // is headed "Unknown Chapter" rather than left under the previous chapter's heading.
    bool anyChapter = false;
    // An empty chapter name counts as no chapter, here and in the loop below.
    for (const NotesAnnotation& entry : notes.annotations)
        anyChapter = anyChapter || (entry.chapter && !entry.chapter->isEmpty());
    ctemplate::TemplateDictionary* chapter = nullptr;
    std::optional<QString> currentChapter;
    std::optional<QString> heading;
    QSet<QString> usedIds;
    int number = 0;
    for (const NotesAnnotation& entry : notes.annotations) {
        const std::optional<QString> chapterName
            = entry.chapter && !entry.chapter->isEmpty() ? entry.chapter : std::nullopt;
        // A new section starts at every change of chapter, so the sequence A, B, A makes three
        // sections. With chapters A, A, none, B the sections are A, Unknown Chapter and B.
        if (!chapter || chapterName != currentChapter) {
            chapter = top.AddSectionDictionary("CHAPTER");
            currentChapter = chapterName;
            heading
                = anyChapter ? std::optional(chapterName.value_or(QStringLiteral("Unknown Chapter"))) : std::nullopt;
            setOptional(*chapter, "CHAPTER_TITLE", heading);
        }
        // Ids must be unique within a file; a repeated one (a copied UUID) gets a suffix.
        const QString base = blockId(entry.annotation);
        QString id = base;
        // Two annotations sharing the UUID "abc" get the ids "abc" and "abc-2".
        for (int n = 2; usedIds.contains(id); ++n)
            id = base + QLatin1Char('-') + QString::number(n);
        usedIds.insert(id);
        // Numbers run from 1 in reading order across all chapters, and each entry has the same
        // number in both lists.
        ++number;
        fillAnnotation(*chapter->AddSectionDictionary("ANNOTATION"), number, entry, id, heading);
        fillAnnotation(*top.AddSectionDictionary("ANNOTATION"), number, entry, id, heading);
    }

    std::string out;
    // DO_NOT_STRIP keeps the template's whitespace and line breaks exactly as written; a failed
    // expansion gives none.
    if (!m_cache->ExpandNoLoad(templateKey, ctemplate::DO_NOT_STRIP, &top, nullptr, &out))
        return std::nullopt;
    return QByteArray(out.data(), qsizetype(out.size()));
}

} // namespace pagelark
