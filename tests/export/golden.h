#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace pagelark::test {

// Compares `actual` with the stored file golden/<name>. On a difference the actual text is
// written beside it as <name>.actual, so the two can be diffed; PAGELARK_UPDATE_GOLDEN=1
// rewrites the stored file instead (review the change before committing it).
inline void expectMatchesGolden(const QString& name, const QString& actual)
{
    const QString expectedPath = QStringLiteral(PAGELARK_GOLDEN_DIR "/") + name;
    const QString actualPath = expectedPath + QStringLiteral(".actual");
    const QByteArray actualBytes = actual.toUtf8();
    if (qEnvironmentVariableIntValue("PAGELARK_UPDATE_GOLDEN") == 1) {
        QFile file(expectedPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << expectedPath.toStdString();
        file.write(actualBytes);
        return;
    }
    QFile expectedFile(expectedPath);
    ASSERT_TRUE(expectedFile.open(QIODevice::ReadOnly)) << "missing golden file " << expectedPath.toStdString();
    const QByteArray expectedBytes = expectedFile.readAll();
    if (expectedBytes == actualBytes) {
        QFile::remove(actualPath);
        return;
    }
    QFile actualFile(actualPath);
    if (actualFile.open(QIODevice::WriteOnly))
        actualFile.write(actualBytes);
    ADD_FAILURE() << name.toStdString() << " differs from its golden file; compare with\n  diff "
                  << expectedPath.toStdString() << " " << actualPath.toStdString();
}

} // namespace pagelark::test
