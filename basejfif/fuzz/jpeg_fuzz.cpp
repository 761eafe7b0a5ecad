// libFuzzer target over JPEG decoding, standard and private: the first five
// bytes of an input pick the codec and bit layout and give the image's
// width and height (1 to 1024), the rest is the encoded frame. Built with
// -DLV_FUZZ=ON by clang (scripts/fuzz.sh); the corpus lives outside the
// repository.
#include "basecraft/filestore.h"
#include "basecraft/guidts.h"
#include "codec/codec.h"
#include "codec/codecexception.h"
#include "tagstream/fuzz/quietlog.h"

#include <cstdint>
#include <cstring>

namespace {

struct SKind {
    const CGUID* syntax;
    EPhotoInterp photo;
    int samples, allocated, stored;
    bool isSigned;
};

const SKind kKinds[] = {
    {&NDcm::uidTSJPEG8BitDefault, PI_MONOCHROME2, 1, 8, 8, false},
    {&NDcm::uidTSJPEG8BitDefault, PI_YBR_FULL_422, 3, 8, 8, false},
    {&NDcm::uidTSJPEG8BitDefault, PI_RGB, 3, 8, 8, false},
    {&NDcm::uidTSJPEG8BitDefault, PI_YBR_FULL, 3, 8, 8, false},
    {&NDcm::uidTSJPEG12BitDefault, PI_MONOCHROME2, 1, 16, 12, false},
    {&NDcm::uidTSJPEG12BitDefault, PI_MONOCHROME1, 1, 16, 10, false},
    {&NDcm::uidTSOstrelJpeg8, PI_MONOCHROME2, 1, 8, 7, false},
    {&NDcm::uidTSOstrelJpeg8, PI_MONOCHROME2, 1, 8, 8, true},
    {&NDcm::uidTSOstrelJpeg12, PI_MONOCHROME2, 1, 16, 16, false},
    {&NDcm::uidTSOstrelJpeg12, PI_MONOCHROME2, 1, 16, 12, true},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    const SKind& kind = kKinds[data[0] % (sizeof kKinds / sizeof kKinds[0])];
    CCodecMetaData meta;
    meta.m_ePhotoInterp = kind.photo;
    meta.m_nSamplesPerPixel = kind.samples;
    meta.m_nBitsAllocated = kind.allocated;
    meta.m_nBitsStored = kind.stored;
    meta.m_nHighBit = kind.stored - 1;
    meta.m_bSigned = kind.isSigned;
    meta.m_size = CSize((data[1] << 8 | data[2]) % 1024 + 1, (data[3] << 8 | data[4]) % 1024 + 1);
    CFileStore encoded = CFileStore::CreateMemory(static_cast<UINT>(size - 5));
    if (size > 5) std::memcpy(encoded.GetData(), data + 5, size - 5);
    static const std::unique_ptr<CCodec> codecs[] = {
        CCodec::CreateInstance(NDcm::uidTSJPEG8BitDefault), CCodec::CreateInstance(NDcm::uidTSJPEG12BitDefault),
        CCodec::CreateInstance(NDcm::uidTSOstrelJpeg8), CCodec::CreateInstance(NDcm::uidTSOstrelJpeg12)};
    for (const auto& codec : codecs) {
        if (!(codec->GetTransferSyntax() == *kind.syntax)) continue;
        try {
            CFileStore plain;
            codec->DecodeX(&plain, encoded, meta, nullptr);
        } catch (const CCodecException&) {
            // A broken stream is refused; that is the point.
        }
    }
    return 0;
}
