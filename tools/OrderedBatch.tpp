// The template part of OrderedBatch.h.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace quarvex::tools {

template <typename Result> unsigned runInOrder(const BatchJob<Result>& job, unsigned threads) {
    // A few inputs are taken ahead, so a short batch starts no more workers
    // than it has inputs.
    threads = std::clamp(threads, 1u, kMaxWorkers);
    std::deque<InputItem> ahead;
    bool exhausted = false;
    while (ahead.size() < threads) {
        auto item = job.next();
        if (!item) {
            exhausted = true;
            break;
        }
        ahead.push_back(std::move(*item));
    }
    auto take = [&]() -> std::optional<InputItem> {
        if (!ahead.empty()) {
            InputItem i = std::move(ahead.front());
            ahead.pop_front();
            return i;
        }
        if (exhausted)
            return std::nullopt;
        auto item = job.next();
        exhausted = !item;
        return item;
    };
    auto alone = [&] {
        while (auto item = take()) {
            Result r = job.work(*item);
            if (!job.report(*item, r))
                return;
        }
    };
    unsigned wanted = static_cast<unsigned>(std::min<std::size_t>(threads, ahead.size()));
    if (wanted <= 1) {
        alone();
        return 0;
    }

    struct Slot {
        InputItem item;
        std::optional<Result> result;
    };
    // `m` guards the window and the results; `sourceMutex` the inputs, so a
    // slow list (a pipe still being written) holds up no finished result.
    std::mutex m, sourceMutex;
    std::condition_variable doneCv, roomCv;
    std::deque<Slot> waiting; // taken inputs from number `base` on, in order
    std::size_t base = 0, taken = 0, window = 0;
    bool stop = false, awaiting = false, sourceDone = false;
    unsigned waitingForRoom = 0;

    auto worker = [&] {
        while (true) {
            {
                std::unique_lock lock(m);
                if (taken >= base + window && !stop) {
                    ++waitingForRoom;
                    roomCv.wait(lock, [&] { return taken < base + window || stop; });
                    --waitingForRoom;
                }
                if (stop || sourceDone)
                    return;
            }
            std::unique_lock source(sourceMutex);
            auto item = take();
            std::unique_lock lock(m);
            if (!item) {
                sourceDone = true;
                doneCv.notify_one(); // the reporting may wait for the end
                return;
            }
            std::size_t i = taken++;
            waiting.push_back({std::move(*item), std::nullopt});
            const InputItem& mine = waiting.back().item; // deque: stays in place
            lock.unlock();
            source.unlock();
            Result r = job.work(mine);
            lock.lock();
            waiting[i - base].result = std::move(r);
            if (i == base && awaiting)
                doneCv.notify_one();
        }
    };
    std::vector<std::thread> pool;
    {
        std::lock_guard lock(m);
        window = std::size_t(wanted) * 64;
    }
    for (unsigned t = 0; t < wanted; ++t) {
        try {
            pool.emplace_back(worker);
        } catch (const std::system_error&) {
            break; // as many as the system allows
        }
    }
    if (pool.empty()) {
        alone();
        return 0;
    }

    std::vector<Slot> ready;
    bool going = true;
    while (going) {
        ready.clear();
        {
            std::unique_lock lock(m);
            awaiting = true;
            doneCv.wait(lock, [&] {
                return (!waiting.empty() && waiting.front().result) ||
                       (sourceDone && waiting.empty());
            });
            awaiting = false;
            while (!waiting.empty() && waiting.front().result) {
                ready.push_back(std::move(waiting.front()));
                waiting.pop_front();
                ++base;
            }
            if (ready.empty())
                break; // all done
        }
        for (Slot& s : ready)
            if (going && !job.report(s.item, *s.result))
                going = false;
        std::lock_guard lock(m);
        stop = !going;
        if (waitingForRoom || stop)
            roomCv.notify_all();
    }
    for (auto& t : pool)
        t.join();
    return static_cast<unsigned>(pool.size());
}

} // namespace quarvex::tools
