// The connection service, the program the workstation starts as its own
// child beside the database service:
//   lumivue_cnservice <pipe> --database <pipe> --store <folder> --spool <folder> [--serial <number>]
//                     [--config <file>]
// It serves the connection protocol on its pipe (destinations, origins and
// transmission parameters from the application key's "ConnectionService"
// settings, the receive jobs, the transmissions of its persistent send
// queue in <spool>/sendqueue.db, the imports by C-MOVE, the progress events
// to every client), and
// receives objects on the port of its transmission parameters into the
// store's folders, which it gives to the database service on the other pipe.
// It ends with its parent; at its start it first gives the database service
// what a run before it received but could not hand over. With a
// configuration document (the signed "registry.xml" the workstation reads)
// it reads its settings from there.
#include "basecraft/gkey.h"
#include "basecraft/guidgen.h"
#include "basecraft/logstream.h"
#include "forwardia/forwardiaprotocol.h"
#include "platform/signals.h"
#include "svcbridge/configdocument.h"
#include "svcbridge/connection/service/cnsession.h"
#include "svcbridge/connection/service/cnsettings.h"
#include "svcbridge/connection/service/cntransmissions.h"
#include "svcbridge/connection/service/move/moveservice.h"
#include "svcbridge/connection/service/storereceiver.h"
#include "svcbridge/database/localstore/storeicons.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

int Usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s <pipe> --database <pipe> --store <folder> --spool <folder> [--serial <number>]"
                 " [--config <file>]\n",
                 program);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc % 2 != 0) return Usage(argv[0]);
    const char* database = nullptr;
    const char* store = nullptr;
    const char* spool = nullptr;
    const char* serial = nullptr;
    const char* config = nullptr;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--database") == 0)
            database = argv[i + 1];
        else if (std::strcmp(argv[i], "--store") == 0)
            store = argv[i + 1];
        else if (std::strcmp(argv[i], "--spool") == 0)
            spool = argv[i + 1];
        else if (std::strcmp(argv[i], "--serial") == 0)
            serial = argv[i + 1];
        else if (std::strcmp(argv[i], "--config") == 0)
            config = argv[i + 1];
        else
            return Usage(argv[0]);
    }
    if (!database || !store || !spool) return Usage(argv[0]);
    if (serial && !CGUID::InitGenerator(OSTREL_UID_APPL_DICOM, CString::FromUtf8(serial))) {
        std::fprintf(stderr, "%s: %s is no serial number\n", argv[0], serial);
        return 2;
    }
    if (!NPlat::EndWithParent()) return 4;
    // Its warnings too on the standard error, with its errors: a peer
    // refused, a send that will be tried again, which an administrator must see.
    g_logstrm.SetLevel(CGLogStream::HIGH);
    g_logstrm.SetType(CGLogStream::TRACE);
    // The workstation's application key, where its settings are kept.
    CGKey::SetAppBaseKeyName(L"Lumivue", L"8.0", L"8.0");
    if (config) NSvcBridge::LoadConfigDocument(argv[0], config);
    NLocalStore::InstallIcons();
    static NCnService::SService service;
    static ref_ptr<NCnService::CCnListener> listener;
    service.broadcast = [](unsigned long id, const RG<unsigned char>& block) {
        if (listener) listener->Broadcast(id, block);
    };
    static NCnService::CReceiveTable receives(service.broadcast);
    service.receives = &receives;
    static NCnMove::CCnMoveImports imports(service.broadcast);
    service.jobs.imports = &imports;
    static NCnService::CStoreReceiver receiver(
        {CString::FromUtf8(database), CString::FromUtf8(store), CString::FromUtf8(spool)}, &receives);
    static NCnMove::COwnMoves ownMoves;
    imports.SetOwnMoves(&ownMoves);
    receiver.SetOwnMoves(&ownMoves);
    receiver.AddPendingFolders();
    // The transmission queue beside the spool's files; what a kill left
    // running is queued again before the first client is served.
    static std::unique_ptr<NCnService::CCnTransmissions> transmissions;
    try {
        transmissions = std::make_unique<NCnService::CCnTransmissions>(CString::FromUtf8(database),
                                                                       CString::FromUtf8(spool), service.broadcast);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: the transmission queue cannot be opened: %s\n", argv[0], error.what());
        return 3;
    }
    service.jobs.transmissions = transmissions.get();
    // A study received from a node is a trigger of its own.
    receiver.SetStudyReceived([](const CGUID& study, const CGUID& origin) {
        transmissions->OnTrigger(study, RG<CGUID>(), eForwardiaStudyReceived, origin);
    });
    const NCnService::SReceiveSettings settings = NCnService::ReadReceiveSettings();
    if (settings.port != 0 && !receiver.Listen(settings.port)) {
        std::fprintf(stderr, "%s: port %u cannot be listened on\n", argv[0], settings.port);
        return 3;
    }
    listener = ref_ptr<NCnService::CCnListener>(new NCnService::CCnListener(CString::FromUtf8(argv[1]), &service));
    if (!listener->CreateThreadEx(nullptr, false)) {
        std::fprintf(stderr, "%s: the pipe %s cannot be served\n", argv[0], argv[1]);
        return 3;
    }
    NPlat::WaitForever();
}
