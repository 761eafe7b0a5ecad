// The database service double as a program of its own, for the tests
// that run client and service in two processes:
//   qrpeer <pipe> <port>   serves "OSTREL-DBS-QR" on the pipe, answering
//                          queries from the query/retrieve SCP "QRSCP" on
//                          the port of this computer, until it is killed
#include "svcbridge/database/tests/qrdouble.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <pipe> <port>\n", argv[0]);
        return 2;
    }
    const CString pipe = CString::FromUtf8(argv[1]);
    const unsigned port = static_cast<unsigned>(std::stoul(argv[2]));
    auto state = std::make_shared<NQrTest::SDoubleState>();
    state->folders = RG<CString>{L"Inbox", L"Teaching"};
    state->query = [port](const NDcm::CSet& query, RGQ<NDcm::CSet>* results) {
        return NQrTest::FindOnNode(port, L"QRSCP", query, results);
    };
    ref_ptr<NQrTest::CQRDoubleListener> listener(new NQrTest::CQRDoubleListener(pipe, state));
    if (!listener->CreateThreadEx(nullptr, false)) return 3;
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}
