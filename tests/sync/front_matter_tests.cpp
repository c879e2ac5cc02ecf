/*
 * Tests yamlDoubleQuoted, which writes a string as a YAML double-quoted scalar, and
 * frontMatterValue, which reads one key from a document's leading --- block. A shared list of
 * hostile texts is quoted and then read back two ways: by frontMatterValue itself and by PyYAML in
 * a python3 child process. The quoting is thus checked against an independent parser and not only
 * against its own reader.
 */
#include "sync/front_matter.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

using namespace pagelark;

namespace {

// Titles that break naive YAML: indicators at the start, quotes, escapes, line breaks and every
// kind of invisible character.
QStringList hostileTexts()
{
    // Plain entries such as Walden sit among the hostile ones, so a quoting rule that breaks
    // everything can be told apart from one that fails a single case.
    return {
        QStringLiteral("Walden"),
        QString(),
        QStringLiteral("He said \"hi\" and 'bye'"),
        QStringLiteral("back\\slash \\n not a newline"),
        QStringLiteral("two\nlines\r\nand CRLF"),
        QStringLiteral(": starts with a colon"),
        QStringLiteral("- a list item?"),
        QStringLiteral("# a comment?"),
        QStringLiteral("---"),
        QStringLiteral("..."),
        QStringLiteral("key: value # comment"),
        QStringLiteral("{{TITLE}} [flow] {map}"),
        QStringLiteral("&anchor *alias !tag %YAML @at `tick |pipe >fold"),
        QStringLiteral("null"),
        QStringLiteral("true"),
        QStringLiteral("0x1F"),
        QStringLiteral("2025-03-01"),
        QStringLiteral("  leading and trailing  "),
        QStringLiteral("tab\there"),
        QStringLiteral("controls \x01\x07\x1b\x7f"),
        QString(QChar(0)) + QStringLiteral("nul"),
        QStringLiteral("C1 \u0085 \u009f"),
        QStringLiteral("separators \u2028 \u2029"),
        QStringLiteral("\uFEFF BOM"),
        QStringLiteral("Élan — 日本語 🙂 👨‍👩‍👧‍👦"),
        QStringLiteral("\uFFFE not a character"),
    };
}

// Line breaks and tabs take short escapes. Other controls take \x with two uppercase hex digits,
// so 0x7F gives \x7F. C1 characters, the Unicode separators and the BOM are escaped too. YAML
// indicators and non-ASCII letters pass through unchanged inside the quotes.
TEST(YamlDoubleQuoted, EscapesWhatYamlWouldReadOtherwise)
{
    const struct {
        QString text;
        const char* expected;
    } cases[] = {
        { QStringLiteral("Walden"), "\"Walden\"" },
        { QString(), "\"\"" },
        { QStringLiteral("He said \"hi\""), "\"He said \\\"hi\\\"\"" },
        { QStringLiteral("a\\b"), "\"a\\\\b\"" },
        { QStringLiteral("a\nb\r\tc"), "\"a\\nb\\r\\tc\"" },
        { QStringLiteral("\x01\x7f"), "\"\\x01\\x7F\"" },
        { QString(QChar(0)), "\"\\0\"" },
        { QStringLiteral("\u0085\u2028\uFEFF"), "\"\\x85\\u2028\\uFEFF\"" },
        { QStringLiteral("# - : {} [] & * ! | > ' % @ `"), "\"# - : {} [] & * ! | > ' % @ `\"" },
        { QStringLiteral("Élan 日本 🙂"), "\"Élan 日本 🙂\"" },
        { QString(QChar(0xDC00)) + QStringLiteral("x"), "\"\uFFFDx\"" },
    };
    // The last case shows a lone low surrogate 0xDC00 replaced by U+FFFD rather than copied; each
    // failure report names the expected text.
    for (const auto& c : cases)
        EXPECT_EQ(yamlDoubleQuoted(c.text), QString::fromUtf8(c.expected)) << c.expected;
}

// The cases cover double quotes, single quotes (two apostrophes read as one), a plain value with a
// trailing comment, CRLF line ends, a leading UTF-8 BOM and a closing ... line. They also show
// that an indented key under another entry is not the top-level one.
TEST(FrontMatterValue, ReadsTheValueHoweverAnEditorQuotedIt)
{
    const struct {
        const char* document;
        std::optional<QString> expected;
    } cases[] = {
        { "---\ntitle: \"x\"\nassetId: \"A1\"\n---\nbody", QStringLiteral("A1") },
        { "---\nassetId: A1\n---\n", QStringLiteral("A1") },
        { "---\nassetId: A1 # the book\n---\n", QStringLiteral("A1") },
        { "---\nassetId: 'it''s'\n---\n", QStringLiteral("it's") },
        { "---\r\nassetId: \"A\\u00e9\\x41\\\"\\\\\"\r\n---\r\n", QStringLiteral("AéA\"\\") },
        { "\xEF\xBB\xBF---\nassetId: \"A1\"\n...\n", QStringLiteral("A1") },
        { "---\ntags: [a]\n  assetId: nested\nassetId: top\n---\n", QStringLiteral("top") },
        { "---\nassetIdentifier: no\n---\n", std::nullopt },
        { "---\ntitle: x\n---\nassetId: \"after the front matter\"\n", std::nullopt },
        { "title: x\nassetId: A1\n", std::nullopt }, // no front matter
        { "---\nassetId: A1\n", std::nullopt }, // never closed
        { "---\nassetId: \"unterminated\n---\n", std::nullopt },
        { "", std::nullopt },
    };
    // A key only counts inside a block that opens the document and is closed. A key after that
    // block, a longer key such as assetIdentifier, an unterminated quote or empty input each give
    // std::nullopt.
    for (const auto& c : cases)
        EXPECT_EQ(frontMatterValue(QByteArray(c.document), QStringLiteral("assetId")), c.expected) << c.document;
}

TEST(FrontMatterValue, ReadsBackEveryQuotedText)
{
    // Each text is quoted into a title line and must come back equal from frontMatterValue.
    for (const QString& text : hostileTexts()) {
        const QByteArray document = "---\ntitle: " + yamlDoubleQuoted(text).toUtf8() + "\n---\n";
        // A lone surrogate or a non-character is not text; everything else comes back whole.
        EXPECT_EQ(frontMatterValue(document, QStringLiteral("title")), text) << text.toStdString();
    }
}

// PyYAML reads every quoted text back as the same string.
TEST(FrontMatterValue, ValidYamlForPyYaml)
{
    // All texts go into one document under keys t0, t1 and so on, so a single python3 run checks
    // them all and the results can be matched by index.
    QByteArray document;
    const QStringList texts = hostileTexts();
    for (qsizetype i = 0; i < texts.size(); ++i)
        document += "t" + QByteArray::number(i) + ": " + yamlDoubleQuoted(texts[i]).toUtf8() + "\n";
    QProcess python;
    // The script decodes stdin as UTF-8, loads it with yaml.safe_load and prints the values as a
    // JSON array in key order.
    python.start(QStringLiteral("python3"),
        { QStringLiteral("-c"),
            QStringLiteral("import sys, json, yaml\n"
                           "data = yaml.safe_load(sys.stdin.buffer.read().decode('utf-8'))\n"
                           "print(json.dumps([data['t%d' % i] for i in range(len(data))]))\n") });
    ASSERT_TRUE(python.waitForStarted()) << "python3 is needed (scripts/setup installs it)";
    python.write(document);
    python.closeWriteChannel();
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString()
                                    << " (python3-yaml is needed; scripts/setup installs it)";
    const QJsonArray parsed = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    // A size mismatch means PyYAML saw a different number of keys, as when one quoted text spills
    // into the next line.
    ASSERT_EQ(parsed.size(), texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i)
        EXPECT_EQ(parsed[i].toString(), texts[i]) << texts[i].toStdString();
}

} // namespace
