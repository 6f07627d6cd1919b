// The main of every benchmark that needs Qt's event loop (stores, timers, sockets): one
// QCoreApplication for the run (a QApplication for widgets), then Google Benchmark as usual.
// The heap is set up first, as the program does, so that the figures are the program's.
#ifdef QUORVANE_BENCH_GUI
#include <QApplication>
using BenchApplication = QApplication;
#else
#include <QCoreApplication>
using BenchApplication = QCoreApplication;
#endif

#include "core/HeapPolicy.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    quorvane::HeapPolicy::applyAtStart();
    BenchApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
