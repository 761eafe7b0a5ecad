// libFuzzer target over the object factory and transcoding: any bytes, as
// a Part 10 file, become the object their SOP class calls for; an image is
// written transcoded to Explicit VR Little Endian and to JPEG baseline and
// then converted in memory, any object saved again. Built with -DLV_FUZZ=ON
// by clang (scripts/fuzz.sh transcode_fuzz); the corpus lives outside the
// repository.
#include "basecraft/guidts.h"
#include "modelcore/image.h"
#include "modelcore/loadiod.h"
#include "platform/file.h"
#include "tagstream/fuzz/quietlog.h"

#include <cstdint>
#include <string>
#include <unistd.h>

namespace {

// Files of the process's own in shared memory, rewritten for each input.
std::string ShmPath(const char* what) {
    return "/dev/shm/lv_transcode_fuzz." + std::to_string(::getpid()) + "." + what + ".dcm";
}

void Transcode(const CDImage& image, const CGUID& ts, const wchar_t* params) {
    auto out = std::make_shared<CFile>();
    if (!out->Open(CString::FromUtf8(ShmPath("out")), CFile::modeCreate | CFile::modeReadWrite)) return;
    image.MutableSave(out, ts, params, true, CGUID(L"2.25.1"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const CString in = CString::FromUtf8(ShmPath("in"));
    {
        CFile file;
        if (!file.Open(in, CFile::modeCreate | CFile::modeWrite)) return 0;
        file.Write(data, static_cast<UINT>(size));
    }
    std::unique_ptr<CDDicomIOD> object = CDDicomIOD::CreateInstance(std::make_unique<CDLoadIODFromFile>(in, nullptr));
    if (!object) return 0;
    if (auto* image = dynamic_cast<CDImage*>(object.get())) {
        Transcode(*image, NDcm::uidTSExplicitLittleEndian, L"");
        Transcode(*image, NDcm::uidTSJPEG8BitDefault, L"50");
        image->ConvertPixelData(NDcm::uidTSExplicitLittleEndian, CString(), false, CString());
    }
    object->Save(CString::FromUtf8(ShmPath("saved")), NDcm::uidTSExplicitLittleEndian);
    return 0;
}
