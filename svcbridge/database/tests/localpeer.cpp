// A local database client as a program of its own, for the tests that lock
// studies from processes of other users:
//   localpeer <pipe> <study> <user>   asks for a write lock of kind 2 on the
//                                     study, naming user in the request, and
//                                     prints the answer as "granted <0|1>",
//                                     "user <holder>", "computer <holder's>"
// Exits 0 when granted, 1 when refused, 3 when no session opened.
#include "svcbridge/database/localclient.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <pipe> <study> <user>\n", argv[0]);
        return 2;
    }
    ref_ptr<CSDB_Local_Client> client(new CSDB_Local_Client(L"peer"));
    if (client->Open(CSProtocol::typeNamedPipe, CString::FromUtf8(argv[1]).GetString(), 10000) != 1) return 3;
    EDB_LockResult result{};
    EDBError error{};
    CString user = CString::FromUtf8(argv[3]), computer;
    COleDateTime time;
    const bool granted = client->GetWriteLock(CGUID(CString::FromUtf8(argv[2])), L"Viewer", EDB_LockType{2}, &result,
                                              &error, &user, &computer, &time);
    std::printf("granted %d\nuser %s\ncomputer %s\n", granted ? 1 : 0, user.ToUtf8().c_str(),
                computer.ToUtf8().c_str());
    client->Close();
    return granted ? 0 : 1;
}
