// libFuzzer target over the PACS archive image file reader: any bytes, as a
// disk file, read as an image (frames left in the file, then fetched) and as
// a plain data set with both repairs. Only the toolkit's exceptions may
// come out. Built with -DLV_FUZZ=ON by clang (scripts/fuzz.sh
// pacsfile_fuzz); the corpus lives outside the repository.
#include "archlink/archivefile/pacsfilereader.h"
#include "basecraft/exceptions.h"
#include "platform/file.h"
#include "tagstream/fuzz/quietlog.h"
#include "tagstream/pixeldata.h"
#include "tagstream/set.h"

#include <cstdint>
#include <string>
#include <unistd.h>

namespace {

const std::string& DiskPath() {
    static const std::string path = "/dev/shm/lv_pacsfile_fuzz." + std::to_string(::getpid());
    return path;
}

void ReadAs(const std::shared_ptr<CFile>& file, bool image, CPacsFileReader::ERepair repair) {
    try {
        std::unique_ptr<NDcm::CSet> set = CPacsFileReader(file, 0xFFFFFFFFu, repair, image).Read();
        if (const NDcm::CPixelData* pixels = set->GetPixelData())
            for (int i = 0; i < pixels->GetFrameCount(); ++i) pixels->GetFrame(i).GetLittleEndianFileStore(true);
    } catch (const CGException& e) {
        e.ToString();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto disk = std::make_shared<CFile>();
    if (!disk->Open(CString::FromUtf8(DiskPath()), CFile::modeCreate | CFile::modeReadWrite)) return 0;
    disk->Write(data, static_cast<UINT>(size));
    ReadAs(disk, true, CPacsFileReader::eRepairNone);
    ReadAs(disk, false, static_cast<CPacsFileReader::ERepair>(3));
    return 0;
}
