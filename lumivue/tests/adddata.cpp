// A client of the running program's local-store service: tells it of the
// study in a folder as the local database's new data, as an importer does.
//   lumivue_test_adddata FOLDER
// Prints the added study's UID; exits 1 when the service cannot be reached
// or takes nothing from the folder.
#include "platform/cstring.h"
#include "svcbridge/database/localclient.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // The pipe the program starts its service on.
    const wchar_t* const pipe = L"\\\\.\\pipe\\Ostrel2\\Database\\ClientInterface";
    ref_ptr<CSDB_Local_Client> client(new CSDB_Local_Client(L"test importer"));
    if (client->Open(CSProtocol::typeNamedPipe, pipe, 10000, nullptr, nullptr) != 1) {
        std::fprintf(stderr, "the service does not answer\n");
        return 1;
    }
    CGUID added;
    const bool ok = client->AddData(CString::FromUtf8(argv[1]), RG<CGUID>(), CString(), false, &added);
    client->Close();
    if (!ok) {
        std::fprintf(stderr, "the service took nothing from %s\n", argv[1]);
        return 1;
    }
    std::printf("%s\n", added.ToString().ToUtf8().c_str());
    return 0;
}
