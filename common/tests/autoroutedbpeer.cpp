// The local database service double for the auto-route tests, a program of
// its own:   autoroutedbpeer <pipe>
// serves the pipe until killed and prints each trigger it receives as
// "Trigger <study>|<uids>|<trigger>|<origin>|<flag>" before it answers.
#include "svcbridge/database/tests/localserverdouble.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

class CTriggerPrintingServer : public NLocalServerTest::CRecordingServer {
public:
    using CRecordingServer::CRecordingServer;

protected:
    bool Trigger(CGUID study, const RG<CGUID>& uids, unsigned int kind, CGUID origin, bool flag) override {
        std::printf("Trigger %s|%s|%u|%s|%d\n", study.ToString().ToUtf8().c_str(),
                    CGUID::Join(uids, L",").ToUtf8().c_str(), kind, origin.ToString().ToUtf8().c_str(), flag ? 1 : 0);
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
        CString::FromUtf8(argv[1]), [state] { return new CTriggerPrintingServer(state); }));
    if (!listener->CreateThreadEx(nullptr, false)) return 3;
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}
