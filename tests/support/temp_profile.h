#pragma once

#include <QString>
#include <QTemporaryDir>

namespace pagelark::test {

// A throw-away profile folder: Pagelark's data folder and user defaults live inside it while
// the object exists, so no test touches the user's real files.
class TempProfile {
public:
    TempProfile();
    ~TempProfile();

    QString path() const { return m_dir.path(); }
    QString dataFolder() const;
    QString filePath(const QString& relative) const { return m_dir.filePath(relative); }

private:
    QTemporaryDir m_dir;
};

// Waits (processing events) until `condition` holds or `timeoutMs` passes; returns the condition.
template <typename F> bool waitFor(F condition, int timeoutMs = 10000);

} // namespace pagelark::test

#include <QTest>

template <typename F> bool pagelark::test::waitFor(F condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}
