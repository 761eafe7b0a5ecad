// The test double of the connection service in a process of its own.
//   cnservicepeer <pipe> <log file> [study file...]   serves until it is killed
#include "svcbridge/connection/tests/cnservicedouble.h"
#include "testsupport/logcapture.h"

#include <chrono>
#include <cstdio>
#include <thread>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <pipe> <log file> [study file...]\n", argv[0]);
        return 2;
    }
    NTest::CLogCapture log(argv[2]);
    for (int i = 3; i < argc; ++i) NCnTest::StudyFiles().push_back(argv[i]);
    ref_ptr<NCnTest::CServiceDoubleListener> listener(new NCnTest::CServiceDoubleListener(CString::FromUtf8(argv[1])));
    if (!listener->CreateThreadEx(nullptr, false)) return 3;
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}
