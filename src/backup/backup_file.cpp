/*
 * Reads and writes the backup's JSON form and merges loaded books into it. Encoder drives
 * rapidjson's Writer either into one buffer or in 64 KiB pieces to a ChunkSink. Decoder is a
 * streaming rapidjson handler over a byte view or a ChunkSource; it fills a BackupFile or hands
 * each finished book to a callback. mergeBackupFile chains the two so a file passes from source to
 * sink book by book: stored books are merged as they arrive, and loaded books the file lacked are
 * appended at the end. Removal marks are set only where a LiveLoadCoverage says the load was
 * complete.
 */
#include "backup/backup_file.h"

#include "backup/annotation_key.h"
#include "library/reading_order.h"

#include <QCoreApplication>
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace pagelark {

// Sums in qsizetype and narrows to int only at the end.
int BackupFile::annotationCount() const
{
    qsizetype total = 0;
    for (const BackupBook& book : books)
        total += book.annotations.size();
    return int(total);
}

// Counts only annotations with their own mark; a marked book's unmarked annotations are not
// counted.
int BackupFile::removedAnnotationCount() const
{
    int total = 0;
    for (const BackupBook& book : books)
        for (const AnnotationRecord& annotation : book.annotations)
            total += annotation.removedSince ? 1 : 0;
    return total;
}

BackupSummary BackupFile::summary() const
{
    return { lastUpdated, int(books.size()), annotationCount(), removedAnnotationCount() };
}

namespace {

// The backup's date form: internet date-time in UTC without fractional seconds.
QString backupDateText(const QDateTime& date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

// The pattern admits only this exact shape with Z or a ±hh:mm offset, so fractional seconds and
// date-only forms that Qt::ISODate would take are rejected. The result is normalised, so
// 2025-03-01T10:30:00+01:00 reads as 09:30 UTC.
std::optional<QDateTime> parseBackupDate(QStringView text)
{
    static const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:\\d{2})$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(text.toString(), Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return date.toUTC();
}

// Hands what the writer puts to a sink in fixed pieces, so nothing larger is ever held.
class PieceStream {
public:
    using Ch = char;
    explicit PieceStream(const ChunkSink& sink)
        : m_sink(sink)
    { }
    // Flushes exactly when the buffer is full, so the index never passes its end.
    void Put(char c)
    {
        m_buffer[m_used++] = c;
        if (m_used == sizeof m_buffer)
            Flush();
    }
    // After the sink first returns false, later pieces are dropped but the buffer is still
    // emptied, so writing can run to its end and ok() reports the failure.
    void Flush()
    {
        if (m_used > 0 && m_ok)
            m_ok = m_sink(QByteArrayView(m_buffer, qsizetype(m_used)));
        m_used = 0;
    }
    bool ok() const { return m_ok; }

private:
    // Held by reference: the sink must outlive the stream.
    const ChunkSink& m_sink;
    char m_buffer[65536];
    size_t m_used = 0;
    bool m_ok = true;
};

// Writes the backup schema through rapidjson's Writer onto any output stream; optional members
// that are empty are left out entirely rather than written as null.
template <typename Stream> class Encoder {
public:
    explicit Encoder(Stream& stream)
        : m_writer(stream)
    { }

    void key(const char* name) { m_writer.Key(name, rapidjson::SizeType(std::strlen(name))); }
    void string(const QString& text)
    {
        m_utf8 = text.toUtf8();
        // The length is passed explicitly, so strings containing NUL characters are written whole.
        m_writer.String(m_utf8.constData(), rapidjson::SizeType(m_utf8.size()));
    }
    void member(const char* name, const QString& text)
    {
        key(name);
        string(text);
    }
    void member(const char* name, const std::optional<QString>& text)
    {
        if (text)
            member(name, *text);
    }
    void member(const char* name, std::int64_t number)
    {
        key(name);
        m_writer.Int64(number);
    }
    void member(const char* name, std::optional<std::int64_t> number)
    {
        if (number)
            member(name, *number);
    }
    // JSON has no NaN or infinity; such a value is left out rather than making the file unreadable.
    void member(const char* name, std::optional<double> number)
    {
        if (number && std::isfinite(*number)) {
            key(name);
            m_writer.Double(*number);
        }
    }

    void member(const char* name, const std::optional<QDateTime>& date)
    {
        if (date)
            member(name, backupDateText(*date));
    }

    // Member order here is only the order in the file; the decoder accepts any order.
    void annotation(const AnnotationRecord& a)
    {
        m_writer.StartObject();
        member("assetId", a.assetId);
        member("selectedText", a.selectedText);
        member("note", a.note);
        member("type", a.type);
        member("location", a.location);
        member("creationDate", a.creationDate);
        member("annotationUuid", a.annotationUuid);
        member("colorIndex", a.colorIndex);
        member("locationText", a.locationText);
        member("chapter", a.chapter);
        member("removedSince", a.removedSince);
        m_writer.EndObject();
    }

    void book(const BackupBook& b)
    {
        m_writer.StartObject();
        member("assetId", b.assetId);
        member("title", b.title);
        member("author", b.author);
        member("genre", b.genre);
        member("removedSince", b.removedSince);
        key("annotations");
        m_writer.StartObject();
        // Annotations form an object named by the map's keys, so a decode restores exactly these
        // keys rather than recomputing them from the records.
        for (auto it = b.annotations.cbegin(); it != b.annotations.cend(); ++it) {
            string(it.key());
            annotation(it.value());
        }
        m_writer.EndObject();
        m_writer.EndObject();
    }

    // A file in three steps, so its books can be written one at a time as they come.
    void begin(std::int64_t version, const std::optional<QDateTime>& lastUpdated)
    {
        m_writer.StartObject();
        member("version", version);
        member("lastUpdated", lastUpdated);
        key("books");
        m_writer.StartObject();
    }
    void entry(const QString& name, const BackupBook& b)
    {
        string(name);
        book(b);
    }
    void end()
    {
        m_writer.EndObject();
        m_writer.EndObject();
    }

    void file(const BackupFile& f)
    {
        begin(f.version, f.lastUpdated);
        for (auto it = f.books.cbegin(); it != f.books.cend(); ++it)
            entry(it.key(), it.value());
        end();
    }

private:
    rapidjson::Writer<Stream> m_writer;
    QByteArray m_utf8;
};

} // namespace

// Builds the whole document in memory; the sink overload keeps memory to one piece.
QByteArray encodeBackupFile(const BackupFile& file)
{
    rapidjson::StringBuffer buffer;
    Encoder(buffer).file(file);
    return QByteArray(buffer.GetString(), qsizetype(buffer.GetSize()));
}

bool encodeBackupFile(const BackupFile& file, const ChunkSink& sink)
{
    auto stream = std::make_unique<PieceStream>(sink); // its buffer is too large for a stack
    Encoder(*stream).file(file);
    // Only this Flush sends the last partial piece.
    stream->Flush();
    return stream->ok();
}

// ---- decoding

namespace {

// Such a book carries no real metadata, so merges never let it overwrite a real title.
bool isPlaceholderTitle(const QString& title)
{
    return title.isEmpty() || title == missingBookDataTitle;
}

// Streams the document straight into the records (no intermediate tree), checking every key's
// type as it goes.
class Decoder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Decoder> {
public:
    // With onBook set, only the version and lastUpdated end up here.
    BackupFile file;
    // Set when a handler rejects the input; a failed parse with this empty is a JSON syntax error.
    QString problem;
    // When set, each book goes here (under its member name) as soon as it has been read whole,
    // instead of into `file`; false stops the read.
    std::function<bool(const QString& name, BackupBook& book)> onBook;

    // Later live books with the same asset ID replace earlier ones in the map; the list must
    // outlive the decoder.
    explicit Decoder(const QList<Book>* live = nullptr)
    {
        if (live)
            for (const Book& book : *live)
                m_live.insert(book.assetId, &book);
    }

    bool versionSeen() const { return m_rootSeen & bit(Field::version); }

    // Null is taken by any field: it clears optional values, and scalar reports the wrong type for
    // required ones.
    bool Null() { return skipped() || scalar(Value::null); }
    // No field takes true or false, so one is only accepted inside a skipped value.
    bool Bool(bool) { return skipped() || fail("true/false value"); }
    // With kParseNumbersAsStringsFlag the reader sends every number to RawNumber, so these
    // handlers only complete the interface.
    bool Int(int n) { return integer(n); }
    bool Uint(unsigned n) { return integer(n); }
    bool Int64(std::int64_t n) { return integer(n); }
    bool Uint64(std::uint64_t n)
    {
        // A value above INT64_MAX goes through as a double, so it fits location or creationDate
        // but fails integer fields.
        if (n > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return number(double(n));
        return integer(std::int64_t(n));
    }
    bool Double(double d) { return number(d); }
    // Numbers arrive as text and are converted exactly (the reader's own conversion may be off by
    // a unit in the last place, and a creation date must read back as the double that was written).
    bool RawNumber(const char* text, rapidjson::SizeType length, bool)
    {
        const char* end = text + length;
        // Digits alone are tried as int64 first. "9223372036854775808" overflows, falls through to
        // the double path, and ends up as a non-integral number because it exceeds 9.2e18.
        if (std::find_if(text, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) == end) {
            std::int64_t value = 0;
            const auto [ptr, error] = std::from_chars(text, end, value);
            if (error == std::errc() && ptr == end)
                return integer(value);
        }
        double value = 0;
        const auto [ptr, error] = std::from_chars(text, end, value);
        // A value such as 1e400 fails here instead of becoming infinity.
        if (ptr != end || error != std::errc())
            return fail("number (out of range)");
        return number(value);
    }
    bool String(const char* text, rapidjson::SizeType length, bool)
    {
        if (skipped())
            return true;
        // Kept for scalar and setDate to read.
        m_text = QString::fromUtf8(text, qsizetype(length));
        return scalar(Value::string);
    }
    // Only the current level decides how a name is read. Inside books and annotations the name is
    // the entry's key, kept until its object ends; elsewhere an unrecognised name marks its value
    // to be skipped.
    bool Key(const char* text, rapidjson::SizeType length, bool)
    {
        if (m_skipDepth > 0)
            return true;
        const std::string_view name(text, length);
        switch (m_level) {
        case Level::root:
            m_field = name == "version" ? Field::version
                : name == "lastUpdated" ? Field::lastUpdated
                : name == "books"       ? Field::books
                                        : Field::unknown;
            break;
        case Level::books:
            m_bookKey = QString::fromUtf8(text, qsizetype(length));
            m_field = Field::bookEntry;
            break;
        case Level::book:
            m_field = name == "assetId"  ? Field::bookAssetId
                : name == "title"        ? Field::title
                : name == "author"       ? Field::author
                : name == "genre"        ? Field::genre
                : name == "annotations"  ? Field::annotations
                : name == "removedSince" ? Field::bookRemovedSince
                                         : Field::unknown;
            break;
        case Level::annotations:
            m_annotationKey = QString::fromUtf8(text, qsizetype(length));
            m_field = Field::annotationEntry;
            break;
        case Level::annotation:
            m_field = name == "assetId"    ? Field::assetId
                : name == "selectedText"   ? Field::selectedText
                : name == "note"           ? Field::note
                : name == "type"           ? Field::type
                : name == "location"       ? Field::location
                : name == "creationDate"   ? Field::creationDate
                : name == "annotationUuid" ? Field::annotationUuid
                : name == "colorIndex"     ? Field::colorIndex
                : name == "locationText"   ? Field::locationText
                : name == "chapter"        ? Field::chapter
                : name == "removedSince"   ? Field::removedSince
                                           : Field::unknown;
            break;
        case Level::start:
        case Level::done:
            // Keys occur only inside the root or deeper, so these cases are not reached; false
            // stops the parse.
            return false;
        }
        m_skipNext = m_field == Field::unknown;
        return true;
    }
    bool StartObject()
    {
        if (skipping())
            return enterSkipped();
        switch (m_level) {
        case Level::start:
            m_level = Level::root;
            m_seen = 0;
            return true;
        case Level::root:
            if (m_field != Field::books)
                return fail("object");
            m_rootSeen |= bit(Field::books); // a second "books" adds to the first
            m_level = Level::books;
            return true;
        // Each book entry starts from an empty BackupBook.
        case Level::books:
            m_book = BackupBook();
            m_seen = 0;
            m_level = Level::book;
            return true;
        case Level::book:
            if (m_field != Field::annotations)
                return fail("object");
            m_seen |= bit(Field::annotations); // a second "annotations" adds to the first
            m_level = Level::annotations;
            // Looks up the entry's name, not its assetId member, among the live books.
            findLiveAnnotations();
            return true;
        case Level::annotations:
            m_annotation = AnnotationRecord();
            m_annotationSeen = 0;
            m_level = Level::annotation;
            return true;
        case Level::annotation:
        case Level::done:
            return fail("object");
        }
        return false;
    }
    bool EndObject(rapidjson::SizeType)
    {
        // A closing brace inside a skipped value only unwinds the skip depth.
        if (leaveSkipped())
            return true;
        switch (m_level) {
        case Level::annotation:
            if (!(m_annotationSeen & bit(Field::assetId)) || !(m_annotationSeen & bit(Field::type)))
                return invalid(QCoreApplication::translate("BackupFile", "An annotation lacks its assetId or type."));
            // Runs before the record is stored, because it may swap in the live record and its key
            // string.
            shareWithLive();
            if (!addAnnotation(m_book, m_annotationKey, std::move(m_annotation)))
                return false;
            m_level = Level::annotations;
            return true;
        case Level::annotations:
            m_level = Level::book;
            return true;
        case Level::book: {
            const int required
                = bit(Field::bookAssetId) | bit(Field::title) | bit(Field::author) | bit(Field::annotations);
            if ((m_seen & required) != required)
                return invalid(QCoreApplication::translate(
                    "BackupFile", "A book lacks its assetId, title, author or annotations."));
            if (onBook) {
                // Moved keys relate only annotations within one book entry, so the set is emptied
                // before the next entry begins.
                m_movedKeys.clear();
                if (!onBook(m_bookKey, m_book))
                    return false;
            } else if (!addBook()) {
                return false;
            }
            m_level = Level::books;
            return true;
        }
        case Level::books:
            m_level = Level::root;
            return true;
        case Level::root:
            if (!(m_rootSeen & bit(Field::version)) || !(m_rootSeen & bit(Field::books)))
                return invalid(QCoreApplication::translate("BackupFile", "The file lacks its version or books."));
            m_level = Level::done;
            return true;
        case Level::start:
        case Level::done:
            return false;
        }
        return false;
    }
    // No field takes an array, so one is only read inside a skipped value.
    bool StartArray() { return skipping() ? enterSkipped() : fail("array"); }
    // leaveSkipped is false at depth zero, so an array closing outside a skip stops the parse.
    bool EndArray(rapidjson::SizeType) { return leaveSkipped(); }

private:
    enum class Level { start, root, books, book, annotations, annotation, done };
    // A field's position is its bit in the three seen masks; its 23 values reach bit 22, which an
    // int holds.
    enum class Field {
        unknown,
        version,
        lastUpdated,
        books,
        bookEntry,
        bookAssetId,
        title,
        author,
        genre,
        bookRemovedSince,
        annotations,
        annotationEntry,
        assetId,
        selectedText,
        note,
        type,
        location,
        creationDate,
        annotationUuid,
        colorIndex,
        locationText,
        chapter,
        removedSince
    };
    enum class Value { null, string, integer, number };
    // Known levels are fixed in depth, so only skipped values can nest freely; this bound limits
    // the reader's recursion.
    static constexpr int maxSkippedDepth = 128;

    static int bit(Field f) { return 1 << int(f); }

    // The live annotations of the book being read, by key.
    void findLiveAnnotations()
    {
        // Live records are keyed by today's keys, so an entry under a legacy key finds no match.
        m_liveAnnotations.clear();
        const Book* book = m_live.value(m_bookKey);
        if (!book)
            return;
        m_liveAnnotations.reserve(book->annotations.size());
        for (const Annotation& a : book->annotations)
            m_liveAnnotations.insert(annotationKey(a), &a);
    }
    // Equal values, so nothing the file says changes; only the copy goes.
    void shareWithLive()
    {
        const auto live = m_liveAnnotations.constFind(m_annotationKey);
        if (live == m_liveAnnotations.cend())
            return;
        // The whole record must be equal; copying the live record lets Qt's implicitly shared
        // strings share its data, and the key is taken from the live map too.
        if (const AnnotationRecord& shared = *live.value(); shared == m_annotation) {
            m_annotation = shared;
            m_annotationKey = live.key();
        }
    }

    // A key written twice (a book, its annotations, "books" itself) adds to what came before; only
    // one annotation key with two different entries cannot be kept whole.
    bool addAnnotation(BackupBook& book, const QString& key, AnnotationRecord annotation)
    {
        // Stored under the key an earlier version gave it: moved to today's, unless today's is
        // there too (then that one is the newer).
        const QString legacy = legacyAnnotationKey(annotation);
        // Example: a record with no UUID, location 0 and location text T, stored under
        // "A|0.0|hi|", moves to "A|T|hi|" unless that key is already filled.
        if (!legacy.isEmpty() && key == legacy) {
            const QString current = annotationKey(annotation);
            if (!book.annotations.contains(current)) {
                book.annotations.insert(current, std::move(annotation));
                // Remembered so that one later entry under today's key in the same book replaces
                // the moved record rather than clashing with it.
                m_movedKeys.insert(current);
            }
            return true;
        }
        const auto existing = book.annotations.find(key);
        if (existing == book.annotations.end() || m_movedKeys.remove(key)) {
            book.annotations.insert(key, std::move(annotation));
            return true;
        }
        // An equal duplicate is accepted silently.
        if (*existing != annotation)
            return invalid(
                QCoreApplication::translate("BackupFile", "The annotation “%1” appears twice with different contents.")
                    .arg(key));
        return true;
    }
    // A second entry with the same name merges into the first: real metadata replaces, and its
    // annotations go through addAnnotation, so a conflicting duplicate fails.
    bool addBook()
    {
        // The keys moved while reading this entry belong to m_book, not to the stored book its
        // annotations now merge into.
        m_movedKeys.clear();
        const auto existing = file.books.find(m_bookKey);
        if (existing == file.books.end()) {
            file.books.insert(m_bookKey, std::move(m_book));
            return true;
        }
        BackupBook& first = existing.value();
        if (!isPlaceholderTitle(m_book.title)) {
            first.title = m_book.title;
            first.author = m_book.author;
            first.genre = m_book.genre;
        }
        for (auto a = m_book.annotations.begin(); a != m_book.annotations.end(); ++a) {
            if (!addAnnotation(first, a.key(), std::move(a.value())))
                return false;
        }
        return true;
    }

    // An unknown key's value is skipped whole, however deeply nested.
    bool skipped()
    {
        // Inside a skipped container every scalar is ignored.
        if (m_skipDepth > 0)
            return true;
        if (m_skipNext) {
            // A one-shot skip: the value of an unknown key is consumed, and the next key reads
            // normally.
            m_skipNext = false;
            return true;
        }
        return false;
    }
    bool skipping() const { return m_skipDepth > 0 || m_skipNext; }
    // The reader recurses once per level: a hostile file must not take the stack.
    bool enterSkipped()
    {
        // A container under an unknown key turns the one-shot skip into depth one; nested
        // containers go deeper.
        m_skipNext = false;
        if (++m_skipDepth > maxSkippedDepth)
            return invalid(QCoreApplication::translate("BackupFile", "The backup is nested too deeply."));
        return true;
    }
    bool leaveSkipped()
    {
        if (m_skipDepth == 0)
            return false;
        --m_skipDepth;
        return true;
    }

    bool integer(std::int64_t n)
    {
        if (skipped())
            return true;
        // Both forms are stored so that fields taking doubles accept integers: location 12 reads
        // as 12.0.
        m_integer = n;
        m_number = double(n);
        return scalar(Value::integer);
    }
    bool number(double d)
    {
        if (skipped())
            return true;
        m_number = d;
        // An integral number written with a fraction (1.0) still reads as an integer.
        const bool integral = std::trunc(d) == d && std::fabs(d) < 9.2e18;
        m_integer = integral ? std::int64_t(d) : 0;
        return scalar(integral ? Value::integer : Value::number);
    }

    bool fail(const char* what)
    {
        return invalid(
            QCoreApplication::translate("BackupFile", "Unexpected %1 in the backup.").arg(QLatin1String(what)));
    }
    bool invalid(QString message)
    {
        // Returning false stops rapidjson; parse then reports this message instead of the reader's
        // own.
        problem = std::move(message);
        return false;
    }

    static bool setText(std::optional<QString>& target, Value value, const QString& text)
    {
        // Null clears an optional text; a number is the wrong type.
        if (value == Value::null)
            target.reset();
        else if (value == Value::string)
            target = text;
        else
            return false;
        return true;
    }
    static bool setRequiredText(QString& target, Value value, const QString& text)
    {
        // Required text admits only a string, not null.
        if (value != Value::string)
            return false;
        target = text;
        return true;
    }
    bool setDate(std::optional<QDateTime>& target, Value value)
    {
        if (value == Value::null) {
            target.reset();
            return true;
        }
        if (value != Value::string)
            return false;
        target = parseBackupDate(m_text);
        // The form error gets its own message, which scalar keeps because problem is already set.
        if (!target)
            return invalid(
                QCoreApplication::translate("BackupFile", "The date “%1” is not in the form 2025-03-01T09:30:00Z.")
                    .arg(m_text));
        return true;
    }
    template <typename T> static bool setNumber(std::optional<T>& target, Value value, T number)
    {
        // Integers fit any numeric field, but a fraction fits only a floating one: colorIndex 1.5
        // fails, while 2.0 reads as 2.
        if (value == Value::null)
            target.reset();
        else if (value == Value::integer || (value == Value::number && std::is_floating_point_v<T>))
            target = number;
        else
            return false;
        return true;
    }

    // Routes the value by level and current field. A scalar where the level takes none (a book
    // entry, a string for "books", or a bare document) leaves ok false.
    bool scalar(Value value)
    {
        bool ok = false;
        switch (m_level) {
        case Level::root:
            if (m_field == Field::version) {
                ok = value == Value::integer;
                file.version = m_integer;
                m_rootSeen |= bit(Field::version);
            } else if (m_field == Field::lastUpdated) {
                ok = setDate(file.lastUpdated, value);
            }
            break;
        case Level::book:
            m_seen |= bit(m_field);
            switch (m_field) {
            case Field::bookAssetId:
                ok = setRequiredText(m_book.assetId, value, m_text);
                break;
            case Field::title:
                ok = setRequiredText(m_book.title, value, m_text);
                break;
            case Field::author:
                ok = setRequiredText(m_book.author, value, m_text);
                break;
            case Field::genre:
                ok = setText(m_book.genre, value, m_text);
                break;
            case Field::bookRemovedSince:
                ok = setDate(m_book.removedSince, value);
                break;
            default:
                break;
            }
            break;
        case Level::annotation: {
            AnnotationRecord& a = m_annotation;
            m_annotationSeen |= bit(m_field);
            switch (m_field) {
            case Field::assetId:
                ok = setRequiredText(a.assetId, value, m_text);
                break;
            case Field::selectedText:
                ok = setText(a.selectedText, value, m_text);
                break;
            case Field::note:
                ok = setText(a.note, value, m_text);
                break;
            case Field::annotationUuid:
                ok = setText(a.annotationUuid, value, m_text);
                break;
            case Field::locationText:
                ok = setText(a.locationText, value, m_text);
                break;
            case Field::chapter:
                ok = setText(a.chapter, value, m_text);
                break;
            case Field::removedSince:
                ok = setDate(a.removedSince, value);
                break;
            case Field::type:
                ok = value == Value::integer;
                a.type = m_integer;
                break;
            case Field::colorIndex:
                ok = setNumber(a.colorIndex, value, m_integer);
                break;
            case Field::location:
                ok = setNumber(a.location, value, m_number);
                break;
            case Field::creationDate:
                ok = setNumber(a.creationDate, value, m_number);
                break;
            default:
                break;
            }
            break;
        }
        default:
            break;
        }
        // A specific message set earlier is kept; otherwise the generic one is used.
        if (!ok && problem.isEmpty())
            problem = QCoreApplication::translate("BackupFile", "A value in the backup has the wrong type.");
        return ok;
    }

    Level m_level = Level::start;
    Field m_field = Field::unknown;
    // One-shot flag: the next value belongs to an unknown key.
    bool m_skipNext = false;
    int m_skipDepth = 0;
    // Bitmasks of the fields seen at the root, in the current book and in the current annotation.
    int m_rootSeen = 0;
    int m_seen = 0;
    int m_annotationSeen = 0;
    QString m_text;
    std::int64_t m_integer = 0;
    double m_number = 0;
    QString m_bookKey;
    QString m_annotationKey;
    QSet<QString> m_movedKeys; // of the book being read, moved there from a legacy key
    QHash<QString, const Book*> m_live;
    // Points into the books of m_live; it is rebuilt for each annotations object.
    QHash<QString, const Annotation*> m_liveAnnotations;
    BackupBook m_book;
    AnnotationRecord m_annotation;
};

// Lets rapidjson read a QByteArrayView without copying it into a NUL-terminated buffer.
struct ViewStream {
    using Ch = char;
    const char* cursor;
    const char* end;
    const char* begin;
    // '\0' at the end is how rapidjson learns the input is over.
    Ch Peek() const { return cursor == end ? '\0' : *cursor; }
    Ch Take() { return cursor == end ? '\0' : *cursor++; }
    size_t Tell() const { return size_t(cursor - begin); }
    // Required by rapidjson's stream concept, but not used unless parsing in situ.
    Ch* PutBegin() { return nullptr; }
    void Put(Ch) { }
    void Flush() { }
    size_t PutEnd(Ch*) { return 0; }
};

// Reads piece by piece from a source.
class SourceStream {
public:
    using Ch = char;
    explicit SourceStream(const ChunkSource& source)
        : m_source(source)
    { }
    Ch Peek()
    {
        // Fetches the next piece only when the current one is used up; an empty piece means the
        // end, after which '\0' is returned.
        if (m_at == m_piece.size())
            next();
        return m_at < m_piece.size() ? m_piece[m_at] : '\0';
    }
    Ch Take()
    {
        const Ch c = Peek();
        if (m_at < m_piece.size())
            ++m_at;
        return c;
    }
    // Counts across all pieces, so error offsets are measured from the start of the document.
    size_t Tell() const { return m_before + size_t(m_at); }
    Ch* PutBegin() { return nullptr; }
    void Put(Ch) { }
    void Flush() { }
    size_t PutEnd(Ch*) { return 0; }

private:
    void next()
    {
        if (m_ended)
            return;
        m_before += size_t(m_piece.size());
        m_piece = m_source();
        m_at = 0;
        m_ended = m_piece.isEmpty();
    }
    // Each view the source returns must stay valid until the next piece is asked for.
    const ChunkSource& m_source;
    QByteArrayView m_piece;
    qsizetype m_at = 0;
    size_t m_before = 0;
    bool m_ended = false;
};

// Runs `decoder` over the document; why it is not a valid backup, or an empty string.
template <typename Stream> QString parse(Stream& stream, Decoder& decoder)
{
    rapidjson::Reader reader;
    // The flag sends every number to RawNumber for exact conversion.
    const rapidjson::ParseResult result = reader.Parse<rapidjson::kParseNumbersAsStringsFlag>(stream, decoder);
    if (!result.IsError())
        return {};
    // A handler's own message takes priority; the reader alone would only report that the handler
    // stopped.
    if (!decoder.problem.isEmpty())
        return decoder.problem;
    return QCoreApplication::translate("BackupFile", "The backup is not valid JSON (%1 at byte %2).")
        .arg(QString::fromUtf8(rapidjson::GetParseError_En(result.Code())))
        .arg(result.Offset());
}

template <typename Stream> Result<BackupFile, QString> decode(Stream& stream, const QList<Book>* live)
{
    Decoder decoder(live);
    if (QString problem = parse(stream, decoder); !problem.isEmpty())
        return problem;
    return std::move(decoder.file);
}

} // namespace

Result<BackupFile, QString> decodeBackupFile(QByteArrayView json)
{
    // Without live books, nothing is shared with them.
    ViewStream stream { json.data(), json.data() + json.size(), json.data() };
    return decode(stream, nullptr);
}

Result<BackupFile, QString> decodeBackupFile(const ChunkSource& source, const QList<Book>* live)
{
    SourceStream stream(source);
    return decode(stream, live);
}

// ---- merge and conversion

namespace {

// One book of a load into its stored entry. `keys` is given for a complete load only: it gains the
// key of every annotation the book has.
void mergeLoadedBook(BackupBook& stored, const Book& book, QSet<QString>* keys)
{
    if (!isPlaceholderTitle(book.title)) {
        stored.title = book.title;
        stored.author = book.author;
        stored.genre = book.genre;
    }
    // A complete load that has this book clears the book's own removal mark.
    if (keys) {
        stored.removedSince.reset();
        keys->reserve(keys->size() + book.annotations.size());
    }
    stored.annotations.reserve(stored.annotations.size() + book.annotations.size());
    for (const Annotation& annotation : book.annotations) {
        AnnotationRecord entry = annotation;
        // Only a complete load can tell what Apple Books still has: otherwise the mark stays.
        std::optional<QDateTime> mark;
        // Earlier versions keyed a CFI-located annotation without a UUID by location 0; an entry
        // under that key without its location text is this annotation, stored the old way.
        if (const QString legacy = legacyAnnotationKey(entry); !legacy.isEmpty()) {
            const auto old = stored.annotations.constFind(legacy);
            if (old != stored.annotations.cend() && !old->locationText) {
                // Its mark is carried over, so a partial load keeps it.
                mark = old->removedSince;
                stored.annotations.erase(old);
            }
        }
        QString key = annotationKey(annotation);
        if (keys) {
            // A complete load has just seen this annotation, so it is not marked.
            mark.reset();
            keys->insert(key);
        } else if (const auto existing = stored.annotations.constFind(key); existing != stored.annotations.cend()) {
            // A partial load keeps the stored mark under today's key.
            mark = existing->removedSince;
        }
        entry.removedSince = mark;
        // The loaded record replaces the stored one with fresh values, keeping only the mark
        // decided here.
        stored.annotations.insert(std::move(key), std::move(entry));
    }
}

// Marks what a complete load lacked of a stored book: all of it when `keys` (those the load had
// of it) is null.
void markRemoved(BackupBook& stored, const QSet<QString>* keys, const LiveLoadCoverage& coverage)
{
    // A book outside the coverage is left untouched.
    if (!coverage.covers(stored.assetId))
        return;
    // The book itself is marked only when the load had none of its annotations; an earlier mark
    // keeps its date.
    if (!keys && !stored.removedSince)
        stored.removedSince = coverage.loadedAt;
    for (auto a = stored.annotations.begin(); a != stored.annotations.end(); ++a) {
        // Existing marks keep their date. For example, with loaded keys {k1} and stored keys {k1,
        // k2}, only k2 is marked at loadedAt.
        if (!a->removedSince && (!keys || !keys->contains(a.key())))
            a->removedSince = coverage.loadedAt;
    }
}

int removedCount(const BackupBook& book)
{
    return int(std::count_if(book.annotations.cbegin(), book.annotations.cend(),
        [](const AnnotationRecord& a) { return a.removedSince.has_value(); }));
}

} // namespace

void mergeBooks(BackupFile& file, const QList<Book>& books, const LiveLoadCoverage* coverage)
{
    // Per asset ID, the keys this load had: what a covered book lacks is marked once all are in.
    QHash<QString, QSet<QString>> loadedKeys;
    for (const Book& book : books) {
        // A loaded book with no annotations counts as not loaded, so a covered stored book of that
        // ID is marked whole.
        if (book.annotations.isEmpty())
            continue;
        auto it = file.books.find(book.assetId);
        if (it == file.books.end())
            it = file.books.insert(
                book.assetId, BackupBook { book.assetId, book.title, book.author, book.genre, {}, {} });
        // Indexing creates the set, so several loaded books with one asset ID add to a single key
        // set.
        mergeLoadedBook(it.value(), book, coverage ? &loadedKeys[book.assetId] : nullptr);
    }
    if (!coverage)
        return;
    // Marking waits until every loaded book has merged, so a key from any of them protects its
    // annotation.
    for (BackupBook& stored : file.books) {
        const auto keys = loadedKeys.constFind(stored.assetId);
        markRemoved(stored, keys != loadedKeys.cend() ? &*keys : nullptr, *coverage);
    }
}

std::optional<BackupSummary> summariseBackupFile(const ChunkSource& source)
{
    BackupSummary summary;
    QSet<QString> seen;
    Decoder decoder;
    // Each book is dropped once its counts are added, so the whole file is never held.
    decoder.onBook = [&](const QString& name, BackupBook& book) {
        if (seen.contains(name))
            return false; // its entries may overlap: only a whole decode counts them right
        seen.insert(name);
        ++summary.books;
        summary.annotations += int(book.annotations.size());
        summary.removedAnnotations += removedCount(book);
        return true;
    };
    SourceStream stream(source);
    if (!parse(stream, decoder).isEmpty())
        return std::nullopt;
    // The root's lastUpdated is read whether it comes before or after the books.
    summary.lastUpdated = decoder.file.lastUpdated;
    return summary;
}

// On a decode, order or sink failure this returns nullopt, after the sink may already have
// received part of the document.
std::optional<BackupSummary> mergeBackupFile(const ChunkSource& source, const QList<Book>& books,
    const LiveLoadCoverage* coverage, const QDateTime& updated, const ChunkSink& sink)
{
    // The books of the load that have annotations (the only ones a merge adds), by asset ID in the
    // order they came.
    QHash<QString, QList<const Book*>> loaded;
    QStringList loadOrder;
    for (const Book& book : books) {
        if (book.annotations.isEmpty())
            continue;
        QList<const Book*>& same = loaded[book.assetId];
        // The ID joins loadOrder the first time it is seen.
        if (same.isEmpty())
            loadOrder.append(book.assetId);
        same.append(&book);
    }
    const auto mergeLoaded = [&](BackupBook& stored, const QString& assetId, QSet<QString>* keys) {
        for (const Book* book : loaded.value(assetId))
            mergeLoadedBook(stored, *book, keys);
    };

    // The written file takes `updated` as its date, replacing the stored one.
    BackupSummary summary { updated, 0, 0, 0 };
    auto stream = std::make_unique<PieceStream>(sink); // its buffer is too large for a stack
    Encoder encoder(*stream);
    std::optional<std::int64_t> version; // once the file's beginning is written
    QSet<QString> written;
    const auto write = [&](const QString& name, const BackupBook& book) {
        encoder.entry(name, book);
        ++summary.books;
        summary.annotations += int(book.annotations.size());
        summary.removedAnnotations += removedCount(book);
        return stream->ok();
    };

    Decoder decoder;
    decoder.onBook = [&](const QString& name, BackupBook& stored) {
        // A book written twice is one book, and a version after the books cannot go back in front.
        if (written.contains(name) || !decoder.versionSeen())
            return false;
        written.insert(name);
        // The beginning waits for the first book so it carries the version read.
        if (!version) {
            version = decoder.file.version;
            encoder.begin(*version, updated);
        }
        QSet<QString> keys;
        // Matched by entry name: loaded books with that asset ID merge into it.
        mergeLoaded(stored, name, coverage ? &keys : nullptr);
        if (coverage) {
            // Marked by the load's books with the asset ID the entry gives, as mergeBooks does.
            const bool loadedByName = stored.assetId == name;
            if (!loadedByName) {
                keys.clear();
                for (const Book* book : loaded.value(stored.assetId))
                    for (const Annotation& annotation : book->annotations)
                        keys.insert(annotationKey(annotation));
            }
            // When the load had no book of that asset ID, the whole book is marked.
            markRemoved(stored, loaded.contains(stored.assetId) ? &keys : nullptr, *coverage);
        }
        return write(name, stored);
    };
    SourceStream input(source);
    // A version appearing after the books must equal the one already written.
    if (!parse(input, decoder).isEmpty() || (version && *version != decoder.file.version))
        return std::nullopt;
    // A file without books still gets its beginning here.
    if (!version)
        encoder.begin(decoder.file.version, updated);
    for (const QString& assetId : std::as_const(loadOrder)) {
        if (written.contains(assetId))
            continue;
        // Metadata comes from the first loaded book with that ID.
        const Book& first = *loaded.value(assetId).first();
        BackupBook added { assetId, first.title, first.author, first.genre, {}, {} };
        QSet<QString> keys; // all of them: nothing of a book new to the backup is marked
        mergeLoaded(added, assetId, coverage ? &keys : nullptr);
        if (!write(assetId, added))
            return std::nullopt;
    }
    encoder.end();
    stream->Flush();
    if (!stream->ok())
        return std::nullopt;
    return summary;
}

// Adds only what this file lacks and never overwrites: an existing key keeps our record, and
// titles replace only placeholders. Returns whether anything changed.
bool absorbBackupFile(BackupFile& file, const BackupFile& other)
{
    bool changed = false;
    for (const BackupBook& theirs : other.books) {
        // Matched by the other book's assetId, not its entry name.
        auto it = file.books.find(theirs.assetId);
        if (it == file.books.end()) {
            file.books.insert(theirs.assetId, theirs);
            changed = true;
            continue;
        }
        BackupBook& ours = it.value();
        if (isPlaceholderTitle(ours.title) && !isPlaceholderTitle(theirs.title)) {
            ours.title = theirs.title;
            ours.author = theirs.author;
            ours.genre = theirs.genre;
            changed = true;
        }
        for (auto a = theirs.annotations.cbegin(); a != theirs.annotations.cend(); ++a) {
            if (!ours.annotations.contains(a.key())) {
                ours.annotations.insert(a.key(), a.value());
                changed = true;
            }
        }
    }
    // The later date wins; an absent one never replaces a present one.
    if (other.lastUpdated && (!file.lastUpdated || *file.lastUpdated < *other.lastUpdated)) {
        file.lastUpdated = other.lastUpdated;
        changed = true;
    }
    return changed;
}

// Books come out in map order; their removal marks travel along, and annotations are sorted by
// sortInReadingOrder.
QList<Book> booksFromBackup(const BackupFile& file)
{
    QList<Book> books;
    books.reserve(file.books.size());
    for (const BackupBook& stored : file.books) {
        Book book;
        book.assetId = stored.assetId;
        book.title = stored.title;
        book.author = stored.author;
        book.genre = stored.genre;
        book.removedSince = stored.removedSince;
        book.annotations.reserve(stored.annotations.size());
        for (const AnnotationRecord& annotation : stored.annotations)
            book.annotations.append(Annotation { annotation });
        sortInReadingOrder(book.annotations);
        books.append(std::move(book));
    }
    return books;
}

} // namespace pagelark
