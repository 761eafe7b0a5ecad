// An archive image of 50 frames of 512 x 512 16-bit pixels in a container
// file on a share that smbd serves on the loopback: the study loader's
// LoadIOD of it (the share mounted with the registry's account, the header
// read from the container's range) with every frame read from the share,
// beside smbclient's get of the whole container, in the same run. The
// image is made by the loader tests' fixture script when the program
// starts; smbd needs root for its port.
#include "archlink/loading/pacsstudyloader.h"
#include "authority/authority.h"
#include "authority/noauthority.h"
#include "basecraft/filestore.h"
#include "basecraft/gkey.h"
#include "basecraft/userinfo.h"
#include "modelcore/image.h"
#include "modelcore/patient.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "smbd_fixture.h"
#include "tagstream/set.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

// libsmbclient keeps its configuration in talloc memory for the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libtalloc.so\n"; }

namespace {

constexpr int kFrames = 50;
const char kContainer[] = "0000/00000000/BIGBIG000000000000.dcm";

class CTestLoader : public CPacsStudyLoader {
public:
    CTestLoader() : CPacsStudyLoader(nullptr, nullptr, nullptr) {}
    std::unique_ptr<CDStudySaver> CreateStudySaver(const CDStudy&) override { return nullptr; }
};

struct CSetUp {
    CSetUp() {
        if (std::system(("/usr/bin/python3 " LV_LOADING_CASES_SCRIPT " '" + dir.Path() + "' " + std::to_string(kFrames))
                            .c_str()) != 0)
            std::abort();
        const std::vector<std::string> numbers = NTest::NonEmptyLines(NTest::ReadFile(dir / "big.txt"));
        size = std::stoul(numbers.at(0).substr(numbers.at(0).find(' ') + 1));
        // The share's account reads the image through the folders above it.
        NTest::Run("chmod -R go+rX '" + dir.Path() + "'");
        smbd = std::make_unique<NArchiveShare::CSmbd>(dir / "share/images");
        if (!smbd->IsUp()) std::abort();
        // A registry of its own with the share's account and the settings.
        ::setenv("LUMIVUE_ROOT", (dir / "root").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (dir / "xdg").c_str(), 1);
        NTest::Run("mkdir -p '" + dir / "root" + "' '" + dir / "appdata" + "'");
        CGKey::SetUseRegistry(true);
        CGKey::SetAppBaseKeyName(L"Lumivue", L"8.0", L"8.0");
        CGKey app;
        app.OpenApp(CString(), true);
        app.SetTagCString(L"NasUn", L"reguser");
        app.SetTagCString(L"NasPw", L"reg-pw");
        NTest::WriteFile(dir / "appdata/serversettings.xml",
                         "<settings><serversettings><webserviceshost value=\"https://127.0.0.1:1\"/>"
                         "</serversettings></settings>");
        NGUserInfo::SetApplicationDataURL(CString::FromUtf8(dir / "appdata"));
        CAuthority::Instance()->SetAuthorityImpl(new CNoAuthority);
        CAuthority::Instance()->LogOn();
    }
    NTest::CTempDir dir;
    std::unique_ptr<NArchiveShare::CSmbd> smbd;
    unsigned long size = 0;
};

CSetUp& SetUp() {
    static CSetUp s_setUp;
    return s_setUp;
}

void BM_LoadIODOverShare(benchmark::State& state) {
    CSetUp& setUp = SetUp();
    CTestLoader loader;
    const CString reference = CString::FromUtf8(
        "<imgref xmlns=\"x-schema:NexdataSchema.xml\" xmlns:dx=\"http://www.trevane.com/Drevant\" dx:cpt=\"CIFS\" "
        "dx:cad=\"\\\\127.0.0.1\\images\" dx:ofs=\"512\" dx:sz=\"" +
        std::to_string(setUp.size) + "\">BIGBIG000000000000.dcm</imgref>");
    const std::vector<BYTE> frame(512 * 512 * 2);
    for (auto _ : state) {
        std::unique_ptr<CDPatient> patient = loader.LoadIOD(reference);
        if (!patient) {
            state.SkipWithError("LoadIOD failed");
            return;
        }
        CDImage* image = patient->GetStudy(0)->GetSeries(0)->GetImage(0);
        if (image->GetFrameCount() != kFrames) {
            state.SkipWithError("frames missing");
            return;
        }
        // Each frame as the display takes it: read from the share and put in host order.
        for (int i = 0; i < kFrames; ++i) {
            CFileStore decoded;
            if (!image->GetDecodedPixelData(&decoded, i) || decoded.GetLength() != frame.size()) {
                state.SkipWithError("frame not read");
                return;
            }
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFrames * static_cast<int64_t>(frame.size()));
}
BENCHMARK(BM_LoadIODOverShare)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SmbclientGet(benchmark::State& state) {
    CSetUp& setUp = SetUp();
    const std::string command = "smbclient //127.0.0.1/images -U reguser%reg-pw -c 'get " + std::string(kContainer) +
                                " /dev/null' >'" + setUp.dir / "smbclient.txt" + "' 2>&1";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError(("smbclient failed: " + NTest::ReadFile(setUp.dir / "smbclient.txt")).c_str());
            return;
        }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(setUp.size));
}
BENCHMARK(BM_SmbclientGet)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
