// libFuzzer target over the Part 10 reader: any bytes, as a memory file and
// as a disk file, are read as a Part 10 file or a bare data set, written
// again, and their pixel frames fetched. Built with -DLV_FUZZ=ON by clang
// (scripts/fuzz.sh); the corpus lives outside the repository.
#include "basecraft/guidts.h"
#include "basecraft/memfile.h"
#include "platform/file.h"
#include "tagstream/fuzz/quietlog.h"
#include "tagstream/pixeldata.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace NDcm;

namespace {

void ReadAndWrite(std::shared_ptr<CFile> file) {
    CStrm strm(CStrm::modeRead, std::move(file));
    PART10INFO info;
    const bool started = strm.IsPart10File() ? strm.ReadPart10Header(&info, nullptr) : strm.GuessTransfer();
    if (!started) return;
    CSet set;
    strm.ReadSet(&set, 0xFFFFFFFF);
    if (const CPixelData* pixels = set.GetPixelData())
        for (int i = 0; i < pixels->GetFrameCount(); ++i) pixels->GetFrame(i).GetLittleEndianFileStore(true);
    CStrm out(CStrm::modeWrite, std::make_shared<CMemFile2>());
    out.SetTransferSyntax(uidTSExplicitLittleEndian);
    out.WriteSet(set);
}

// A file of the process's own in shared memory, rewritten for each input.
const std::string& DiskPath() {
    static const std::string path = "/dev/shm/lv_part10_fuzz." + std::to_string(::getpid());
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto memory = std::make_shared<CMemFile2>();
    memory->Write(data, static_cast<UINT>(size));
    memory->SeekToBegin();
    ReadAndWrite(memory);

    auto disk = std::make_shared<CFile>();
    if (disk->Open(CString::FromUtf8(DiskPath()), CFile::modeCreate | CFile::modeReadWrite)) {
        disk->Write(data, static_cast<UINT>(size));
        disk->SeekToBegin();
        ReadAndWrite(disk);
    }
    return 0;
}
