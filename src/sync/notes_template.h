#pragma once

#include "sync/notes_book.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <variant>

namespace ctemplate {
class TemplateCache;
}

namespace pagelark {

// A notes file's template, in the ctemplate language ({{TITLE}}, {{#ANNOTATION}}…{{/ANNOTATION}}),
// with two modifiers of Pagelark's own: {{TITLE:x-yaml}} writes a YAML double-quoted string and
// {{TEXT:x-quote}} a Markdown quote (every line starting with "> "). The values a template can
// use are listed in docs/notes-folder.md. Rendering is safe from any thread; a template is
// parsed once.
class NotesTemplate {
public:
    // The template Pagelark writes with unless told otherwise (the file users can copy).
    static NotesTemplate defaultTemplate();
    // The template in `path`, or a sentence saying why it cannot be used.
    static std::variant<NotesTemplate, QString> fromFile(const QString& path);
    // `name` is how errors refer to it.
    static std::variant<NotesTemplate, QString> fromText(const QByteArray& text, const QString& name);

    NotesTemplate(NotesTemplate&&) noexcept;
    NotesTemplate& operator=(NotesTemplate&&) noexcept;
    ~NotesTemplate();

    // The part of the book's file above the end line, as UTF-8; none when the template does not
    // expand.
    std::optional<QByteArray> render(const NotesBook& book) const;

    const QString& name() const { return m_name; }

private:
    NotesTemplate(std::unique_ptr<ctemplate::TemplateCache> cache, QString name);

    std::unique_ptr<ctemplate::TemplateCache> m_cache;
    QString m_name;
};

// The Obsidian block id of an annotation (letters, digits and dashes), from its Apple Books UUID
// so that it stays the same across syncs; from its place and text when it has no UUID.
QString blockId(const Annotation& annotation);

// The colour the notes file names: the highlight colour, "underline" for a highlight drawn as
// an underline, or empty.
QString notesColorName(const Annotation& annotation);

} // namespace pagelark
