// Test peer of the archive tests: another process of the computer that
// uses the archive. Opens an archive client to the node given (port, AE
// title, archive id), says "open", and keeps it until it is ended.
#include "authority/authority.h"
#include "authority/noauthority.h"
#include "basecraft/guidgen.h"
#include "tasklane/sources/archive/clientarcheon.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"115");
    CAuthority::Instance()->SetAuthorityImpl(new CNoAuthority);
    if (!CAuthority::Instance()->Authenticate()) return 3;
    CSource source(CString::FromUtf8(argv[2]), L"127.0.0.1", static_cast<unsigned>(std::stoul(argv[1])));
    source.SetType(L"Archeon");
    source.SetID(CString::FromUtf8(argv[3]));
    ref_ptr<CClientArcheon> client(new CClientArcheon(nullptr, source, CGUID(L"1.2.3")));
    if (!client->Open()) return 4;
    std::printf("open\n");
    std::fflush(stdout);
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}
