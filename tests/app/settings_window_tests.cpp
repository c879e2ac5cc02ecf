/*
 * Tests the appearance tab of the settings window. A fixture builds UserDefaults, a
 * SettingsManager over them, and the SettingsWindow view with that manager as its settings
 * property. Tests then drive sliders, pickers and switches, reading both the manager's values and
 * the texts shown on screen. The locale is pinned so formatted numbers and dates compare the same
 * everywhere.
 */
#include "gui_harness.h"
#include "sheet_harness.h"
#include "support/pinned_locale.h"
#include "support/temp_profile.h"

#include "platform/app_paths.h"
#include "platform/user_defaults.h"
#include "prefs/settings_manager.h"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace pagelark::test {
namespace {

class AppearanceTab : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Created in SetUp rather than as plain members, so the pinned locale and temporary
        // profile already exist when the defaults file path is looked up.
        defaults = std::make_unique<UserDefaults>(AppPaths::userDefaultsFile());
        settings = std::make_unique<SettingsManager>(*defaults);
        exposeServices(engine, { &theme });
        window = createView(engine, QStringLiteral("SettingsWindow.qml"),
            { { QStringLiteral("settings"), QVariant::fromValue<QObject*>(settings.get()) } });
        ASSERT_NE(window, nullptr);
    }
    // Only the view is deleted by hand; createView gave it C++ ownership, so the engine will not
    // free it.
    void TearDown() override { delete window; }

    QQuickItem* item(const char* name) { return findItem(window, QString::fromLatin1(name), true); }
    // A missing item reads as empty text, so the test fails on the value instead of dereferencing
    // null.
    QString text(const char* name) { return item(name) ? item(name)->property("text").toString() : QString(); }

    // Opens a picker and clicks the entry with `entry` as its text.
    void choose(const char* picker, const QString& entry) { test::choose(item(picker), entry); }

    PinnedLocale locale;
    TempProfile profile;
    Theme theme { false };
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<SettingsManager> settings;
    QQmlApplicationEngine engine;
    QObject* window = nullptr;
};

// Checks the defaults of 17 and 11, that 13.7 shows as 13 (truncated, not rounded), and that drags
// beyond either end stop at the slider's range.
TEST_F(AppearanceTab, slidersShowTheStoredValueTruncatedAndStopAtTheirRange)
{
    EXPECT_EQ(text("titleFontSizeValue"), "17");
    EXPECT_EQ(text("statsFontSizeValue"), "11");
    settings->setBookStatsFontSize(13.7);
    EXPECT_EQ(text("statsFontSizeValue"), "13");

    QQuickItem* stats = item("statsFontSizeSlider");
    ASSERT_NE(stats, nullptr);
    // Dragging far past either end stops at 8 and 16.
    drag(stats, QPointF(stats->width() / 2, stats->height() / 2), -400);
    EXPECT_DOUBLE_EQ(settings->bookStatsFontSize(), 8.0);
    EXPECT_EQ(text("statsFontSizeValue"), "8");
    // Starting 4 pixels from the left and dragging 600 to the right overshoots the far end; drag
    // itself keeps the pointer inside the window.
    drag(stats, QPointF(4, stats->height() / 2), 600);
    EXPECT_DOUBLE_EQ(settings->bookStatsFontSize(), 16.0);

    // The other four sliders: their ends, in whole steps.
    const QList<std::pair<const char*, std::pair<double, double>>> ranges = {
        { "titleFontSizeSlider", { 12, 24 } },
        { "authorFontSizeSlider", { 10, 20 } },
        { "highlightFontSizeSlider", { 10, 20 } },
        { "noteFontSizeSlider", { 10, 20 } },
    };
    for (const auto& [name, range] : ranges) {
        QQuickItem* slider = item(name);
        ASSERT_NE(slider, nullptr) << name;
        EXPECT_EQ(slider->property("from").toDouble(), range.first) << name;
        EXPECT_EQ(slider->property("to").toDouble(), range.second) << name;
        EXPECT_EQ(slider->property("stepSize").toDouble(), 1.0) << name;
    }
    QQuickItem* title = item("titleFontSizeSlider");
    // Starting 3 pixels from the right end and dragging 700 to the left reaches the minimum of 12.
    drag(title, QPointF(title->width() - 3, title->height() / 2), -700);
    EXPECT_DOUBLE_EQ(settings->bookTitleFontSize(), 12.0);
    QQuickItem* note = item("noteFontSizeSlider");
    drag(note, QPointF(3, note->height() / 2), 700);
    EXPECT_DOUBLE_EQ(settings->annotationNoteFontSize(), 20.0);
}

TEST_F(AppearanceTab, pickersWriteTheirRawValuesAndThePreviewFollowsTheDateFormat)
{
    choose("colorSchemePicker", QStringLiteral("Dark"));
    EXPECT_EQ(settings->appearanceRaw(), "Dark");
    choose("colorSchemePicker", QStringLiteral("System"));
    EXPECT_EQ(settings->appearanceRaw(), "System");

    const QString abbreviated = text("datePreview");
    // The preview is compared with the manager's own formatting of the current time rather than
    // with a fixed string.
    EXPECT_EQ(abbreviated, settings->formatDate(QDateTime::currentDateTime()));
    EXPECT_FALSE(abbreviated.isEmpty());
    choose("dateFormatPicker", QStringLiteral("Relative"));
    EXPECT_EQ(settings->dateFormatRaw(), "Relative");
    // Relative must read differently from Abbreviated, which shows the preview follows the new
    // format.
    EXPECT_NE(text("datePreview"), abbreviated);
    EXPECT_EQ(text("datePreview"), settings->formatDate(QDateTime::currentDateTime()));

    // A value stored elsewhere shows at once; an unknown one reads as "Abbreviated".
    defaults->setValue(QStringLiteral("dateFormat"), QStringLiteral("Weekly"));
    // Written straight to the defaults, bypassing the manager, and still reflected by the picker.
    EXPECT_EQ(item("dateFormatPicker")->property("currentText").toString(), "Abbreviated");
    defaults->setValue(QStringLiteral("appearance"), QStringLiteral("Light"));
    EXPECT_EQ(item("colorSchemePicker")->property("currentText").toString(), "Light");
}

TEST_F(AppearanceTab, switchesAndResetToDefaults)
{
    click(item("showStyleCodesSwitch"));
    EXPECT_TRUE(settings->showStyleCodes());
    click(item("useHighlightColorsSwitch"));
    EXPECT_FALSE(settings->useHighlightStyleColors());

    hover(item("showStyleCodes"));
    EXPECT_EQ(item("showStyleCodes")->property("help").toString(),
        "Toggle visibility of the style code overlay on annotations");

    settings->setBookTitleFontSize(22);
    settings->setDateFormatRaw(QStringLiteral("Long"));
    settings->setAppearanceRaw(QStringLiteral("Dark"));
    // Reset restores a title size of 17, Abbreviated dates, System appearance and highlight
    // colours on, but leaves the style-code switch as it was set.
    click(item("resetToDefaultsButton"));
    EXPECT_DOUBLE_EQ(settings->bookTitleFontSize(), 17.0);
    EXPECT_EQ(settings->dateFormatRaw(), "Abbreviated");
    EXPECT_EQ(settings->appearanceRaw(), "System");
    EXPECT_TRUE(settings->useHighlightStyleColors());
    EXPECT_TRUE(settings->showStyleCodes()); // not reset
    EXPECT_EQ(text("titleFontSizeValue"), "17");
    EXPECT_TRUE(item("useHighlightColorsSwitch")->property("checked").toBool());
}

TEST_F(AppearanceTab, screenshots)
{
    auto* win = windowOf(window);
    saveScreenshot(win, QStringLiteral("settings-appearance-light"));
    theme.setAppearance(QStringLiteral("Dark"));
    // A short wait lets the theme change reach the view before the second capture.
    QTest::qWait(50);
    saveScreenshot(win, QStringLiteral("settings-appearance-dark"));
}

} // namespace
} // namespace pagelark::test
