// The local database service double as a program of its own, for the tests
// that reach the service from Common in a second process:
//   dbservicepeer <pipe>   serves the pipe until killed, printing each
//                          study-properties request as "<study> <command>"
//                          before it answers
#include "svcbridge/database/tests/localserverdouble.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

class CPrintingServer : public NLocalServerTest::CRecordingServer {
public:
    using CRecordingServer::CRecordingServer;

protected:
    bool SetStudyProperties(CGUID study, const NDcm::CSet& set) override {
        std::printf("%s %s\n", study.ToString().ToUtf8().c_str(),
                    set.GetString(NDcm::CTag(0x3109, 0x1230)).ToUtf8().c_str());
        std::fflush(stdout);
        return true;
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <pipe>\n", argv[0]);
        return 2;
    }
    auto state = std::make_shared<NLocalServerTest::SServerState>();
    ref_ptr<NLocalServerTest::CListener> listener(new NLocalServerTest::CListener(
        CString::FromUtf8(argv[1]), [state] { return new CPrintingServer(state); }));
    if (!listener->CreateThreadEx(nullptr, false)) return 3;
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}
