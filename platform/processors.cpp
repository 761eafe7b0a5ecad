#include "platform/processors.h"

#include <sched.h>

#include <algorithm>
#include <exception>
#include <future>
#include <system_error>
#include <thread>
#include <vector>

namespace NPlat {

unsigned UsableProcessorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<unsigned>(count);
    }
    const unsigned all = std::thread::hardware_concurrency();
    return all > 0 ? all : 1;
}

void RunInParts(std::size_t n, std::size_t perPart, unsigned maxParts,
                const std::function<void(std::size_t, std::size_t)>& part) {
    if (n == 0) return;
    const std::size_t most = std::min<std::size_t>(UsableProcessorCount(), std::max(maxParts, 1u));
    const std::size_t parts = std::clamp<std::size_t>(n / std::max<std::size_t>(perPart, 1), 1, most);
    std::exception_ptr failed;
    std::vector<std::future<void>> others;
    others.reserve(parts - 1);
    for (std::size_t p = 1; p < parts; ++p) {
        const std::size_t begin = n * p / parts, end = n * (p + 1) / parts;
        try {
            others.push_back(std::async(std::launch::async, part, begin, end));
        } catch (const std::system_error&) {
            try {
                part(begin, end); // no thread to be had: this one does the part
            } catch (...) {
                if (!failed) failed = std::current_exception();
            }
        }
    }
    try {
        part(0, n / parts);
    } catch (...) {
        if (!failed) failed = std::current_exception();
    }
    for (std::future<void>& other : others) {
        try {
            other.get();
        } catch (...) {
            if (!failed) failed = std::current_exception();
        }
    }
    if (failed) std::rethrow_exception(failed);
}

} // namespace NPlat
