#include <QCoreApplication>

#include <gtest/gtest.h>

// Every test program gets a QCoreApplication so queued calls and timers work; GUI tests provide
// their own main with a QGuiApplication.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
