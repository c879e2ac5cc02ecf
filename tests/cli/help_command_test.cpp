/*
 * Runs the built command-line program's help command as a child process and checks its topic list,
 * query filtering, JSON and full-text output, and exit codes. runCli gives each run its own
 * temporary home and profile folder, puts "help" before the arguments, and returns the exit code
 * with both output streams. lines turns standard output into rows. Every case starts a fresh
 * process, so no run sees another's state.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One finished run: the exit code plus standard output and error, decoded as UTF-8.
struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// The real pagelark-cli, with its own home and profile so nothing of the user's is read.
CliRun runCli(const QStringList& args)
{
    // Removed when runCli returns. filePath only builds the home and profile paths, so the program
    // starts with both absent.
    QTemporaryDir root;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("PAGELARK_PROFILE_DIR"), root.filePath(QStringLiteral("profile")));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(PAGELARK_CLI_PATH), QStringList { QStringLiteral("help") } + args);
    // ASSERT cannot return from a function that returns a value, so a timeout is only recorded and
    // the run is still returned with whatever the process produced.
    EXPECT_TRUE(process.waitForFinished(60000));
    return { process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
        QString::fromUtf8(process.readAllStandardError()) };
}

QStringList lines(const QString& text)
{
    // For "a\nb\n", split gives a, b and an empty string. Dropping that trailing empty entry
    // yields two rows, and empty output yields none.
    QStringList all = text.split(u'\n');
    if (!all.isEmpty() && all.last().isEmpty())
        all.removeLast();
    return all;
}

} // namespace

TEST(HelpCommand, listsTheMatchingTopicsOnePerLine)
{
    const CliRun all = runCli({});
    ASSERT_EQ(all.exitCode, 0) << qPrintable(all.err);
    const QStringList rows = lines(all.out);
    // With no arguments every topic is listed: eleven rows. The first and last are compared after
    // simplified() collapses the padding between title and summary.
    ASSERT_EQ(rows.size(), 11);
    EXPECT_EQ(rows.first().simplified(),
        QStringLiteral("Getting Started What Pagelark does and what it needs on first launch."));
    EXPECT_EQ(rows.last().simplified(), QStringLiteral("Keyboard Shortcuts Every shortcut in the app."));
    // Summaries line up in one column.
    EXPECT_EQ(rows.first().indexOf(u'W'), rows.last().indexOf(QStringLiteral("Every")));

    struct Case {
        QStringList args;
        QStringList titles;
    };
    // Surrounding whitespace is trimmed and letter case is ignored. Several arguments, or several
    // words in one argument, must all match. "sort" matches two topics, kept in listing order.
    const Case cases[] = {
        { { QStringLiteral("  Careful\t") }, { QStringLiteral("Copying Highlights") } },
        { { QStringLiteral("seal"), QStringLiteral("GREEN") }, { QStringLiteral("Copying Highlights") } },
        { { QStringLiteral("green seal") }, { QStringLiteral("Copying Highlights") } },
        { { QStringLiteral("sort") }, { QStringLiteral("The Library"), QStringLiteral("Reading Highlights") } },
    };
    for (const Case& c : cases) {
        const CliRun run = runCli(c.args);
        EXPECT_EQ(run.exitCode, 0) << qPrintable(c.args.join(u'|'));
        QStringList titles;
        for (const QString& row : lines(run.out))
            titles << row.section(QStringLiteral("  "), 0, 0);
        EXPECT_EQ(titles, c.titles) << qPrintable(c.args.join(u'|'));
    }
}

TEST(HelpCommand, jsonAndFullText)
{
    const CliRun json = runCli({ QStringLiteral("--json"), QStringLiteral("sort") });
    ASSERT_EQ(json.exitCode, 0) << qPrintable(json.err);
    const QJsonArray topics = QJsonDocument::fromJson(json.out.toUtf8()).array();
    ASSERT_EQ(topics.size(), 2);
    EXPECT_EQ(topics[0].toObject(),
        (QJsonObject { { QStringLiteral("id"), QStringLiteral("library") },
            { QStringLiteral("title"), QStringLiteral("The Library") },
            { QStringLiteral("icon"), QStringLiteral("books.vertical") },
            { QStringLiteral("summary"),
                QStringLiteral("Finding a book in the sidebar, and what the toolbar controls do.") } }));

    // --full adds each topic's blocks. The Careful topic's last block carries the label Careful.
    const CliRun fullJson = runCli({ QStringLiteral("--json"), QStringLiteral("--full"), QStringLiteral("careful") });
    const QJsonArray blocks = QJsonDocument::fromJson(fullJson.out.toUtf8())
                                  .array()
                                  .first()
                                  .toObject()
                                  .value(QStringLiteral("blocks"))
                                  .toArray();
    ASSERT_FALSE(blocks.isEmpty());
    EXPECT_EQ(blocks.last().toObject().value(QStringLiteral("label")).toString(), QStringLiteral("Careful"));

    const CliRun full = runCli({ QStringLiteral("--full"), QStringLiteral("quit") });
    ASSERT_EQ(full.exitCode, 0) << qPrintable(full.err);
    // Full text starts with the title, then an underline of eighteen '=' matching the eighteen
    // characters of "Keyboard Shortcuts", then the summary.
    EXPECT_TRUE(
        full.out.startsWith(QStringLiteral("Keyboard Shortcuts\n==================\nEvery shortcut in the app.\n")))
        << qPrintable(full.out);
    EXPECT_TRUE(full.out.contains(QStringLiteral("  Ctrl+Q        Quit Pagelark\n"))) << qPrintable(full.out);
    EXPECT_TRUE(full.out.contains(QStringLiteral("Tip: The sidebar is a standard list"))) << qPrintable(full.out);
}

TEST(HelpCommand, noMatchAndBadUsage)
{
    const CliRun none = runCli({ QStringLiteral("Zebra") });
    // No match exits 1, with nothing on standard output and the query quoted on standard error as
    // typed, capital Z kept.
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.out, QString());
    EXPECT_EQ(none.err, QStringLiteral("No help topic mentions “Zebra”.\n"));

    const CliRun noneJson = runCli({ QStringLiteral("--json"), QStringLiteral("zebra") });
    EXPECT_EQ(noneJson.exitCode, 1);
    // With --json, no match still exits 1, and standard output parses to no topics.
    EXPECT_EQ(QJsonDocument::fromJson(noneJson.out.toUtf8()).array(), QJsonArray());

    const CliRun bad = runCli({ QStringLiteral("--bogus") });
    // An unknown option exits 2, distinct from the no-match code 1, and writes only to standard
    // error.
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_EQ(bad.out, QString());
    EXPECT_FALSE(bad.err.isEmpty());
}
