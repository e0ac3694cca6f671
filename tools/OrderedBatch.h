// Works through a stream of inputs on several threads and hands each result
// to a callback in the inputs' order, as soon as it and all before it are
// done. Inputs are taken from the source only as the work reaches them, and
// only a bounded window of results waits for its turn, so a list of any
// length costs the memory of that window.
#pragma once

#include "tools/InputSource.h"

#include <functional>
#include <optional>

namespace quarvex::tools {

// Threads beyond this bring nothing but memory and scheduling cost.
inline constexpr unsigned kMaxWorkers = 64;

template <typename Result> struct BatchJob {
    std::function<std::optional<InputItem>()> next; // called on one thread at a time
    std::function<Result(const InputItem&)> work;   // called on any thread
    // Called on the calling thread, in input order; false stops the batch.
    std::function<bool(const InputItem&, Result&)> report;
};

// Runs on at most `threads` workers, fewer when there are fewer inputs or
// when no more threads can be created (then the calling thread does the
// work itself). Returns the number of workers used (0: the calling thread).
template <typename Result> unsigned runInOrder(const BatchJob<Result>& job, unsigned threads);

} // namespace quarvex::tools

#include "tools/OrderedBatch.tpp"
