// libFuzzer target over JPEG files taken as data sets: any bytes, as a file
// of the process's own, are walked for their frame header, and the frame a
// set refers to is read. Built with -DLV_FUZZ=ON by clang (scripts/fuzz.sh);
// the corpus, seeded with cjpeg's output, lives outside the repository.
#include "platform/file.h"
#include "tagstream/dcmutils.h"
#include "tagstream/fuzz/quietlog.h"
#include "tagstream/pixeldata.h"
#include "tagstream/set.h"

#include <cstdint>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/dev/shm/lv_jfifheader_fuzz." + std::to_string(::getpid());
    {
        CFile file;
        if (!file.Open(CString::FromUtf8(path), CFile::modeCreate | CFile::modeWrite)) return 0;
        file.Write(data, static_cast<UINT>(size));
        file.Close();
    }
    const std::unique_ptr<NDcm::CSet> set = NDcmUtils::ReadPixelDataFromJpegFile(CString::FromUtf8(path));
    if (set && set->GetPixelData() && set->GetPixelData()->GetFrameCount() == 1) {
        const CFileStore bytes = set->GetPixelData()->GetFrame(0).GetLittleEndianFileStore(true);
        if (bytes.GetLength() != size) __builtin_trap();
    }
    return 0;
}
