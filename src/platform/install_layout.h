#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

namespace pagelark {

// Where an installed Pagelark finds its read-only data (translations, the sample library),
// relative to the running executable so that an installation can be moved (`--prefix`).
namespace InstallLayout {

// share/pagelark beside bin/ (Contents/Resources in a macOS bundle); it may not exist, as in a
// build tree.
QString dataFolder();

// The folder holding pagelark_<language>.qm files of an installation.
QString translationsFolder();

// Installs on the application the translation of Pagelark for `locale`'s UI languages from the
// first of `folders` that has one (the best language match within a folder wins), and Qt's own
// for the same language. Returns the files it installed; none is not an error.
QStringList loadTranslations(const QStringList& folders, const QLocale& locale = QLocale());

} // namespace InstallLayout
} // namespace pagelark
