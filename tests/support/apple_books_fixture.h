#pragma once

#include "apple_books_fixture_writer.h"

#include <QByteArray>
#include <QMap>
#include <QString>

namespace pagelark::test {

using fixture::AppleBooksFixture;
using fixture::executeSql;
using fixture::FixtureAnnotation;
using fixture::FixtureBook;

// Every file below `folder` (hidden ones too) with its bytes, to prove a load left the folder as
// it found it: nothing changed, nothing created.
QMap<QString, QByteArray> snapshotFiles(const QString& folder);

} // namespace pagelark::test
