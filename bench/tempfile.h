// A file the benchmarks write once into the temporary folder, removed when
// the program ends.
#pragma once

#include <cstdio>
#include <string>

namespace NBench {

struct CTempFile {
    std::string path;
    ~CTempFile() {
        if (!path.empty()) std::remove(path.c_str());
    }
};

} // namespace NBench
