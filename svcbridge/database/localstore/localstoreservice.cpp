// The local study store's database service, the program the workstation
// starts as its own child when it runs on its embedded configuration:
//   lumivue_dbservice <pipe>
// It serves the local database protocol on the pipe until it is ended
// (SIGTERM), also when the workstation ends without ending it; its index
// lives as long as the process.
#include "svcbridge/database/localstore/storesession.h"

#include "platform/signals.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <pipe>\n", argv[0]);
        return 2;
    }
    if (!NPlat::EndWithParent()) return 4;
    static NLocalStore::SStore store;
    ref_ptr<NLocalStore::CLocalStoreService> listener(
        new NLocalStore::CLocalStoreService(CString::FromUtf8(argv[1]), &store));
    store.listener = listener.get();
    if (!listener->CreateThreadEx(nullptr, false)) {
        std::fprintf(stderr, "%s: the pipe %s cannot be served\n", argv[0], argv[1]);
        return 3;
    }
    NPlat::WaitForever();
}
