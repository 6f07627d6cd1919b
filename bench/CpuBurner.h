#pragma once

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace quorvane::bench {

/// One spinning thread per core at normal priority, from construction to destruction: the
/// "every core busy" condition the station must stay on air under.
class CpuBurner {
public:
    CpuBurner()
    {
        for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i)
            m_threads.emplace_back([this] {
                volatile double x = 1;
                while (!m_stop.load(std::memory_order_relaxed))
                    for (int k = 0; k < 10000; ++k)
                        x = x * 1.0000001 + 1e-9;
            });
    }
    ~CpuBurner()
    {
        m_stop.store(true);
        for (auto& t : m_threads)
            t.join();
    }
    CpuBurner(const CpuBurner&) = delete;
    CpuBurner& operator=(const CpuBurner&) = delete;

    size_t threads() const { return m_threads.size(); }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

} // namespace quorvane::bench
