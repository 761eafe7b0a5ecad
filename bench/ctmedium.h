// The CT series of ctimage.h as the benchmarks of the study store start
// from it: Part 10 files written by our stream into <folder>/CT as a
// medium that DCMTK's dcmmkdir indexes, and that medium loaded and saved
// into a study folder of the store.
#pragma once

#include "basecraft/guidts.h"
#include "caseshelf/loadstrategy.h"
#include "caseshelf/savestrategy.h"
#include "ctimage.h"
#include "modelcore/patient.h"
#include "tagstream/strm.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace NBench {

// The study of every image FillCTImage makes.
inline CGUID CTStudyUID() { return CGUID(L"1.2.999.31.4107.1.1"); }

// Images 0 to count - 1 as <folder>/CT/I0000000..., and the DICOMDIR of
// dcmmkdir over them; false when a file or the directory cannot be made.
inline bool WriteCTMedium(const std::string& folder, int count) {
    std::filesystem::create_directories(folder + "/CT");
    for (int i = 0; i < count; ++i) {
        NDcm::CSet set;
        FillCTImage(&set, i);
        char name[16];
        std::snprintf(name, sizeof name, "/CT/I%07d", i);
        NDcm::PART10INFO info{set.GetUID(NDcm::tagSOPClassUID), set.GetUID(NDcm::tagSOPInstanceUID),
                              NDcm::uidTSExplicitLittleEndian};
        NDcm::CStrm strm(NDcm::CStrm::modeWrite);
        if (!strm.Open(CString::FromUtf8(folder + name)) || !strm.WritePart10Header(info, CString()) ||
            !strm.WriteSet(set))
            return false;
    }
    return std::system(("cd " + folder + " && dcmmkdir -q +r +id . CT >/dev/null 2>&1").c_str()) == 0;
}

// The study of the medium as the store loads it from there.
inline std::unique_ptr<CDPatient> LoadCTMedium(const std::string& medium) {
    return NCaseShelf::CLoadStrategy(CString::FromUtf8(medium), false, false).LoadForeign(CTStudyUID(), {}, {});
}

// The medium's study saved into a new study folder of the store.
inline bool SaveCTMedium(const std::string& medium, const std::string& stored) {
    std::unique_ptr<CDPatient> patient = LoadCTMedium(medium);
    return patient && NCaseShelf::CSaveStrategy(CString::FromUtf8(stored), NCaseShelf::CSaveStrategy::typeStudy,
                                                CString())
                          .SaveStudy(*patient->GetStudy(0), nullptr, COstrelTick());
}

} // namespace NBench
