// Makes what the store-open programs read: a CT series of 500 images
// (512 x 512, 16 bits) saved by the study store into <folder>/STORED, and
// the private registry of our program below <folder>/root (two monitor
// groups of one monitor each, a desktop on the first).
//   storeopen_make <folder>
#include "basecraft/gkey.h"
#include "basecraft/guidgen.h"
#include "basecraft/guidts.h"
#include "caseshelf/loadstrategy.h"
#include "caseshelf/savestrategy.h"
#include "ctimage.h"
#include "modelcore/patient.h"
#include "modelcore/study.h"
#include "storeopen/storeopen_common.h"
#include "tagstream/strm.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

CString W(const std::string& path) { return CString::FromUtf8(path); }

bool MakeStudy(const std::string& base) {
    const std::string source = base + "/SRC";
    fs::create_directories(source + "/CT");
    for (int i = 0; i < NStoreOpen::kImages; ++i) {
        NDcm::CSet set;
        NBench::FillCTImage(&set, i);
        char name[16];
        std::snprintf(name, sizeof name, "/CT/I%07d", i);
        NDcm::PART10INFO info{set.GetUID(NDcm::tagSOPClassUID), set.GetUID(NDcm::tagSOPInstanceUID),
                              NDcm::uidTSExplicitLittleEndian};
        NDcm::CStrm strm(NDcm::CStrm::modeWrite);
        if (!strm.Open(W(source + name)) || !strm.WritePart10Header(info, CString()) || !strm.WriteSet(set))
            return false;
    }
    // A medium indexed by DCMTK, which the store loads and saves.
    if (std::system(("cd " + source + " && dcmmkdir -q +r +id . CT >/dev/null 2>&1").c_str()) != 0) return false;
    std::unique_ptr<CDPatient> patient =
        NCaseShelf::CLoadStrategy(W(source), false, false).LoadForeign(CGUID(L"1.2.999.31.4107.1.1"), {}, {});
    const bool saved = patient && NCaseShelf::CSaveStrategy(W(NStoreOpen::StudyFolder(base)),
                                                            NCaseShelf::CSaveStrategy::typeStudy, CString())
                                      .SaveStudy(*patient->GetStudy(0), nullptr, COstrelTick());
    fs::remove_all(source);
    return saved;
}

void Configure() {
    CGKey app, group0, group1, desk;
    app.OpenApp(CString(), true);
    group0.OpenVestral(L"Monitors\\Group 0", true);
    group0.SetTagCString(L"MonitorLayout", L"1 1");
    group1.OpenVestral(L"Monitors\\Group 1", true);
    group1.SetTagCString(L"MonitorLayout", L"1 1");
    desk.OpenApp(L"Desk", true);
    desk.SetTagCString(L"MonitorGroups", L"1");
    // Without button bars the series area is the whole monitor.
    CGKey user;
    user.OpenUser(desk, CString(), true);
    user.SetTagInt(L"ShowScrollButtons", 0);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: storeopen_make <folder>\n");
        return 2;
    }
    const std::string base = fs::absolute(argv[1]).string();
    fs::remove_all(base);
    fs::create_directories(NStoreOpen::RootFolder(base));
    ::setenv("LUMIVUE_ROOT", NStoreOpen::RootFolder(base).c_str(), 1);
    CGKey::SetUseRegistry(true);
    CGKey::SetAppBaseKeyName(L"Lumivue", L"8.0", L"8.0");
    CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"31337");
    Configure();
    if (!MakeStudy(base)) {
        std::fprintf(stderr, "the study could not be made\n");
        return 1;
    }
    return 0;
}
