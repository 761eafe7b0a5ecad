// libFuzzer target over DICOMDIR reading: any bytes, as the DICOMDIR of a
// folder of the process's own, are read into a record tree (linking and
// completion), queried at each level and their File IDs resolved. Built
// with -DLV_FUZZ=ON by clang (scripts/fuzz.sh); the corpus lives outside
// the repository.
#include "platform/file.h"
#include "tagstream/dicomdir.h"
#include "tagstream/fuzz/quietlog.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"

#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace NDcm;

namespace {

// A folder of the process's own in shared memory, its DICOMDIR rewritten
// for each input.
const std::string& Folder() {
    static const std::string folder = [] {
        const std::string path = "/dev/shm/lv_dicomdir_fuzz." + std::to_string(::getpid());
        ::mkdir(path.c_str(), 0700);
        return path;
    }();
    return folder;
}

void Query(const CDicomDir& dir, const wchar_t* level, const CDicomDir::CNode* study, const CDicomDir::CNode* series) {
    CSet keys;
    keys.InsertValue(CTag(0x0008, 0x0052), CString(level));
    keys.InsertValue(tagPatientName, CString(L"*A*"));
    keys.InsertValue(tagStudyDate, CString(L"19000101-"));
    keys.InsertEmptyValue(tagModality);
    keys.InsertEmptyValue(CTag(0x0020, 0x1209));
    keys.InsertValue(CTag(0x3109, 0x1001), CString());
    keys.InsertValue(CTag(0x3109, 0x1044), CString());
    keys.InsertValue(CTag(0x3109, 0x1045), CString());
    if (study) keys.InsertValue(tagStudyInstanceUID, study->GetInstanceUID());
    if (series) keys.InsertValue(tagSeriesInstanceUID, series->GetInstanceUID());
    std::vector<std::unique_ptr<CSet>> results;
    dir.Query(&results, keys);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CFile file;
    if (!file.Open(CString::FromUtf8(Folder() + "/DICOMDIR"), CFile::modeCreate | CFile::modeWrite)) return 0;
    file.Write(data, static_cast<UINT>(size));
    file.Close();

    CDicomDir dir(CString::FromUtf8(Folder()));
    if (!dir.Read(false)) return 0;
    RG<CString> ids;
    dir.GetAllFileIDs(&ids);
    for (const CString& id : ids) {
        CString path;
        dir.ResolveFileID(id, &path);
    }
    Query(dir, L"PATIENT", nullptr, nullptr);
    Query(dir, L"STUDY", nullptr, nullptr);
    const CDicomDir::CNode* root = dir.GetRootNode();
    if (root->GetChildCount() && root->GetChild(0)->GetChildCount()) {
        const CDicomDir::CNode* study = root->GetChild(0)->GetChild(0);
        Query(dir, L"SERIES", study, nullptr);
        if (study->GetChildCount()) Query(dir, L"IMAGE", study, study->GetChild(0));
    }
    return 0;
}
