/*
 * Exposes each setting as a typed property over one UserDefaults key. Getters read the stored
 * value with a fallback default, so a missing key or a value of another JSON type reads as the
 * default. Setters go through write, which skips unchanged values, and emit nothing themselves.
 * Every property signal comes from announce, which maps the valueChanged key to its signals, so
 * writes from other instances update the interface too. migrateLegacyPreferences copies older
 * domains' values once, filling only keys not yet set.
 */
#include "prefs/settings_manager.h"

#include "platform/app_paths.h"
#include "platform/user_defaults.h"

#include <QCoreApplication>
#include <QDir>

namespace pagelark {

namespace {

namespace Key {
// These strings are the keys in the preferences file; renaming one makes the stored value
// unreachable, and the getter falls back to its default.
const QString bookTitleFontSize = QStringLiteral("bookTitleFontSize");
const QString bookAuthorFontSize = QStringLiteral("bookAuthorFontSize");
const QString annotationTextFontSize = QStringLiteral("annotationTextFontSize");
const QString annotationNoteFontSize = QStringLiteral("annotationNoteFontSize");
const QString bookStatsFontSize = QStringLiteral("bookStatsFontSize");
const QString dateFormat = QStringLiteral("dateFormat");
const QString appearance = QStringLiteral("appearance");
const QString hideMissingBookData = QStringLiteral("hideMissingBookData");
const QString useHighlightStyleColors = QStringLiteral("useHighlightStyleColors");
const QString showStyleCodes = QStringLiteral("showStyleCodes");
const QString includeChapterTitlesInExports = QStringLiteral("includeChapterTitlesInExports");
const QString followAppleBooksChanges = QStringLiteral("followAppleBooksChanges");
const QString searchIgnoresAccents = QStringLiteral("searchIgnoresAccents");
const QString isoDatesInCsv = QStringLiteral("isoDatesInCsv");
const QString syncAfterEachLoad = QStringLiteral("syncAfterEachLoad");
const QString notesFolder = QStringLiteral("notesFolder");
// Marks that migration has run; announce ignores it.
const QString migratedLegacyPreferences = QStringLiteral("migratedLegacyPreferences");
} // namespace Key

// Each default serves both as the getter's fallback and as the value resetToDefaults writes.
constexpr bool defaultHideMissingBookData = false;
constexpr bool defaultUseHighlightStyleColors = true;
constexpr bool defaultShowStyleCodes = false;
constexpr bool defaultIncludeChapterTitlesInExports = false;
constexpr bool defaultFollowAppleBooksChanges = true;
constexpr bool defaultSearchIgnoresAccents = false;

// This fallback, "Abbreviated", matches what an unknown stored value reads as, so an unset setting
// and a garbled one look alike.
QString defaultDateFormatRaw()
{
    return rawValue(DateFormatOption::abbreviated);
}

QString defaultAppearanceRaw()
{
    return rawValue(AppearanceOption::system);
}

} // namespace

SettingsManager::SettingsManager(UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    // Every valueChanged reaches announce, including keys this class does not expose.
    connect(&m_defaults, &UserDefaults::valueChanged, this, &SettingsManager::announce);
    // The notice text is rebuilt on each read, so only the signal is forwarded.
    connect(
        &m_defaults, &UserDefaults::unreadableFileChanged, this, &SettingsManager::unreadablePreferencesNoticeChanged);
}

QString SettingsManager::unreadablePreferencesNotice() const
{
    // An empty problem means the file was readable when the defaults were created, and no notice
    // is shown.
    if (m_defaults.unreadableProblem().isEmpty())
        return {};
    const QString keptAs = m_defaults.unreadableFileKeptAs();
    // Until the next save the file is still in place, so the notice promises to keep it aside;
    // after the move it names the new path in native separators.
    const QString kept = keptAs.isEmpty()
        ? QCoreApplication::translate("SettingsManager", "It is kept aside when a setting is next saved.")
        : QCoreApplication::translate("SettingsManager", "It was kept as %1.").arg(QDir::toNativeSeparators(keptAs));
    return QCoreApplication::translate(
        "SettingsManager", "Your preferences could not be read, so Pagelark started from its default settings. %1")
        .arg(kept);
}

double SettingsManager::readDouble(const QString& key, double fallback) const
{
    // A value of another JSON type, such as the string "14" for a size, reads as absent and gives
    // the fallback.
    return m_defaults.doubleValue(key).value_or(fallback);
}

bool SettingsManager::readBool(const QString& key, bool fallback) const
{
    return m_defaults.boolValue(key).value_or(fallback);
}

QString SettingsManager::readString(const QString& key, const QString& fallback) const
{
    return m_defaults.stringValue(key).value_or(fallback);
}

void SettingsManager::write(const QString& key, const QVariant& value)
{
    // An unchanged value is not written again, so it announces nothing.
    const QVariant stored = m_defaults.value(key);
    // Both type and value must match: an absent key is always written, and a value stored under
    // another type is replaced by the new one.
    if (stored.isValid() && stored.typeId() == value.typeId() && stored == value)
        return;
    m_defaults.setValue(key, value);
}

void SettingsManager::announce(const QString& key)
{
    // Keys not listed here, such as the migration flag, emit nothing.
    if (key == Key::bookTitleFontSize) {
        emit bookTitleFontSizeChanged();
    } else if (key == Key::bookAuthorFontSize) {
        emit bookAuthorFontSizeChanged();
    } else if (key == Key::annotationTextFontSize) {
        emit annotationTextFontSizeChanged();
    } else if (key == Key::annotationNoteFontSize) {
        emit annotationNoteFontSizeChanged();
    } else if (key == Key::bookStatsFontSize) {
        emit bookStatsFontSizeChanged();
    } else if (key == Key::dateFormat) {
        // One key backs both the raw string and the enum property, so both are announced.
        emit dateFormatRawChanged();
        emit dateFormatChanged();
    } else if (key == Key::appearance) {
        emit appearanceRawChanged();
        emit appearanceChanged();
    } else if (key == Key::hideMissingBookData) {
        emit hideMissingBookDataChanged();
    } else if (key == Key::useHighlightStyleColors) {
        emit useHighlightStyleColorsChanged();
    } else if (key == Key::showStyleCodes) {
        emit showStyleCodesChanged();
    } else if (key == Key::includeChapterTitlesInExports) {
        emit includeChapterTitlesInExportsChanged();
    } else if (key == Key::followAppleBooksChanges) {
        emit followAppleBooksChangesChanged();
    } else if (key == Key::searchIgnoresAccents) {
        emit searchIgnoresAccentsChanged();
    } else if (key == Key::isoDatesInCsv) {
        emit isoDatesInCsvChanged();
    } else if (key == Key::syncAfterEachLoad) {
        emit syncAfterEachLoadChanged();
    } else if (key == Key::notesFolder) {
        emit notesFolderChanged();
    }
}

double SettingsManager::bookTitleFontSize() const
{
    // The fallback applies until the key holds a JSON number; reading it never writes it to the
    // file.
    return readDouble(Key::bookTitleFontSize, defaultBookTitleFontSize);
}

void SettingsManager::setBookTitleFontSize(double size)
{
    write(Key::bookTitleFontSize, size);
}

double SettingsManager::bookAuthorFontSize() const
{
    return readDouble(Key::bookAuthorFontSize, defaultBookAuthorFontSize);
}

void SettingsManager::setBookAuthorFontSize(double size)
{
    write(Key::bookAuthorFontSize, size);
}

double SettingsManager::annotationTextFontSize() const
{
    return readDouble(Key::annotationTextFontSize, defaultAnnotationTextFontSize);
}

void SettingsManager::setAnnotationTextFontSize(double size)
{
    write(Key::annotationTextFontSize, size);
}

double SettingsManager::annotationNoteFontSize() const
{
    return readDouble(Key::annotationNoteFontSize, defaultAnnotationNoteFontSize);
}

void SettingsManager::setAnnotationNoteFontSize(double size)
{
    write(Key::annotationNoteFontSize, size);
}

double SettingsManager::bookStatsFontSize() const
{
    return readDouble(Key::bookStatsFontSize, defaultBookStatsFontSize);
}

void SettingsManager::setBookStatsFontSize(double size)
{
    write(Key::bookStatsFontSize, size);
}

QString SettingsManager::dateFormatRaw() const
{
    // The raw string is returned as stored, even if it names no option; dateFormat does the
    // mapping.
    return readString(Key::dateFormat, defaultDateFormatRaw());
}

void SettingsManager::setDateFormatRaw(const QString& raw)
{
    write(Key::dateFormat, raw);
}

QString SettingsManager::appearanceRaw() const
{
    return readString(Key::appearance, defaultAppearanceRaw());
}

void SettingsManager::setAppearanceRaw(const QString& raw)
{
    write(Key::appearance, raw);
}

bool SettingsManager::hideMissingBookData() const
{
    return readBool(Key::hideMissingBookData, defaultHideMissingBookData);
}

void SettingsManager::setHideMissingBookData(bool hide)
{
    write(Key::hideMissingBookData, hide);
}

bool SettingsManager::includeChapterTitlesInExports() const
{
    return readBool(Key::includeChapterTitlesInExports, defaultIncludeChapterTitlesInExports);
}

void SettingsManager::setIncludeChapterTitlesInExports(bool include)
{
    write(Key::includeChapterTitlesInExports, include);
}

bool SettingsManager::searchIgnoresAccents() const
{
    return readBool(Key::searchIgnoresAccents, defaultSearchIgnoresAccents);
}

void SettingsManager::setSearchIgnoresAccents(bool ignore)
{
    write(Key::searchIgnoresAccents, ignore);
}

bool SettingsManager::followAppleBooksChanges() const
{
    return readBool(Key::followAppleBooksChanges, defaultFollowAppleBooksChanges);
}

void SettingsManager::setFollowAppleBooksChanges(bool follow)
{
    write(Key::followAppleBooksChanges, follow);
}

bool SettingsManager::useHighlightStyleColors() const
{
    return readBool(Key::useHighlightStyleColors, defaultUseHighlightStyleColors);
}

void SettingsManager::setUseHighlightStyleColors(bool use)
{
    write(Key::useHighlightStyleColors, use);
}

bool SettingsManager::showStyleCodes() const
{
    return readBool(Key::showStyleCodes, defaultShowStyleCodes);
}

void SettingsManager::setShowStyleCodes(bool show)
{
    write(Key::showStyleCodes, show);
}

bool SettingsManager::isoDatesInCsv() const
{
    // isoDatesInCsv, syncAfterEachLoad and notesFolder keep their fallbacks inline and are not
    // written by resetToDefaults.
    return readBool(Key::isoDatesInCsv, false);
}

void SettingsManager::setIsoDatesInCsv(bool iso)
{
    write(Key::isoDatesInCsv, iso);
}

bool SettingsManager::syncAfterEachLoad() const
{
    return readBool(Key::syncAfterEachLoad, false);
}

void SettingsManager::setSyncAfterEachLoad(bool sync)
{
    write(Key::syncAfterEachLoad, sync);
}

QString SettingsManager::notesFolder() const
{
    // An unset folder reads as an empty string.
    return readString(Key::notesFolder, QString());
}

void SettingsManager::setNotesFolder(const QString& folder)
{
    write(Key::notesFolder, folder);
}

DateFormatOption SettingsManager::dateFormat() const
{
    // An unknown stored string reads as abbreviated, though dateFormatRaw still returns it
    // unchanged.
    return dateFormatOptionFromRawValue(dateFormatRaw());
}

void SettingsManager::setDateFormat(DateFormatOption option)
{
    // Stored as the English raw value, which announce turns into both date format signals.
    setDateFormatRaw(rawValue(option));
}

AppearanceOption SettingsManager::appearance() const
{
    return appearanceOptionFromRawValue(appearanceRaw());
}

QStringList SettingsManager::dateFormatOptionNames()
{
    // Names follow the order of allDateFormatOptions and are the same English strings the setting
    // stores, so a chosen name can go straight to setDateFormatRaw.
    QStringList names;
    for (DateFormatOption option : allDateFormatOptions())
        names << rawValue(option);
    return names;
}

QStringList SettingsManager::appearanceOptionNames()
{
    QStringList names;
    for (AppearanceOption option : allAppearanceOptions())
        names << rawValue(option);
    return names;
}

QString SettingsManager::formatDate(const QDateTime& date, const QDateTime& now) const
{
    // Reads the current setting on every call, so a change of format applies to the next date
    // formatted.
    return pagelark::formatDate(date, dateFormat(), now);
}

QString SettingsManager::formatDateAs(const QDateTime& date, const QString& optionRaw, const QDateTime& now) const
{
    // Formats with an option named by its raw value without changing the setting; an unknown name
    // formats as abbreviated.
    return pagelark::formatDate(date, dateFormatOptionFromRawValue(optionRaw), now);
}

void SettingsManager::resetToDefaults()
{
    // Each write skips a key that already holds its default, so only settings that change are
    // announced; a key that was absent gets its default written explicitly.
    write(Key::bookTitleFontSize, defaultBookTitleFontSize);
    write(Key::bookAuthorFontSize, defaultBookAuthorFontSize);
    write(Key::annotationTextFontSize, defaultAnnotationTextFontSize);
    write(Key::annotationNoteFontSize, defaultAnnotationNoteFontSize);
    write(Key::bookStatsFontSize, defaultBookStatsFontSize);
    write(Key::dateFormat, defaultDateFormatRaw());
    write(Key::appearance, defaultAppearanceRaw());
    write(Key::hideMissingBookData, defaultHideMissingBookData);
    write(Key::useHighlightStyleColors, defaultUseHighlightStyleColors);
    write(Key::includeChapterTitlesInExports, defaultIncludeChapterTitlesInExports);
    write(Key::followAppleBooksChanges, defaultFollowAppleBooksChanges);
    write(Key::searchIgnoresAccents, defaultSearchIgnoresAccents);
}

QStringList SettingsManager::legacyPreferenceDomains()
{
    // Order matters: the first domain's values win, because later domains only fill keys still
    // missing.
    return { QStringLiteral("com.pagelark.Highlights"), QStringLiteral("com.pagelark.BooksHighlights") };
}

void SettingsManager::migrateLegacyPreferences(UserDefaults& defaults)
{
    // A stored flag stops the migration; a flag of another JSON type reads as not migrated.
    if (defaults.boolValue(Key::migratedLegacyPreferences).value_or(false))
        return;
    for (const QString& domain : legacyPreferenceDomains()) {
        const std::optional<QVariantMap> legacy
            = UserDefaults::persistentDomain(AppPaths::preferencesDomainFile(domain));
        // A domain with no readable file is skipped without stopping the others.
        if (!legacy)
            continue;
        for (auto it = legacy->begin(); it != legacy->end(); ++it) {
            // A key already set in the current domain is never overwritten; legacy values are
            // copied as read.
            if (!defaults.contains(it.key()))
                defaults.setValue(it.key(), it.value());
        }
    }
    // Set even when no legacy file was found, so a legacy file that appears later is never
    // imported.
    defaults.setValue(Key::migratedLegacyPreferences, true);
}

} // namespace pagelark
