/*
 * Parses help-guide markup into topics for one platform. readLines first strips trailing space,
 * blanks out comments and classifies each line by its start; readTopics then walks the lines with
 * the shared cursor m_at and hands each block to a reader chosen by its first line;
 * checkReferences finally confirms that every <kbd> key seen is in the bound shortcut table. The
 * first failure is kept with its markup line and stops the run, and in that case no topics are
 * returned. Blocks inside ::: macos or ::: other are parsed and checked on every platform but kept
 * only on the matching one. Inline text goes through expand, which rewrites keys into the
 * platform's notation and fills in {data-folder}.
 */
#include "help/help_markup.h"

#include <QRegularExpression>
#include <QSet>

#include <vector>

namespace pagelark {

namespace {

// What a line opens, told by its first characters.
enum class Start {
    blank,
    topic,
    heading,
    deeperHeading,
    fence,
    bullet,
    step,
    callout,
    shortcutTable,
    table,
    // Starts with white space; it is valid only as the continuation of a paragraph or of a list
    // item.
    indented,
    text
};

// "12. " or "12." alone.
bool isStepMarker(const QString& line)
{
    // Counts the leading digits, then requires a dot that ends the line or is followed by a space:
    // "12. Open" has 2 digits then ". " and passes, while "12.5" and ".5" fail.
    qsizetype digits = 0;
    while (digits < line.size() && line[digits].isDigit())
        ++digits;
    return digits > 0 && digits < line.size() && line[digits] == u'.'
        && (digits + 1 == line.size() || line[digits + 1] == u' ');
}

Start startOf(const QString& line)
{
    if (line.isEmpty())
        return Start::blank;
    // Three or more # always mean a deeper heading, which readBlock rejects; "#x" with no space
    // matches neither heading nor topic and falls through to text.
    if (line.startsWith(QLatin1String("###")))
        return Start::deeperHeading;
    if (line == QLatin1String("##") || line.startsWith(QLatin1String("## ")))
        return Start::heading;
    if (line == QLatin1String("#") || line.startsWith(QLatin1String("# ")))
        return Start::topic;
    if (line.startsWith(QLatin1String(":::")))
        return Start::fence;
    if (line == QLatin1String("{shortcut-table}"))
        return Start::shortcutTable;
    if (line == QLatin1String("-") || line.startsWith(QLatin1String("- ")))
        return Start::bullet;
    if (isStepMarker(line))
        return Start::step;
    if (line.startsWith(u'>'))
        return Start::callout;
    if (line.startsWith(u'|'))
        return Start::table;
    // front() is only reached on a line that is not empty, because blank lines return first.
    if (line.front().isSpace())
        return Start::indented;
    return Start::text;
}

// Qt's portable text of one key combination: "Ctrl+Shift+,", "Ctrl++".
bool isKeyCombination(const QString& keys)
{
    // Zero or more "Modifier+" prefixes, then a final key that is either a lone "+" or a run of
    // characters with no plus and no space: "Ctrl++" gives the key "+", and "Ctrl+Shift+," gives
    // ",".
    static const QRegularExpression form(QStringLiteral("^((Ctrl|Shift|Alt|Meta)\\+)*(\\+|[^+\\s]+)$"));
    static const QStringList modifiers { QStringLiteral("Ctrl"), QStringLiteral("Shift"), QStringLiteral("Alt"),
        QStringLiteral("Meta") };
    const QRegularExpressionMatch match = form.match(keys);
    // The final key may not itself be a modifier, so "Ctrl+Shift" matches the pattern with key
    // "Shift" but is still rejected.
    return match.hasMatch() && !modifiers.contains(match.captured(3));
}

// A symbol name such as "arrow.up.arrow.down".
bool isSymbolName(const QString& name)
{
    // Lower-case letters and digits in parts separated by single dots: "info.circle" passes, while
    // "Info" and "a..b" fail.
    static const QRegularExpression form(QStringLiteral("^[a-z0-9]+(\\.[a-z0-9]+)*$"));
    return form.match(name).hasMatch();
}

// The trimmed cells of a table row "| a | b \| c |"; none when the row is not closed by a bar.
std::optional<QStringList> cellsOf(const QString& row)
{
    // The leading bar is taken on trust, since startOf classifies table lines by it; a row whose
    // last bar is escaped as "\|" is not closed.
    if (row.size() < 2 || !row.endsWith(u'|') || row.endsWith(QLatin1String("\\|")))
        return std::nullopt;
    QStringList cells;
    QString cell;
    for (qsizetype i = 1; i < row.size() - 1; ++i) {
        // row[i + 1] stays in range because the loop stops before the closing bar; "| a | b \| c
        // |" gives the cells "a" and "b | c".
        if (row[i] == u'\\' && row[i + 1] == u'|') {
            cell += u'|';
            ++i;
        } else if (row[i] == u'|') {
            cells << cell.trimmed();
            cell.clear();
        } else {
            cell += row[i];
        }
    }
    // The closing bar is outside the loop, so the final cell is added here; "||" yields a single
    // empty cell.
    cells << cell.trimmed();
    return cells;
}

struct Line {
    // The 1-based line in the markup, used in every error message.
    int number = 0;
    QString text; // without trailing white space
    Start start = Start::blank;
};

class Parser {
public:
    // Only the table reference is stored, so the shortcut list must outlive the parser; the
    // normalised key set is built once up front.
    Parser(const HelpPlatform& platform, const QList<ShortcutEntry>& shortcuts)
        : m_platform(platform)
        , m_table(shortcuts)
    {
        for (const ShortcutEntry& entry : shortcuts)
            for (const QString& keys : entry.keys)
                m_shortcuts << shortcutText(keys, true);
    }

    HelpMarkup run(QStringView markup)
    {
        // Each stage needs the one before it to succeed; on any failure the topics read so far are
        // discarded and only the error is returned.
        if (readLines(markup) && readTopics() && checkReferences())
            return { m_topics, std::nullopt };
        return { {}, m_error };
    }

private:
    enum class Fence { none, macos, other };

    bool fail(int line, const QString& message)
    {
        // Only the first failure reported is kept; later calls leave it unchanged.
        if (!m_error)
            m_error = HelpMarkupError { line, message };
        return false;
    }

    // Lets the readers that return an optional record an error and return nullopt in a single
    // statement.
    std::nullopt_t failed(int line, const QString& message)
    {
        fail(line, message);
        return std::nullopt;
    }

    bool atEnd() const { return m_at >= m_lines.size(); }
    const Line& current() const { return m_lines[m_at]; }
    // Reading past the end counts as blank, so loops that stop at a blank line also stop at the
    // end, and the blank-line check after the last block passes.
    Start currentStart() const { return atEnd() ? Start::blank : current().start; }

    // Comments become blank lines, so they end a block as one would.
    bool readLines(QStringView markup)
    {
        int number = 0;
        int commentLine = 0;
        // Lines are counted from 1; stripping trailing white space also removes a "\r" before each
        // "\n".
        for (QStringView raw : markup.split(u'\n')) {
            ++number;
            QString text = raw.toString();
            while (!text.isEmpty() && text.back().isSpace())
                text.chop(1);
            // A comment opens only at the start of a line; it may close on the same line, as in
            // "<!-- x -->", or on a later one, and every line it covers is blanked.
            if (!commentLine && text.startsWith(QLatin1String("<!--")))
                commentLine = number;
            if (commentLine) {
                const qsizetype close = text.indexOf(QLatin1String("-->"));
                // "-->" must end its line: "<!-- a --> b" fails.
                if (close >= 0 && close + 3 != text.size())
                    return fail(number, QStringLiteral("Nothing may follow --> on its line."));
                if (close >= 0)
                    commentLine = 0;
                text.clear();
            }
            m_lines.push_back({ number, text, startOf(text) });
        }
        // An unclosed comment is reported at the line where it opened.
        if (commentLine)
            return fail(commentLine, QStringLiteral("This comment is not closed with -->."));
        return true;
    }

    bool readTopics()
    {
        while (!atEnd()) {
            bool read = true;
            switch (currentStart()) {
            case Start::blank:
                ++m_at;
                break;
            case Start::topic:
                read = readTopic();
                break;
            case Start::fence:
                read = readFence();
                break;
            default:
                read = readBlock();
                break;
            }
            if (!read)
                return false;
        }
        // A fence still open at the end of the input is reported at the line where it opened.
        if (m_fence != Fence::none)
            return fail(m_fenceLine, QStringLiteral("This ::: block is not closed with a line of :::."));
        if (m_topics.isEmpty())
            return fail(int(m_lines.size()), QStringLiteral("There is no topic: start one with “# Title”."));
        // finishTopic otherwise runs only when the next topic begins, so the last topic is checked
        // here.
        return finishTopic();
    }

    bool checkReferences()
    {
        // The check runs after all text has been read because expand collects references from
        // every topic, including those in other-platform blocks.
        for (const auto& [keys, line] : m_references)
            if (!m_shortcuts.contains(shortcutText(keys, true)))
                return fail(line, QStringLiteral("<kbd>%1</kbd> is not in the shortcut table.").arg(keys));
        return true;
    }

    // Outside a fence everything is kept; inside one, a macos fence is kept only on macOS and an
    // other fence only elsewhere.
    bool included() const { return m_fence == Fence::none || (m_fence == Fence::macos) == m_platform.macOS; }

    bool finishTopic()
    {
        // A topic whose blocks all sat in the other platform's fences ends up empty and fails
        // here.
        if (!m_topics.isEmpty() && m_topics.last().blocks.isEmpty())
            return fail(m_topicLine,
                QStringLiteral("The topic “%1” has nothing to show on %2.")
                    .arg(m_topics.last().title,
                        m_platform.macOS ? QStringLiteral("macOS") : QStringLiteral("other platforms")));
        return true;
    }

    bool readTopic()
    {
        const Line& title = current();
        if (m_fence != Fence::none)
            return fail(title.number,
                QStringLiteral("A topic cannot start inside the ::: block opened on line %1.").arg(m_fenceLine));
        if (!finishTopic())
            return false;
        HelpTopic topic;
        // mid(1) drops the '#', and the title may contain <kbd> keys and placeholders.
        const std::optional<QString> titleText = expand(title.text.mid(1).trimmed(), title.number);
        if (!titleText)
            return false;
        if (titleText->isEmpty())
            return fail(title.number, QStringLiteral("A topic needs a title after the #."));
        topic.title = *titleText;
        m_topicLine = title.number;

        static const QRegularExpression field(QStringLiteral("^(id|icon|summary):\\s*(.*)$"));
        static const QRegularExpression idForm(QStringLiteral("^[a-z0-9]+(-[a-z0-9]+)*$"));
        QSet<QString> seen;
        // Header lines continue up to the first blank line or the end of input.
        for (++m_at; currentStart() != Start::blank; ++m_at) {
            const Line& line = current();
            const QRegularExpressionMatch match = field.match(line.text);
            if (!match.hasMatch())
                return fail(line.number,
                    QStringLiteral("Below a topic’s title come its id:, icon: and summary: lines, then a blank "
                                   "line."));
            const QString name = match.captured(1);
            const QString value = match.captured(2);
            if (seen.contains(name))
                return fail(line.number, QStringLiteral("The topic has a second %1: line.").arg(name));
            seen << name;
            if (name == QLatin1String("id")) {
                if (!idForm.match(value).hasMatch())
                    return fail(line.number,
                        QStringLiteral("A topic id is lower-case letters, digits and hyphens, such as "
                                       "getting-started."));
                if (m_ids.contains(value))
                    return fail(line.number, QStringLiteral("Another topic already has the id %1.").arg(value));
                // An id must be unique across the whole document, not just within its topic.
                m_ids << value;
                topic.id = value;
            } else if (name == QLatin1String("icon")) {
                if (!isSymbolName(value))
                    return fail(line.number, QStringLiteral("An icon is a symbol name, such as info.circle."));
                topic.icon = value;
            } else {
                const std::optional<QString> summary = expand(value, line.number);
                if (!summary)
                    return false;
                if (summary->isEmpty())
                    return fail(line.number, QStringLiteral("The summary is empty."));
                topic.summary = *summary;
            }
        }
        // seen holds distinct names from the three allowed, so a size below 3 means one of them is
        // missing.
        if (seen.size() < 3)
            return fail(title.number,
                QStringLiteral("The topic “%1” needs id:, icon: and summary: lines below its title.").arg(topic.title));
        m_topics << topic;
        return true;
    }

    bool readFence()
    {
        const Line& line = current();
        // mid(3) drops ":::"; a line with nothing after it closes the open fence.
        const QString name = line.text.mid(3).trimmed();
        ++m_at;
        if (name.isEmpty()) {
            if (m_fence == Fence::none)
                return fail(line.number, QStringLiteral("This ::: closes no block."));
            m_fence = Fence::none;
            return true;
        }
        if (m_topics.isEmpty())
            return fail(line.number, QStringLiteral("A ::: block belongs inside a topic."));
        if (m_fence != Fence::none)
            return fail(line.number,
                QStringLiteral("::: blocks do not nest; the one opened on line %1 is still open.").arg(m_fenceLine));
        if (name != QLatin1String("macos") && name != QLatin1String("other"))
            return fail(line.number, QStringLiteral("A ::: block is either macos or other, not “%1”.").arg(name));
        m_fence = name == QLatin1String("macos") ? Fence::macos : Fence::other;
        m_fenceLine = line.number;
        return true;
    }

    // One block; those of the other platform are read and checked too, then left out.
    bool readBlock()
    {
        const Line& first = current();
        if (m_topics.isEmpty())
            return fail(first.number, QStringLiteral("Text before the first topic; start one with “# Title”."));
        std::optional<HelpBlock> block;
        QString what;
        // Blank, topic and fence lines are handled in readTopics, so only the other starts arrive
        // here.
        switch (first.start) {
        case Start::heading:
            block = readHeading();
            what = QStringLiteral("heading");
            break;
        case Start::deeperHeading:
            return fail(first.number,
                QStringLiteral("Use # for a topic and ## for a heading; there is no deeper "
                               "level."));
        case Start::bullet:
        case Start::step:
            block = readList();
            what = QStringLiteral("list");
            break;
        case Start::callout:
            block = readCallout();
            what = QStringLiteral("callout");
            break;
        case Start::shortcutTable:
            block = readShortcutTable();
            what = QStringLiteral("shortcut table");
            break;
        case Start::table:
            block = readTable();
            what = QStringLiteral("table");
            break;
        case Start::indented:
            return fail(first.number,
                QStringLiteral("An indented line continues a list item, and there is none "
                               "above."));
        // Only text lines reach this case.
        default:
            block = readParagraph();
            what = QStringLiteral("paragraph");
            break;
        }
        if (!block)
            return false;
        // A block must be followed by a blank line, a fence line or the end of input: a paragraph
        // followed directly by "## Heading" fails here.
        if (currentStart() != Start::blank && currentStart() != Start::fence)
            return fail(current().number, QStringLiteral("Leave a blank line after the %1 above.").arg(what));
        // Blocks for the other platform have already been fully checked and are only dropped at
        // this point.
        if (included())
            m_topics.last().blocks << *block;
        return true;
    }

    std::optional<HelpBlock> readHeading()
    {
        const Line& line = current();
        ++m_at;
        // mid(2) drops the "##".
        const std::optional<QString> text = expand(line.text.mid(2).trimmed(), line.number);
        if (!text)
            return std::nullopt;
        if (text->isEmpty())
            return failed(line.number, QStringLiteral("A heading needs text after the ##."));
        return HelpBlock::heading(*text);
    }

    // The lines' text, expanded and joined by single spaces.
    std::optional<QString> joined(const QList<Line>& lines)
    {
        QStringList parts;
        for (const Line& line : lines) {
            const std::optional<QString> text = expand(line.text.trimmed(), line.number);
            if (!text)
                return std::nullopt;
            parts << *text;
        }
        // Line breaks within a block become single spaces.
        return parts.join(u' ');
    }

    std::optional<HelpBlock> readParagraph()
    {
        QList<Line> lines;
        // A paragraph runs on over both plain text lines and indented lines.
        for (; currentStart() == Start::text || currentStart() == Start::indented; ++m_at)
            lines << current();
        const std::optional<QString> text = joined(lines);
        if (!text)
            return std::nullopt;
        return HelpBlock::paragraph(*text);
    }

    std::optional<HelpBlock> readList()
    {
        // Only the marker is removed; the space after it is trimmed later in joined.
        static const QRegularExpression marker(QStringLiteral("^(-|\\d+\\.)"));
        const Start kind = currentStart();
        QList<QList<Line>> items;
        // A list runs while lines keep the same kind, with indented lines added to the item before
        // them; items.last() always exists because readBlock chose this reader from a marker line.
        // A bullet line followed directly by a step line ends the list, and the blank-line check
        // then fails.
        for (; currentStart() == kind || currentStart() == Start::indented; ++m_at) {
            const Line& line = current();
            if (currentStart() == kind)
                items.append({ Line { line.number, line.text.mid(marker.match(line.text).capturedLength()) } });
            else
                items.last() << line;
        }
        QStringList texts;
        for (const QList<Line>& item : items) {
            const std::optional<QString> text = joined(item);
            if (!text)
                return std::nullopt;
            // The line "- " is stripped to "-" on reading, so its item text is empty and it fails
            // here.
            if (text->isEmpty())
                return failed(item.first().number, QStringLiteral("This list item is empty."));
            texts << *text;
        }
        return kind == Start::bullet ? HelpBlock::bullets(texts) : HelpBlock::steps(texts);
    }

    std::optional<HelpBlock> readCallout()
    {
        // The opening line must match exactly and is case-sensitive, so "> [!tip]" fails.
        static const QRegularExpression opening(QStringLiteral("^>\\s*\\[!(TIP|NOTE|WARNING)\\]$"));
        const Line& first = current();
        const QRegularExpressionMatch match = opening.match(first.text);
        if (!match.hasMatch())
            return failed(first.number,
                QStringLiteral("A callout starts with a line “> [!TIP]”, “> [!NOTE]” or “> [!WARNING]”."));
        const QString kindName = match.captured(1);
        const HelpCalloutKind kind = kindName == QLatin1String("TIP") ? HelpCalloutKind::tip
            : kindName == QLatin1String("NOTE")                       ? HelpCalloutKind::note
                                                                      : HelpCalloutKind::warning;
        QList<Line> lines;
        // Each following ">" line gives its text with the '>' removed and the rest trimmed.
        for (++m_at; currentStart() == Start::callout; ++m_at) {
            const QString text = current().text.mid(1).trimmed();
            if (text.isEmpty())
                return failed(current().number,
                    QStringLiteral("A callout holds one paragraph, with no empty "
                                   "“>” line."));
            lines << Line { current().number, text };
        }
        if (lines.isEmpty())
            return failed(first.number, QStringLiteral("The callout has no text on “> ” lines below it."));
        const std::optional<QString> text = joined(lines);
        if (!text)
            return std::nullopt;
        return HelpBlock::callout(kind, *text);
    }

    // Listed from the table the app binds, so the guide never shows keys that do nothing.
    std::optional<HelpBlock> readShortcutTable()
    {
        const Line& line = current();
        ++m_at;
        QList<HelpShortcut> shortcuts;
        for (const ShortcutEntry& entry : m_table)
            shortcuts << HelpShortcut { shortcutText(entry.keys.value(0), m_platform.macOS), entry.action };
        if (shortcuts.isEmpty())
            return failed(line.number, QStringLiteral("The shortcut table is empty."));
        return HelpBlock::shortcuts(shortcuts);
    }

    std::optional<HelpBlock> readTable()
    {
        static const QStringList controlsHeader { QStringLiteral("Symbol"), QStringLiteral("Name"),
            QStringLiteral("Detail") };
        static const QRegularExpression ruleForm(QStringLiteral("^:?-+:?$"));
        const Line& header = current();
        const std::optional<QStringList> columns = cellsOf(header.text);
        // A malformed header gives nullopt, which never equals the expected list, so it fails with
        // the same message.
        if (columns != controlsHeader)
            return failed(header.number,
                QStringLiteral("A table starts with “| Symbol | Name | Detail |”; the shortcuts are listed by a "
                               "line of {shortcut-table}."));

        ++m_at;
        // The rule must be the very next line and must itself be a table row.
        const std::optional<QStringList> rule
            = currentStart() == Start::table ? cellsOf(current().text) : std::optional<QStringList>();
        // Each rule cell has the form "---", ":--", "--:" or ":-:"; at the end of input the error
        // points at the header.
        if (!rule || rule->size() != columns->size()
            || !std::all_of(rule->begin(), rule->end(), [](const QString& c) { return ruleForm.match(c).hasMatch(); }))
            return failed(atEnd() ? header.number : current().number,
                QStringLiteral("Below a table’s header comes a line such as |---|---|, one --- per column."));

        QList<HelpControl> controls;
        for (++m_at; currentStart() == Start::table; ++m_at) {
            const Line& row = current();
            const std::optional<QStringList> cells = cellsOf(row.text);
            if (!cells)
                return failed(row.number, QStringLiteral("A table row ends with a |."));
            if (cells->size() != columns->size())
                return failed(row.number,
                    QStringLiteral("This row has %1 cells; the table has %2 columns.")
                        .arg(cells->size())
                        .arg(columns->size()));
            // Cells are trimmed, so a cell of spaces only also counts as empty.
            if (cells->contains(QString()))
                return failed(row.number, QStringLiteral("A cell of this row is empty."));
            QStringList texts;
            // Only the name and detail are expanded; the first cell must be a raw symbol name, and
            // the size check above guarantees texts has two entries.
            for (qsizetype i = 1; i < cells->size(); ++i) {
                const std::optional<QString> text = expand(cells->at(i), row.number);
                if (!text)
                    return std::nullopt;
                texts << *text;
            }
            const QString& first = cells->first();
            if (!isSymbolName(first))
                return failed(row.number, QStringLiteral("“%1” is not a symbol name such as info.circle.").arg(first));
            controls << HelpControl { first, texts[0], texts[1] };
        }
        if (controls.isEmpty())
            return failed(header.number, QStringLiteral("The table has no rows."));
        return HelpBlock::controls(controls);
    }

    // `text` with its <kbd> shortcuts in the platform's notation and its placeholder filled in.
    std::optional<QString> expand(const QString& text, int line)
    {
        static const QLatin1String open("<kbd>"), close("</kbd>");
        static const QRegularExpression placeholder(QStringLiteral("\\{([a-z-]+)\\}"));
        QString out;
        for (qsizetype i = 0; i < text.size();) {
            const QStringView rest = QStringView(text).mid(i);
            // The placeholder is tried only at a '{', and it is anchored so it must begin exactly
            // at i.
            const QRegularExpressionMatch named = rest.startsWith(u'{')
                ? placeholder.match(
                    text, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption)
                : QRegularExpressionMatch();
            if (rest.startsWith(open)) {
                // The closing tag must be on the same line or in the same cell, because only this
                // text is searched.
                const qsizetype end = text.indexOf(close, i + open.size());
                if (end < 0)
                    return failed(line, QStringLiteral("<kbd> without </kbd> on the same line."));
                const QString keys = text.mid(i + open.size(), end - i - open.size());
                if (!isKeyCombination(keys))
                    return failed(
                        line, QStringLiteral("“%1” is not a key combination such as Ctrl+Shift+,.").arg(keys));
                // Each reference is kept with its line so that checkReferences can point back at
                // it.
                m_references << std::pair { keys, line };
                out += shortcutText(keys, m_platform.macOS);
                i = end + close.size();
            } else if (rest.startsWith(close)) {
                return failed(line, QStringLiteral("</kbd> without <kbd> before it."));
            } else if (named.hasMatch()) {
                // {data-folder} is the only placeholder: "{data-folder}/x" becomes the data folder
                // followed by "/x". A brace that does not match the pattern, such as "{Foo}", is
                // copied as plain text.
                if (named.captured(1) != QLatin1String("data-folder"))
                    return failed(line,
                        QStringLiteral("{%1} is not a placeholder; the one there is is {data-folder}.")
                            .arg(named.captured(1)));
                out += m_platform.dataFolder;
                i += named.capturedLength();
            } else {
                // Copies up to the next '<' or '{' after i, so a stray one is kept as text: in "a
                // < b", "a " is copied first and then "< b".
                const qsizetype next = [&] {
                    const qsizetype tag = text.indexOf(u'<', i + 1);
                    const qsizetype brace = text.indexOf(u'{', i + 1);
                    return tag < 0 ? (brace < 0 ? text.size() : brace) : brace < 0 ? tag : std::min(tag, brace);
                }();
                out += QStringView(text).mid(i, next - i);
                i = next;
            }
        }
        return out;
    }

    HelpPlatform m_platform;
    std::vector<Line> m_lines;
    // Index of the line now being read; every reader advances it past the lines it consumes.
    size_t m_at = 0;
    std::optional<HelpMarkupError> m_error;
    QList<HelpTopic> m_topics;
    // Title line of the most recent topic, which finishTopic reports when that topic is empty.
    int m_topicLine = 0;
    QSet<QString> m_ids;
    Fence m_fence = Fence::none;
    int m_fenceLine = 0;
    const QList<ShortcutEntry>& m_table;
    // These are compared with references that have also been put in macOS notation, so
    // "Shift+Ctrl+K" and "Ctrl+Shift+K" are treated as the same keys.
    QSet<QString> m_shortcuts; // the table's keys in macOS notation, which puts the modifiers in one order
    QList<std::pair<QString, int>> m_references; // <kbd> keys and their lines
};

} // namespace

HelpMarkup parseHelpMarkup(QStringView markup, const HelpPlatform& platform, const QList<ShortcutEntry>& shortcuts)
{
    // A new Parser is built for each call because its cursor, fence and topic state last only for
    // one parse.
    return Parser(platform, shortcuts).run(markup);
}

} // namespace pagelark
