// Times the engine alone: package load (file read and checks), the first
// identification (which builds the index), and each file of a list.
// Usage: quarvex-bench PACKAGE < list-of-paths
//        quarvex-bench --each PACKAGE < list-of-paths
//            one line per file: CPU microseconds per identification, then the path
#include "engine/Engine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

static double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

static double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// CPU time of the calling thread, so that other work on a shared machine
// does not count.
static double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Microseconds of CPU one identification of the file takes: the best of
// three rounds, each repeating it for at least 20 ms (or 2000 times).
static double microsecondsEach(const quarvex::Engine& engine, const std::string& path) {
    engine.identifyFile(path);
    double best = 1e300;
    for (int round = 0; round < 3; ++round) {
        int n = 0;
        const double t0 = threadCpuMs();
        double spent = 0;
        while (n < 2000 && spent < 20) {
            engine.identifyFile(path);
            ++n;
            spent = threadCpuMs() - t0;
        }
        best = std::min(best, spent * 1000 / n);
    }
    return best;
}

int main(int argc, char** argv) {
    const bool each = argc == 3 && std::string(argv[1]) == "--each";
    if (argc != 2 && !each) {
        std::cerr << "usage: quarvex-bench [--each] PACKAGE < paths\n";
        return 2;
    }
    std::vector<std::string> paths;
    for (std::string line; std::getline(std::cin, line);)
        if (!line.empty())
            paths.push_back(line);
    if (each) {
        auto engine = quarvex::Engine::fromFile(argv[2]);
        for (const auto& p : paths)
            std::printf("%.2f\t%s\n", microsecondsEach(*engine, p), p.c_str());
        return 0;
    }

    std::vector<double> loads, firsts;
    std::size_t defs = 0;
    for (int i = 0; i < 30; ++i) {
        auto t0 = Clock::now();
        auto engine = quarvex::Engine::fromFile(argv[1]);
        auto t1 = Clock::now();
        if (!paths.empty())
            engine->identifyFile(paths[0]);
        auto t2 = Clock::now();
        loads.push_back(ms(t1 - t0));
        firsts.push_back(ms(t2 - t1));
        defs = engine->definitionCount();
    }
    auto engine = quarvex::Engine::fromFile(argv[1]);
    for (const auto& p : paths) // warm the index and the page cache
        engine->identifyFile(p);
    std::vector<double> per;
    for (const auto& p : paths) {
        auto t0 = Clock::now();
        engine->identifyFile(p);
        per.push_back(ms(Clock::now() - t0));
    }
    std::printf(
        "definitions %zu\nload_ms_median %.3f\nload_ms_min %.3f\nfirst_identify_ms_median %.3f\n"
        "per_file_ms_median %.4f\nper_file_ms_p90 %.4f\nfiles %zu\n",
        defs, median(loads), *std::min_element(loads.begin(), loads.end()), median(firsts),
        median(per),
        [&] {
            auto v = per;
            std::sort(v.begin(), v.end());
            return v.empty() ? 0.0 : v[v.size() * 9 / 10];
        }(),
        per.size());
    return 0;
}
