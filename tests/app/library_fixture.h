#pragma once

#include <QString>

namespace pagelark::test {

// Three books: Walden with one annotation of each kind (notes 3 days and a few hours old),
// Moby-Dick (Fiction) and Meditations (no genre) with highlights only.
void writeSmallLibrary(const QString& documentsFolder);

// One book, "Colours", with a card of every kind and every Apple Books style.
void writeColourLibrary(const QString& documentsFolder);

} // namespace pagelark::test
