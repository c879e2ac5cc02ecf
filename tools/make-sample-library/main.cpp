/*
 * Parses the command line and writes one of two sample libraries into OUTDIR: the curated demo
 * through writeDemoLibrary, or a seeded generated one through writeGeneratedLibrary. Exit status
 * is 2 for bad arguments, 1 when writing fails (with the error text on stderr) and 0 on success.
 */
#include "sample_library.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

using namespace pagelark::sample;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("make-sample-library"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes an Apple Books-shaped folder (OUTDIR/Documents/{BKLibrary,AEAnnotation}) for trying and measuring "
        "Pagelark: the curated demo library (--demo) or a large generated one (--books/--annotations/--seed)."));
    parser.addHelpOption();
    const QCommandLineOption demo(QStringLiteral("demo"), QStringLiteral("Write the curated demo library."));
    const QCommandLineOption books(
        QStringLiteral("books"), QStringLiteral("Number of books to generate."), QStringLiteral("N"));
    const QCommandLineOption annotations(
        QStringLiteral("annotations"), QStringLiteral("Number of annotations to generate."), QStringLiteral("M"));
    const QCommandLineOption seed(
        QStringLiteral("seed"), QStringLiteral("Seed of the generator."), QStringLiteral("S"), QStringLiteral("1"));
    const QCommandLineOption epubFolders(QStringLiteral("epub-folders"),
        QStringLiteral("With --books: also write an EPUB folder (spine and table of contents) per book."));
    parser.addOptions({ demo, books, annotations, seed, epubFolders });
    parser.addPositionalArgument(QStringLiteral("OUTDIR"), QStringLiteral("The folder to write."));

    QTextStream err(stderr);
    if (!parser.parse(app.arguments())) {
        err << parser.errorText() << Qt::endl;
        return 2;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        QTextStream(stdout) << parser.helpText();
        return 0;
    }
    const QStringList positional = parser.positionalArguments();
    // Setting either count selects the generator, so --annotations alone still generates the
    // default number of books.
    const bool generate = parser.isSet(books) || parser.isSet(annotations);
    // Exactly one folder and exactly one mode: --demo together with a count fails, as does
    // neither; --epub-folders only makes sense with a generated library.
    if (positional.size() != 1 || parser.isSet(demo) == generate || (parser.isSet(epubFolders) && !generate)) {
        err << "Usage: make-sample-library --demo OUTDIR | --books N --annotations M [--seed S] [--epub-folders] OUTDIR"
            << Qt::endl;
        return 2;
    }

    QString error;
    bool written = false;
    if (generate) {
        GeneratorOptions options;
        bool ok = true;
        bool parsed = true;
        // An option that is not set keeps the GeneratorOptions default; toInt writes ok only when
        // it runs, so ok starts true.
        options.books = parser.value(books).isEmpty() ? options.books : parser.value(books).toInt(&ok);
        // At least one book is required, while zero annotations is allowed.
        parsed = parsed && ok && options.books > 0;
        options.annotations
            = parser.value(annotations).isEmpty() ? options.annotations : parser.value(annotations).toInt(&ok);
        parsed = parsed && ok && options.annotations >= 0;
        // --seed has the default value "1", so this always parses something.
        options.seed = parser.value(seed).toULongLong(&ok);
        options.epubFolders = parser.isSet(epubFolders);
        parsed = parsed && ok;
        if (!parsed) {
            err << "--books, --annotations and --seed take whole numbers (at least one book)." << Qt::endl;
            return 2;
        }
        written = writeGeneratedLibrary(positional.first(), options, &error);
    } else {
        // The demo's relative dates are measured from the current time, so each run gives
        // different absolute dates.
        written = writeDemoLibrary(positional.first(), QDateTime::currentDateTimeUtc(), &error);
    }
    if (!written) {
        err << error << Qt::endl;
        return 1;
    }
    return 0;
}
