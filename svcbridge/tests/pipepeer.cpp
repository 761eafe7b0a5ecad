// The other process of the session tests.
//   pipepeer server <pipe>   serves the test protocols, at version 4, until it is killed
//   pipepeer client <pipe>   exits 0 when a session opened and answered, else 1
#include "svcbridge/tests/sessiontesting.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

using namespace NSessionTest;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s server|client <pipe>\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    const CString pipe = CString::FromUtf8(argv[2]);
    if (mode == "server") {
        ref_ptr<CTestListener> listener(new CTestListener(pipe, 4));
        if (!listener->CreateThreadEx(nullptr, false)) return 3;
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    ref_ptr<CTestClient> client(new CTestClient());
    const bool ok = client->Open(CSProtocol::typeNamedPipe, pipe.GetString(), 3000) == 1 && client->Request("Echo");
    client->Close();
    return ok ? 0 : 1;
}
