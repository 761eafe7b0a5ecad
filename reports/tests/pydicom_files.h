// The path of one of pydicom's test files, for tests that read real DICOM
// files (the program that builds them names LV_PYDICOM_PYTHON).
#pragma once

#include "testsupport/tempdir.h"

#include <string>

namespace NTest {

inline std::string PydicomTestFile(const char* name) {
    std::string out;
    Run(std::string(LV_PYDICOM_PYTHON) +
            " -c 'import pydicom.data as d, os; print(os.path.dirname(d.__file__))' 2>/dev/null",
        &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out + "/test_files/" + name;
}

} // namespace NTest
