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
    // list does not pile up results in memory. Each side wakes the other only
    // when it is waiting, and the reporting takes every finished result in
    // order at once, so a batch of small files costs few wake-ups.
    const std::size_t window = std::size_t(threads) * 64;
    constexpr std::size_t kNobody = static_cast<std::size_t>(-1);
    std::vector<std::optional<Identification>> results(paths.size());
    std::mutex m;
    std::condition_variable doneCv, roomCv;
    std::atomic<std::size_t> nextJob{0};
    std::size_t reported = 0;
    std::size_t awaited = kNobody; // the result the reporting waits for
    unsigned waitingForRoom = 0;

    auto worker = [&] {
        while (true) {
            std::size_t i = nextJob.fetch_add(1);
            if (i >= paths.size())
                return;
            {
                std::unique_lock lock(m);
                if (i >= reported + window) {
                    ++waitingForRoom;
                    roomCv.wait(lock, [&] { return i < reported + window; });
                    --waitingForRoom;
                }
            }
            Identification r = engine.identifyFile(paths[i]);
            std::lock_guard lock(m);
            results[i] = std::move(r);
            if (i == awaited)
                doneCv.notify_one();
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back(worker);
    std::vector<Identification> ready;
    for (std::size_t i = 0; i < paths.size();) {
        ready.clear();
        {
            std::unique_lock lock(m);
            awaited = i;
            doneCv.wait(lock, [&] { return results[i].has_value(); });
            awaited = kNobody;
            for (std::size_t j = i; j < paths.size() && results[j]; ++j) {
                ready.push_back(std::move(*results[j]));
                results[j].reset();
            }
        }
        for (const Identification& r : ready)
            report(i++, r);
        std::lock_guard lock(m);
        reported = i;
        if (waitingForRoom)
            roomCv.notify_all();
    }
    for (auto& t : pool)
        t.join();
}

} // namespace quarvex::tools
