#include <QCoreApplication>

#include <benchmark/benchmark.h>

// The benchmarks use Qt's event loop and threads, so they run inside a QCoreApplication.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
