// Makes what the store-open programs read: a CT series of 500 images
// (512 x 512, 16 bits) saved by the study store into <folder>/STORED, and
// the private registry of our program below <folder>/root (two monitor
// groups of one monitor each, a desktop on the first).
//   storeopen_make <folder>
#include "basecraft/gkey.h"
#include "basecraft/guidgen.h"
#include "ctmedium.h"
#include "storeopen/storeopen_common.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

bool MakeStudy(const std::string& base) {
    // A medium indexed by DCMTK, which the store loads and saves.
    const std::string source = base + "/SRC";
    const bool saved = NBench::WriteCTMedium(source, NStoreOpen::kImages) &&
                       NBench::SaveCTMedium(source, NStoreOpen::StudyFolder(base));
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
