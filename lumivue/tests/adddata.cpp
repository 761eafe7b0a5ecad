// A client of the running program's local-store service: tells it of the
// study in a folder as the local database's new data, as an importer does.
//   lumivue_test_adddata FOLDER [STUDY-UID STORE-FOLDER]
// With a study and a store folder, FOLDER is a file set of any kind (a
// medium's, DCMTK's): its study is first saved into STORE-FOLDER as a study
// of the store, as an importer of media does, and that folder is added.
// Prints the added study's UID; exits 1 when the import fails, the service
// cannot be reached or takes nothing from the folder.
#include "basecraft/guidgen.h"
#include "basecraft/ostreltick.h"
#include "caseshelf/loadstrategy.h"
#include "caseshelf/savestrategy.h"
#include "modelcore/patient.h"
#include "platform/cstring.h"
#include "svcbridge/database/localclient.h"

#include <cstdio>

namespace {

bool Import(const CString& fileSet, const CGUID& study, const CString& store) {
    std::unique_ptr<CDPatient> patient = NCaseShelf::CLoadStrategy(fileSet, false, false).LoadForeign(study, {}, {});
    if (!patient || patient->GetStudyCount() != 1) return false;
    NCaseShelf::CSaveStrategy saver(store, NCaseShelf::CSaveStrategy::typeStudy, CString());
    const bool saved = saver.SaveStudy(*patient->GetStudy(0), nullptr, COstrelTick());
    // The files the save refused are named; the rest is imported.
    for (const CString& file : saver.GetRefusedFiles()) std::fprintf(stderr, "refused: %s\n", file.ToUtf8().c_str());
    return saved;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: %s FOLDER [STUDY-UID STORE-FOLDER]\n", argv[0]);
        return 2;
    }
    CString folder = CString::FromUtf8(argv[1]);
    if (argc == 4) {
        CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"42");
        const CString store = CString::FromUtf8(argv[3]);
        if (!Import(folder, CGUID(CString::FromUtf8(argv[2])), store)) {
            std::fprintf(stderr, "the study %s of %s could not be saved into %s\n", argv[2], argv[1], argv[3]);
            return 1;
        }
        folder = store;
    }
    // The pipe the program starts its service on.
    const wchar_t* const pipe = L"\\\\.\\pipe\\Ostrel2\\Database\\ClientInterface";
    ref_ptr<CSDB_Local_Client> client(new CSDB_Local_Client(L"test importer"));
    if (client->Open(CSProtocol::typeNamedPipe, pipe, 10000, nullptr, nullptr) != 1) {
        std::fprintf(stderr, "the service does not answer\n");
        return 1;
    }
    CGUID added;
    const bool ok = client->AddData(folder, RG<CGUID>(), CString(), false, &added);
    client->Close();
    if (!ok) {
        std::fprintf(stderr, "the service took nothing from %s\n", folder.ToUtf8().c_str());
        return 1;
    }
    std::printf("%s\n", added.ToString().ToUtf8().c_str());
    return 0;
}
