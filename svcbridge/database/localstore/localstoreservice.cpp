// The local study store's database service, the program the workstation
// starts as its own child when it runs on its embedded configuration:
//   lumivue_dbservice <pipe> [--serial <number>] [--folders <file>] [--config <file>]
// With the installation's serial number it makes the UIDs an update of a
// stored study needs; without one it refuses updates. With a folders file
// it keeps its index there (the studies, their objects and folders), opens
// it again at its next start without reading the folders, and makes it anew
// from the study folders beside the file when it is missing or damaged;
// without one its index lives as long as the process. It serves the local
// database protocol on the pipe until it is ended (SIGTERM), also when the
// workstation ends without ending it. The images it saves get icons drawn
// without a display library. With a configuration document (the signed
// "registry.xml" the workstation reads) it reads its keys from there.
#include "basecraft/gkey.h"
#include "basecraft/guidgen.h"
#include "svcbridge/configdocument.h"
#include "svcbridge/database/localstore/storeicons.h"
#include "svcbridge/database/localstore/storeindex.h"
#include "svcbridge/database/localstore/storesession.h"
#include "svcbridge/database/localstore/updatefolders.h"

#include "platform/signals.h"
#include "tagstream/charsetinfo.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

int Usage(const char* program) {
    std::fprintf(stderr, "usage: %s <pipe> [--serial <number>] [--folders <file>] [--config <file>]\n", program);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc % 2 != 0) return Usage(argv[0]);
    const char* serial = nullptr;
    const char* folders = nullptr;
    const char* config = nullptr;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--serial") == 0)
            serial = argv[i + 1];
        else if (std::strcmp(argv[i], "--folders") == 0)
            folders = argv[i + 1];
        else if (std::strcmp(argv[i], "--config") == 0)
            config = argv[i + 1];
        else
            return Usage(argv[0]);
    }
    if (serial && !CGUID::InitGenerator(OSTREL_UID_APPL_DATABASE, CString::FromUtf8(serial))) {
        std::fprintf(stderr, "%s: %s is no serial number\n", argv[0], serial);
        return 2;
    }
    if (!NPlat::EndWithParent()) return 4;
    // The workstation's application key, where its settings are kept.
    CGKey::SetAppBaseKeyName(L"Lumivue", L"8.0", L"8.0");
    if (config) NSvcBridge::LoadConfigDocument(argv[0], config);
    NLocalStore::InstallIcons();
    const CString file = folders ? CString::FromUtf8(folders) : CString();
    if (folders && !NLocalStore::SetAsideWhenDamaged(file)) return 5;
    // Opened before the pipe is served: the first query sees every kept study.
    static std::unique_ptr<NLocalStore::SStore> store;
    try {
        store = std::make_unique<NLocalStore::SStore>(file);
    } catch (const NPlat::CSqliteError& error) {
        std::fprintf(stderr, "%s: the study index cannot be used: %s\n", folders, error.what());
        return 5;
    }
    // The folders the settings name by their macros, the work folder's among them.
    CGKey::AddFolderExpands();
    store->workFolder = NLocalStore::ReadWorkFolder();
    NLocalStore::SIndexStart start;
    if (!NLocalStore::OpenStoreIndex(store.get(), &start)) return 5;
    // The merged update folders that a kill left before their removal.
    const long long leftUpdates = NLocalStore::RemoveLeftMergedUpdates(store.get());
    if (folders)
        std::fprintf(stderr,
                     "%s: %s: %lld studies, %lld unfinished changes ended, %lld gone studies dropped,"
                     " %lld merged update folders removed\n",
                     folders, start.rebuilt ? "index made anew from the study folders" : "index opened", start.studies,
                     start.ended, start.dropped, leftUpdates);
    ref_ptr<NLocalStore::CLocalStoreService> listener(
        new NLocalStore::CLocalStoreService(CString::FromUtf8(argv[1]), store.get()));
    store->listener = listener.get();
    if (!listener->CreateThreadEx(nullptr, false)) {
        std::fprintf(stderr, "%s: the pipe %s cannot be served\n", argv[0], argv[1]);
        return 3;
    }
    // Every answer names the character sets of its texts in their scan
    // order: its tables are read while the workstation is still starting,
    // not by its first query.
    (void)NDcm::CCharsetInfo::GetScanOrder();
    NPlat::WaitForever();
}
