// Round trips of small DIMSE messages over a loopback association: each
// C-ECHO request and response is one PDU, which must go out at once rather
// than wait for the peer's delayed acknowledgement (about 40 ms a message
// when a PDU leaves in more than one small write without TCP_NODELAY).
#include "tagstream/net/listener.h"
#include "tagstream/net/tests/netpeer.h"

#include <benchmark/benchmark.h>

#include <future>

using namespace NNetTest;

static void BM_EchoRoundTrip(benchmark::State& state) {
    unsigned port = 0;
    std::unique_ptr<IDcmListener> listener;
    for (int tries = 0; !listener && tries < 5; ++tries) listener = IDcmListener__CreateInstance(port = FreePort());
    if (!listener) {
        state.SkipWithError("no listener");
        return;
    }
    auto served = std::async(std::launch::async, [&] {
        std::unique_ptr<IDcmAssocAC> assoc = listener->Accept(ref_ptr<IDcmFeedback>());
        if (!assoc || !assoc->ReceiveRequest()) return 0;
        assoc->AcceptPresCtxt(0, RG<CGUID>{CGUID(kImplicitLE)});
        return assoc->Accept() ? AnswerEchoes(dynamic_cast<NDcm::CAssoc&>(*assoc)) : 0;
    });
    std::unique_ptr<IDcmAssocRQ> assoc = IDcmListener::CreateAssocRQ(L"127.0.0.1", port, ref_ptr<IDcmFeedback>());
    if (!assoc || !assoc->Request(L"BENCH", L"LUMIVUE", {NDcm::CPresCtxt(CGUID(kVerification), CGUID(kImplicitLE))})) {
        state.SkipWithError("no association");
        return;
    }
    auto& raw = dynamic_cast<NDcm::CAssoc&>(*assoc);
    WORD id = 0;
    int contextId = 0;
    Bytes response;
    for (auto _ : state) {
        const Bytes echo = EchoRQ(++id);
        if (!raw.SendPData(1, 0x03, echo.data(), DWORD(echo.size())) || !ReadCommand(raw, &contextId, &response)) {
            state.SkipWithError("echo failed");
            break;
        }
    }
    assoc->Release();
    served.wait();
}
BENCHMARK(BM_EchoRoundTrip)->Unit(benchmark::kMicrosecond);
