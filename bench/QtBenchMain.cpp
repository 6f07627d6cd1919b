// The main of every benchmark that needs Qt's event loop (stores, timers, sockets): one
// QCoreApplication for the run, then Google Benchmark as usual.
#include <QCoreApplication>

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
