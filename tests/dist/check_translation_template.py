#!/usr/bin/env python3
"""The translation template holds the texts of every layer: the QML views, the app's C++ models,
the core libraries and the command-line program, each under the context its code asks for at run
time, with plural forms where the text has a count; and no translations.

Usage: check_translation_template.py TEMPLATE
       check_translation_template.py --lupdate LUPDATE SOURCE_DIR
The second form first writes the template as the build's translation_template target does.
"""
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

# (context, source text, has plural forms): a few texts of each layer, chosen where a wrong
# context or a text built from pieces would most easily slip back in.
SAMPLES = [
    # QML: qsTr's context is the file's name.
    ("AnnotationCardView", "%n words", True),
    ("ContentView", "Reload the library from Backup", False),
    ("NotesSyncView", "Syncing %1 of %n books…", True),
    # The app's QObject classes: tr() runs under the class's qualified name.
    ("pagelark::DatabaseSettingsModel", "Last backed up %1", False),
    ("pagelark::BookInfoModel", "Sources: %1", False),
    ("main", "Not a folder: %1", False),
    # Core libraries.
    ("LibraryList", "No books to show", False),
    ("LibraryList", "%n highlights", True),
    ("AnnotationList", "Showing %1 of %2", False),
    ("BackupStore", "Failed to save backup: %1", False),
    ("DatabaseError", "Books database not found.", False),
    ("NotesFolderSync", "Another sync into \"%1\" is still running.", False),
    ("HttpClient", "The answer was larger than %1.", False),
    # Values kept in English and translated where shown.
    ("Labels", "Most Recent", False),
    ("Labels", "All Types", False),
    ("Labels", "Note with Highlight", False),
    # The command-line program: messages, option descriptions, the command table.
    ("pagelark-cli", "Usage: pagelark-cli <command> [options]", False),
    ("pagelark-cli", "List the books that have highlights or notes.", False),
    ("pagelark-cli", "Print the status as JSON.", False),
    ("pagelark-cli", "No book with annotations has the asset ID \"%1\".", False),
    ("pagelark-cli", "Interrupted after %1 of %n books.", True),
]


def write_template(lupdate, source_dir, target):
    files = []
    for root, _, names in os.walk(os.path.join(source_dir, "src")):
        files += [os.path.join(root, n) for n in names if n.endswith((".cpp", ".h", ".qml"))]
    listing = target + ".files"
    with open(listing, "w") as out:
        out.write("\n".join(sorted(files)))
    subprocess.run([lupdate, "@" + listing, "-I", os.path.join(source_dir, "src"), "-ts", target,
                    "-no-obsolete", "-locations", "none", "-silent"], check=True, timeout=300)


def check(template):
    messages = {}
    translated = []
    for context in ET.parse(template).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            source = message.findtext("source")
            messages[(name, source)] = message.get("numerus") == "yes"
            translation = message.find("translation")
            if "".join(translation.itertext()).strip():
                translated.append((name, source))
    failures = []
    for context, source, plural in SAMPLES:
        if (context, source) not in messages:
            failures.append(f"missing: {context} / {source!r}")
        elif messages[(context, source)] != plural:
            failures.append(f"{context} / {source!r} should {'' if plural else 'not '}have plural forms")
    failures += [f"holds a translation: {c} / {s!r}" for c, s in translated]
    return failures, len(messages)


def main():
    if sys.argv[1] == "--lupdate":
        with tempfile.TemporaryDirectory() as scratch:
            template = os.path.join(scratch, "pagelark.ts")
            write_template(sys.argv[2], sys.argv[3], template)
            failures, count = check(template)
    else:
        failures, count = check(sys.argv[1])
    for failure in failures:
        print("FAIL:", failure)
    print(f"{count} texts, {len(SAMPLES)} samples checked, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
