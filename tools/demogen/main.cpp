// demogen: makes the demo station's audio from code, with no input files.
//
//   demogen <output folder> [--jobs N] [--only <folder/name>]...
//
// Writes the folders Music, Jingles, Sweepers and Beds below the output folder (replacing
// what they held) and nothing anywhere else; --only writes just the named files and leaves
// the rest alone. The same program always writes the same audio.
#include "DemoCatalog.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace quorvane::demo;
namespace fs = std::filesystem;

// Exits with 2 for bad arguments or when nothing matches, 1 when a folder or file cannot be
// written, and 0 on success.
int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: demogen <output folder> [--jobs N] [--only <folder/name>]...\n");
        return 2;
    }
    const fs::path root = argv[1];
    // hardware_concurrency may return 0 when the count is unknown, so the outer max guarantees one
    // job; an 8-core machine gets 4.
    unsigned jobs = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
    std::vector<std::string> only;
    // Options come in name and value pairs, hence the step of 2; a name in last place has no value
    // and is rejected.
    for (int i = 2; i < argc; i += 2) {
        const std::string option = argv[i];
        if (i + 1 == argc || (option != "--jobs" && option != "--only")) {
            std::fprintf(stderr, "demogen: unknown or incomplete option %s\n", option.c_str());
            return 2;
        }
        // atoi gives 0 for text that is not a number, which the max turns into one job.
        if (option == "--jobs")
            jobs = unsigned(std::max(1, std::atoi(argv[i + 1])));
        else
            only.push_back(argv[i + 1]);
    }

    // Holds pointers to the catalog's entries, not copies, so those entries must outlive the
    // workers and the size count below.
    std::vector<const DemoFile*> todo;
    for (const DemoFile& file : demoCatalog())
        if (only.empty() || std::find(only.begin(), only.end(), file.relativePath()) != only.end())
            todo.push_back(&file);
    // This check comes before any folder is touched, so a run that matches nothing deletes
    // nothing.
    if (todo.empty()) {
        std::fprintf(stderr, "demogen: no such file in the demo audio\n");
        return 2;
    }
    std::error_code ec;
    for (const std::string& folder : demoFolders()) {
        if (only.empty())
            fs::remove_all(root / folder, ec);
        fs::create_directories(root / folder, ec);
        if (ec) {
            std::fprintf(stderr, "demogen: cannot make %s: %s\n", (root / folder).c_str(),
                         ec.message().c_str());
            return 1;
        }
    }

    const auto started = std::chrono::steady_clock::now();
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex printing;
    auto work = [&] {
        // The atomic increment hands each index to exactly one worker, and a worker stops once its
        // index reaches the end of the list. A failed file is reported but does not stop the
        // others.
        for (size_t i; (i = next++) < todo.size();) {
            std::string error;
            if (!writeDemoFile(*todo[i], root.string(), &error)) {
                std::lock_guard lock(printing);
                std::fprintf(stderr, "demogen: %s: %s\n", todo[i]->relativePath().c_str(), error.c_str());
                failed = true;
            }
        }
    };
    std::vector<std::thread> threads;
    // Counting starts at 1 because the main thread works too: 4 jobs and 2 files start one extra
    // thread.
    for (unsigned t = 1; t < std::min<size_t>(jobs, todo.size()); ++t)
        threads.emplace_back(work);
    work();
    // All threads must be joined before failed is read, and before the locals that work captures
    // by reference go away.
    for (std::thread& t : threads)
        t.join();
    if (failed)
        return 1;

    uintmax_t bytes = 0;
    for (const DemoFile* file : todo)
        bytes += fs::file_size(root / file->relativePath(), ec);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("demogen: %zu files, %.1f MB in %.1f s (%u jobs)\n", todo.size(), double(bytes) / 1e6,
                seconds, jobs);
    return 0;
}
