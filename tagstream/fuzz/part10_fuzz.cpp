// libFuzzer target over the Part 10 reader and writer: any bytes, as a
// memory file and as a disk file, are read as a Part 10 file or a bare data
// set, their pixel frames fetched, and written again in the file's own
// transfer syntax (then read once more), in Explicit VR Little Endian and
// in Explicit VR Big Endian. Built with -DLV_FUZZ=ON by clang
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
    // Written in the file's own syntax, in little and in big endian; what
    // is written in the file's own syntax is read once more.
    const CGUID own = info.m_transferSyntaxUID.IsValid() ? info.m_transferSyntaxUID : strm.GetTransferSyntax();
    for (const CGUID* syntax : {&own, &uidTSExplicitLittleEndian, &uidTSExplicitBigEndian}) {
        auto written = std::make_shared<CMemFile2>();
        CStrm out(CStrm::modeWrite, written);
        if (!out.WritePart10Header(PART10INFO{info.m_sopClassUID, info.m_sopInstanceUID, *syntax}, CString()) ||
            !out.WriteSet(set) || syntax != &own)
            continue;
        written->SeekToBegin();
        CStrm again(CStrm::modeRead, written);
        PART10INFO againInfo;
        CSet reread;
        if (again.ReadPart10Header(&againInfo, nullptr)) again.ReadSet(&reread, 0xFFFFFFFF);
    }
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
