// Round trips of small DIMSE messages over a loopback association: each
// C-ECHO request and response is one PDU, which must go out at once rather
// than wait for the peer's delayed acknowledgement (about 40 ms a message
// when a PDU leaves in more than one small write without TCP_NODELAY).
#include "tagstream/net/tests/storingscp.h"

#include <benchmark/benchmark.h>

using namespace NNetTest;

static void BM_EchoRoundTrip(benchmark::State& state) {
    CScpServer server;
    if (!server.IsListening()) {
        state.SkipWithError("no listener");
        return;
    }
    std::unique_ptr<IDcmAssocRQ> assoc =
        IDcmListener::CreateAssocRQ(L"127.0.0.1", server.Port(), ref_ptr<IDcmFeedback>());
    if (!assoc || !assoc->Request(CString::FromUtf8(kOwnAE), L"LUMIVUE",
                                  {NDcm::CPresCtxt(CGUID(kVerification), CGUID(kImplicitLE))})) {
        state.SkipWithError("no association");
        return;
    }
    for (auto _ : state) {
        NDcm::CCommandRQ echo(NDcm::msgCEcho, CGUID(kVerification), CGUID());
        if (!assoc->PerformRequest(nullptr, nullptr, &echo, nullptr)) {
            state.SkipWithError("echo failed");
            break;
        }
    }
    assoc->Release();
}
BENCHMARK(BM_EchoRoundTrip)->Unit(benchmark::kMicrosecond);
