#pragma once

#include "prefs/date_format.h"
#include "prefs/display_options.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

namespace pagelark {

class UserDefaults;

// The display preferences. Holds nothing itself: every read goes to the defaults store and every
// change there, made by any instance or any window, is announced by the matching signal.
class SettingsManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(
        double bookTitleFontSize READ bookTitleFontSize WRITE setBookTitleFontSize NOTIFY bookTitleFontSizeChanged)
    Q_PROPERTY(
        double bookAuthorFontSize READ bookAuthorFontSize WRITE setBookAuthorFontSize NOTIFY bookAuthorFontSizeChanged)
    Q_PROPERTY(double annotationTextFontSize READ annotationTextFontSize WRITE setAnnotationTextFontSize NOTIFY
            annotationTextFontSizeChanged)
    Q_PROPERTY(double annotationNoteFontSize READ annotationNoteFontSize WRITE setAnnotationNoteFontSize NOTIFY
            annotationNoteFontSizeChanged)
    Q_PROPERTY(
        double bookStatsFontSize READ bookStatsFontSize WRITE setBookStatsFontSize NOTIFY bookStatsFontSizeChanged)
    Q_PROPERTY(QString dateFormatRaw READ dateFormatRaw WRITE setDateFormatRaw NOTIFY dateFormatRawChanged)
    Q_PROPERTY(QString appearanceRaw READ appearanceRaw WRITE setAppearanceRaw NOTIFY appearanceRawChanged)
    Q_PROPERTY(bool hideMissingBookData READ hideMissingBookData WRITE setHideMissingBookData NOTIFY
            hideMissingBookDataChanged)
    Q_PROPERTY(bool useHighlightStyleColors READ useHighlightStyleColors WRITE setUseHighlightStyleColors NOTIFY
            useHighlightStyleColorsChanged)
    Q_PROPERTY(bool showStyleCodes READ showStyleCodes WRITE setShowStyleCodes NOTIFY showStyleCodesChanged)
    Q_PROPERTY(bool includeChapterTitlesInExports READ includeChapterTitlesInExports WRITE
            setIncludeChapterTitlesInExports NOTIFY includeChapterTitlesInExportsChanged)
    Q_PROPERTY(bool searchIgnoresAccents READ searchIgnoresAccents WRITE setSearchIgnoresAccents NOTIFY
            searchIgnoresAccentsChanged)
    Q_PROPERTY(bool followAppleBooksChanges READ followAppleBooksChanges WRITE setFollowAppleBooksChanges NOTIFY
            followAppleBooksChangesChanged)
    Q_PROPERTY(bool isoDatesInCsv READ isoDatesInCsv WRITE setIsoDatesInCsv NOTIFY isoDatesInCsvChanged)
    Q_PROPERTY(bool syncAfterEachLoad READ syncAfterEachLoad WRITE setSyncAfterEachLoad NOTIFY syncAfterEachLoadChanged)
    Q_PROPERTY(QString notesFolder READ notesFolder WRITE setNotesFolder NOTIFY notesFolderChanged)
    Q_PROPERTY(
        pagelark::display::DateFormatOption dateFormat READ dateFormat WRITE setDateFormat NOTIFY dateFormatChanged)
    Q_PROPERTY(pagelark::display::AppearanceOption appearance READ appearance NOTIFY appearanceChanged)
    Q_PROPERTY(QStringList dateFormatOptionNames READ dateFormatOptionNames CONSTANT)
    Q_PROPERTY(QStringList appearanceOptionNames READ appearanceOptionNames CONSTANT)
    Q_PROPERTY(
        QString unreadablePreferencesNotice READ unreadablePreferencesNotice NOTIFY unreadablePreferencesNoticeChanged)

public:
    static constexpr double defaultBookTitleFontSize = 17.0;
    static constexpr double defaultBookAuthorFontSize = 15.0;
    static constexpr double defaultAnnotationTextFontSize = 13.0;
    static constexpr double defaultAnnotationNoteFontSize = 13.0;
    static constexpr double defaultBookStatsFontSize = 11.0;

    explicit SettingsManager(UserDefaults& defaults, QObject* parent = nullptr);

    double bookTitleFontSize() const;
    void setBookTitleFontSize(double size);
    double bookAuthorFontSize() const;
    void setBookAuthorFontSize(double size);
    double annotationTextFontSize() const;
    void setAnnotationTextFontSize(double size);
    double annotationNoteFontSize() const;
    void setAnnotationNoteFontSize(double size);
    double bookStatsFontSize() const;
    void setBookStatsFontSize(double size);
    QString dateFormatRaw() const;
    void setDateFormatRaw(const QString& raw);
    QString appearanceRaw() const;
    void setAppearanceRaw(const QString& raw);
    bool hideMissingBookData() const;
    void setHideMissingBookData(bool hide);
    bool useHighlightStyleColors() const;
    void setUseHighlightStyleColors(bool use);
    bool showStyleCodes() const;
    void setShowStyleCodes(bool show);
    bool includeChapterTitlesInExports() const;
    void setIncludeChapterTitlesInExports(bool include);
    bool searchIgnoresAccents() const;
    void setSearchIgnoresAccents(bool ignore);
    bool followAppleBooksChanges() const;
    void setFollowAppleBooksChanges(bool follow);
    bool isoDatesInCsv() const;
    void setIsoDatesInCsv(bool iso);
    // Sync into the notes folder whenever a load of the library succeeds.
    bool syncAfterEachLoad() const;
    void setSyncAfterEachLoad(bool sync);
    // The folder of the last Sync to Folder (a local path); empty before the first.
    QString notesFolder() const;
    void setNotesFolder(const QString& folder);

    DateFormatOption dateFormat() const;
    void setDateFormat(DateFormatOption option);
    AppearanceOption appearance() const;

    static QStringList dateFormatOptionNames();
    static QStringList appearanceOptionNames();

    // A date in the chosen format (relative to `now` for the relative form).
    Q_INVOKABLE QString formatDate(const QDateTime& date, const QDateTime& now = QDateTime::currentDateTime()) const;
    // A date in a format named by its raw value: the settings window's preview of each choice.
    Q_INVOKABLE QString formatDateAs(
        const QDateTime& date, const QString& optionRaw, const QDateTime& now = QDateTime::currentDateTime()) const;

    // What the user is told when the preferences file could not be read: that the defaults are in
    // use and where the old file was kept. Empty when it could.
    QString unreadablePreferencesNotice() const;

    // Every display setting but `showStyleCodes` back to its default; the export and sync
    // choices are not display settings and stay.
    Q_INVOKABLE void resetToDefaults();

    // The preference domains of earlier builds, the one that wins first.
    static QStringList legacyPreferenceDomains();
    // Copies every key of the legacy domains that `defaults` lacks, once per account.
    static void migrateLegacyPreferences(UserDefaults& defaults);

signals:
    void bookTitleFontSizeChanged();
    void bookAuthorFontSizeChanged();
    void annotationTextFontSizeChanged();
    void annotationNoteFontSizeChanged();
    void bookStatsFontSizeChanged();
    void dateFormatRawChanged();
    void appearanceRawChanged();
    void hideMissingBookDataChanged();
    void useHighlightStyleColorsChanged();
    void showStyleCodesChanged();
    void includeChapterTitlesInExportsChanged();
    void searchIgnoresAccentsChanged();
    void followAppleBooksChangesChanged();
    void isoDatesInCsvChanged();
    void syncAfterEachLoadChanged();
    void notesFolderChanged();
    void dateFormatChanged();
    void appearanceChanged();
    void unreadablePreferencesNoticeChanged();

private:
    double readDouble(const QString& key, double fallback) const;
    bool readBool(const QString& key, bool fallback) const;
    QString readString(const QString& key, const QString& fallback) const;
    void write(const QString& key, const QVariant& value);
    void announce(const QString& key);

    UserDefaults& m_defaults;
};

} // namespace pagelark
