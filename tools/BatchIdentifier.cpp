#include "tools/BatchIdentifier.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace quarvex::tools {

void identifyInOrder(const Engine& engine, const std::vector<std::string>& paths, unsigned threads,
                     const std::function<void(std::size_t, const Identification&)>& report) {
    if (threads <= 1 || paths.size() <= 1) {
        for (std::size_t i = 0; i < paths.size(); ++i)
            report(i, engine.identifyFile(paths[i]));
        return;
    }
    // Workers stay at most `window` files ahead of the reporting, so a huge
    // list does not pile up results in memory.
    const std::size_t window = std::size_t(threads) * 64;
    std::vector<std::optional<Identification>> results(paths.size());
    std::mutex m;
    std::condition_variable doneCv, roomCv;
    std::atomic<std::size_t> nextJob{0};
    std::size_t reported = 0;

    auto worker = [&] {
        while (true) {
            std::size_t i = nextJob.fetch_add(1);
            if (i >= paths.size())
                return;
            {
                std::unique_lock lock(m);
                roomCv.wait(lock, [&] { return i < reported + window; });
            }
            Identification r = engine.identifyFile(paths[i]);
            std::lock_guard lock(m);
            results[i] = std::move(r);
            doneCv.notify_one();
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back(worker);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        Identification r;
        {
            std::unique_lock lock(m);
            doneCv.wait(lock, [&] { return results[i].has_value(); });
            r = std::move(*results[i]);
            results[i].reset();
        }
        report(i, r);
        {
            std::lock_guard lock(m);
            reported = i + 1;
        }
        roomCv.notify_all();
    }
    for (auto& t : pool)
        t.join();
}

} // namespace quarvex::tools
