/*
 * Gives each live load a compact fingerprint, hashes backup bytes, and reads and writes the JSON
 * sidecar index that pairs the two. digestOfLoad lays every field a merge reads into FieldBytes
 * and takes a 128-bit XXH3 per book, plus one "scope" digest of the coverage. ContentHasher and
 * contentHash use 64-bit XXH3 with the same seed, so hashing a file while it is written or read
 * gives the same value as contentHashOfFile. writeBackupIndex stores 64-bit numbers as text, and
 * readBackupIndex rejects the whole index when any required field cannot be parsed.
 */
#include "backup/backup_index.h"

#include "platform/file_save.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstring>

namespace pagelark {

namespace {

// Bumped whenever the digest or the file's form changes: an older index is then simply doubtful.
constexpr int indexFormat = 1;

// Lays fields end to end, each with its length or presence, so no two different books give the
// same bytes.
class FieldBytes {
public:
    // Called before each book so that a book's digest covers only its own fields, never those of
    // the book before it.
    void clear() { m_bytes.resize(0); }
    void add(const QString& text)
    {
        // The length in UTF-16 units comes first, so "ab" then "c" (lengths 2, 1) lays different
        // bytes than "a" then "bc" (lengths 1, 2).
        add(std::int64_t(text.size()));
        // Raw UTF-16 units, two bytes each: "abc" adds 6 bytes after its 8-byte length.
        m_bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * qsizetype(sizeof(char16_t)));
    }
    void add(const std::optional<QString>& text)
    {
        // A presence byte keeps nullopt (a single 0) apart from an empty string (a 1, then a
        // length of 0).
        m_bytes.append(char(text.has_value()));
        if (text)
            add(*text);
    }
    void add(std::int64_t number) { append(number); }
    void add(std::optional<std::int64_t> number)
    {
        m_bytes.append(char(number.has_value()));
        if (number)
            append(*number);
    }
    // The double's raw bit pattern is used, so 0.0 and -0.0 give different bytes.
    void add(std::optional<double> number)
    {
        m_bytes.append(char(number.has_value()));
        if (number)
            append(*number);
    }
    LoadDigest::Digest digest() const
    {
        // XXH3_128bits uses the default seed, so the same bytes always give the same digest,
        // stored low half first.
        const XXH128_hash_t hash = XXH3_128bits(m_bytes.constData(), size_t(m_bytes.size()));
        return { hash.low64, hash.high64 };
    }

private:
    template <typename T> void append(T value)
    {
        // The value's bytes are copied in host byte order, with no conversion.
        char raw[sizeof value];
        std::memcpy(raw, &value, sizeof value);
        m_bytes.append(raw, qsizetype(sizeof value));
    }
    QByteArray m_bytes;
};

QString hex(std::uint64_t value)
{
    // Always 16 zero-padded hex digits, e.g. 255 gives "00000000000000ff", so two of them make
    // exactly the 32 characters digestFromHex splits.
    return QStringLiteral("%1").arg(value, 16, 16, QLatin1Char('0'));
}

std::optional<std::uint64_t> fromHex(const QJsonValue& value)
{
    bool ok = false;
    // A value that is not a string becomes an empty string, which fails to parse and gives
    // nullopt.
    const std::uint64_t number = value.toString().toULongLong(&ok, 16);
    return ok ? std::optional(number) : std::nullopt;
}

// 64-bit numbers as decimal text: a JSON number is a double and would round them.
std::optional<qint64> fromDecimal(const QJsonValue& value)
{
    bool ok = false;
    const qint64 number = value.toString().toLongLong(&ok);
    return ok ? std::optional(number) : std::nullopt;
}

std::optional<LoadDigest::Digest> digestFromHex(const QJsonValue& value)
{
    const QString text = value.toString();
    bool low = false;
    bool high = false;
    // The first 16 characters are the low half and the rest the high half; both are parsed before
    // the length is checked.
    const LoadDigest::Digest digest { text.left(16).toULongLong(&low, 16), text.mid(16).toULongLong(&high, 16) };
    // Any length but 32 fails, e.g. 31 characters, even when both halves parse.
    if (text.size() != 32 || !low || !high)
        return std::nullopt;
    return digest;
}

std::optional<quint64> fromUnsigned(const QJsonValue& value)
{
    bool ok = false;
    // Used for device and inode, which are written as unsigned decimals.
    const quint64 number = value.toString().toULongLong(&ok);
    return ok ? std::optional(number) : std::nullopt;
}

} // namespace

LoadDigest digestOfLoad(const QList<Book>& books, const LiveLoadCoverage* coverage)
{
    LoadDigest load;
    FieldBytes bytes;
    // 0 means no coverage, 1 a complete load without orphans, 2 one with orphans; the coverage
    // date is left out, since it only dates new marks.
    bytes.add(std::int64_t(coverage ? 1 + int(coverage->includesOrphans) : 0));
    if (coverage) {
        QStringList library(coverage->libraryAssetIds.cbegin(), coverage->libraryAssetIds.cend());
        // A QSet's order is unspecified, so the IDs are sorted: equal sets then give an equal
        // scope.
        library.sort();
        for (const QString& assetId : std::as_const(library))
            bytes.add(assetId);
    }
    load.scope = bytes.digest();
    load.books.reserve(books.size());
    for (const Book& book : books) {
        bytes.clear();
        bytes.add(book.assetId);
        bytes.add(book.title);
        bytes.add(book.author);
        bytes.add(book.genre);
        // The annotation count goes before the annotations, so a book's fields cannot run into its
        // annotations' fields.
        bytes.add(std::int64_t(book.annotations.size()));
        for (const Annotation& a : book.annotations) {
            bytes.add(a.assetId);
            bytes.add(a.selectedText);
            bytes.add(a.note);
            bytes.add(a.type);
            bytes.add(a.location);
            bytes.add(a.creationDate);
            bytes.add(a.annotationUuid);
            bytes.add(a.colorIndex);
            bytes.add(a.locationText);
            bytes.add(a.chapter);
        }
        // The same asset ID twice in one load: both count.
        LoadDigest::Digest& digest = load.books[book.assetId];
        // The digest starts as {0, 0} when default-inserted. A single book therefore gets exactly
        // its own digest. Two entries with the same asset ID combine by XOR on the low half and
        // addition on the high half, so their order in the load does not matter.
        const LoadDigest::Digest own = bytes.digest();
        digest = { digest[0] ^ own[0], digest[1] + own[1] };
    }
    return load;
}

// Keeps the XXH3 type out of the header. It is heap-allocated and owned by m_state, which is why
// copying is deleted.
struct ContentHasher::State {
    XXH3_state_t xxh;
};

ContentHasher::ContentHasher()
    : m_state(new State)
{
    // Default seed, the same one contentHash uses, so bytes fed in pieces hash like the same bytes
    // fed at once.
    XXH3_64bits_reset(&m_state->xxh);
}

ContentHasher::~ContentHasher()
{
    delete m_state;
}

void ContentHasher::add(QByteArrayView bytes)
{
    XXH3_64bits_update(&m_state->xxh, bytes.data(), size_t(bytes.size()));
}

std::uint64_t ContentHasher::result() const
{
    // Reading the digest leaves the state as it is; further add calls may follow.
    return XXH3_64bits_digest(&m_state->xxh);
}

std::uint64_t contentHash(QByteArrayView bytes)
{
    return XXH3_64bits(bytes.data(), size_t(bytes.size()));
}

std::optional<std::uint64_t> contentHashOfFile(const QString& path)
{
    QFile file(path);
    // Missing paths and folders fail before any open. Unbuffered is used because the file is read
    // in 1 MiB pieces anyway.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    ContentHasher hasher;
    // One 1 MiB buffer is reused for every read.
    QByteArray piece(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(piece.data(), piece.size());
        // A read error gives no hash at all rather than a hash of the bytes read so far.
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        hasher.add(QByteArrayView(piece.constData(), n));
    }
    return hasher.result();
}

bool BackupIndex::describes(const SharedFile::Stamp& stamp, std::uint64_t hash) const
{
    // A stamp of a file that does not exist never matches, even when the index holds the same
    // stamp.
    return stamp.exists && stamp == backup && hash == backupHash;
}

bool BackupIndex::describes(const QString& backupPath) const
{
    // The stamp first: when it differs, the file need not be read at all.
    const SharedFile::Stamp stamp = SharedFile::stampOf(backupPath);
    if (!stamp.exists || stamp != backup)
        return false;
    const std::optional<std::uint64_t> hash = contentHashOfFile(backupPath);
    // Both the stamp and the full-content hash must match, so a change with an unchanged stamp is
    // still caught.
    return hash && describes(stamp, *hash);
}

QString backupIndexPath(const QString& backupPath)
{
    const QFileInfo info(backupPath);
    // Only the last suffix is replaced: "/dir/PagelarkBackup.json" gives
    // "/dir/PagelarkBackup.index", and "a.b.json" gives "a.b.index".
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".index");
}

QString writeBackupIndex(const QString& path, const BackupIndex& index)
{
    // Stamp numbers are written as decimal strings: nanosecond times exceed 2^53, which a JSON
    // double cannot hold exactly.
    QJsonObject backup {
        { QStringLiteral("device"), QString::number(index.backup.device) },
        { QStringLiteral("inode"), QString::number(index.backup.inode) },
        { QStringLiteral("size"), QString::number(index.backup.size) },
        { QStringLiteral("modifiedNs"), QString::number(index.backup.modifiedNs) },
        { QStringLiteral("changedNs"), QString::number(index.backup.changedNs) },
        { QStringLiteral("hash"), hex(index.backupHash) },
    };
    QJsonObject root {
        { QStringLiteral("format"), indexFormat },
        { QStringLiteral("backup"), backup },
        { QStringLiteral("lastBackup"), index.lastBackup.toUTC().toString(Qt::ISODateWithMs) },
        { QStringLiteral("bookCount"), index.bookCount },
        { QStringLiteral("annotationCount"), index.annotationCount },
        { QStringLiteral("removedAnnotationCount"), index.removedAnnotationCount },
    };
    // Absent when the save did not come from a load; the scope and the book digests are always
    // written together.
    if (index.lastLoad) {
        QJsonObject books;
        for (auto it = index.lastLoad->books.cbegin(); it != index.lastLoad->books.cend(); ++it)
            books.insert(it.key(), hex(it.value()[0]) + hex(it.value()[1]));
        root.insert(QStringLiteral("lastLoad"), books);
        root.insert(QStringLiteral("lastLoadScope"), hex(index.lastLoad->scope[0]) + hex(index.lastLoad->scope[1]));
    }
    return saveFile(path, QJsonDocument(root).toJson(QJsonDocument::Compact), SaveTarget::ownFile);
}

std::optional<BackupIndex> readBackupIndex(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    const QJsonObject root = document.object();
    // A missing file, malformed JSON or a missing "format" key all give 0 here, which is not
    // indexFormat, so the index is rejected.
    if (root.value(QStringLiteral("format")).toInt() != indexFormat)
        return std::nullopt;
    const QJsonObject backup = root.value(QStringLiteral("backup")).toObject();
    const auto device = fromUnsigned(backup.value(QStringLiteral("device")));
    const auto inode = fromUnsigned(backup.value(QStringLiteral("inode")));
    const auto size = fromDecimal(backup.value(QStringLiteral("size")));
    const auto modified = fromDecimal(backup.value(QStringLiteral("modifiedNs")));
    const auto changed = fromDecimal(backup.value(QStringLiteral("changedNs")));
    const auto hash = fromHex(backup.value(QStringLiteral("hash")));
    const QDateTime lastBackup
        = QDateTime::fromString(root.value(QStringLiteral("lastBackup")).toString(), Qt::ISODateWithMs);
    const QJsonValue bookCount = root.value(QStringLiteral("bookCount"));
    const QJsonValue annotationCount = root.value(QStringLiteral("annotationCount"));
    const QJsonValue removedAnnotationCount = root.value(QStringLiteral("removedAnnotationCount"));
    // The counts must be JSON numbers. lastBackup is not required: if it cannot be parsed, it is
    // left as an invalid date.
    if (!device || !inode || !size || !modified || !changed || !hash || !bookCount.isDouble()
        || !annotationCount.isDouble() || !removedAnnotationCount.isDouble())
        return std::nullopt;

    BackupIndex index;
    // A stamp read back is always taken as that of an existing file.
    index.backup = { true, *device, *inode, *size, *modified, *changed };
    index.backupHash = *hash;
    index.lastBackup = lastBackup.isValid() ? lastBackup.toUTC() : QDateTime();
    index.bookCount = bookCount.toInt();
    index.annotationCount = annotationCount.toInt();
    index.removedAnnotationCount = removedAnnotationCount.toInt();
    // lastLoad is optional. Once present, though, a bad scope or any single bad book digest
    // rejects the whole index, which leads to a full merge.
    if (root.contains(QStringLiteral("lastLoad"))) {
        const QJsonObject books = root.value(QStringLiteral("lastLoad")).toObject();
        const auto scope = digestFromHex(root.value(QStringLiteral("lastLoadScope")));
        if (!scope)
            return std::nullopt;
        LoadDigest load;
        load.scope = *scope;
        load.books.reserve(books.size());
        for (auto it = books.constBegin(); it != books.constEnd(); ++it) {
            const auto digest = digestFromHex(it.value());
            if (!digest)
                return std::nullopt;
            load.books.insert(it.key(), *digest);
        }
        index.lastLoad = std::move(load);
    }
    return index;
}

} // namespace pagelark
