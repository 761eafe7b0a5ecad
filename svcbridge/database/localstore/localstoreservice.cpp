// The local study store's database service, the program the workstation
// starts as its own child when it runs on its embedded configuration:
//   lumivue_dbservice <pipe> [<serial number>]
// With the installation's serial number it makes the UIDs an update of a
// stored study needs; without one it refuses updates. It serves the local database protocol on the pipe until it is ended
// (SIGTERM), also when the workstation ends without ending it; its index
// lives as long as the process.
#include "basecraft/guidgen.h"
#include "svcbridge/database/localstore/storesession.h"

#include "platform/signals.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s <pipe> [<serial number>]\n", argv[0]);
        return 2;
    }
    if (argc == 3 && !CGUID::InitGenerator(OSTREL_UID_APPL_DATABASE, CString::FromUtf8(argv[2]))) {
        std::fprintf(stderr, "%s: %s is no serial number\n", argv[0], argv[2]);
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
