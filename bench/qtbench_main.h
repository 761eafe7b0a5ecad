// The main of a benchmark program that draws through the window layer's Qt
// backend: the backend stands for the whole run of the benchmarks.
#pragma once

#include "platform/ui/qtbackend.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>

class CWinApp;

namespace NBench {

// Runs the benchmarks named on the command line, then beforeRemove while
// the backend still stands; 2 when the backend does not start (no display
// where one is needed: say how to get one in hint).
inline int RunWithQtBackend(int argc, char** argv, CWinApp* app, const char* hint,
                            const std::function<void()>& beforeRemove = {}) {
    if (!NUi::InstallQtBackend(app)) {
        std::fprintf(stderr, "the window layer's Qt backend did not start: %s\n", hint);
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    int rc = 1;
    if (!benchmark::ReportUnrecognizedArguments(argc, argv)) {
        benchmark::RunSpecifiedBenchmarks();
        rc = 0;
    }
    benchmark::Shutdown();
    if (beforeRemove) beforeRemove();
    NUi::RemoveQtBackend();
    return rc;
}

} // namespace NBench
