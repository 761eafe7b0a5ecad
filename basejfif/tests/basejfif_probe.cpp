// Probe of the missing-layer tests: the codec factory of a fresh process,
// made from the folder the codec library was loaded from. Usage:
// basejfif_probe LOG. Writes the log to LOG and, per JPEG syntax, one line:
// the UID, the codec's description, whether it accepts images and 8-bit grey
// pixel data, and what decoding and encoding give ("ok" or the exception's
// text), separated by tabs; then "version" and the imaging layer's version.
#include "basecraft/filestore.h"
#include "basecraft/guidts.h"
#include "codec/codec.h"
#include "codec/codecexception.h"
#include "codec/codecpegasus.h"
#include "testsupport/logcapture.h"

#include <cstdio>
#include <string>

namespace {

template <class F>
std::string Outcome(F&& work) {
    try {
        work();
        return "ok";
    } catch (const CCodecException& e) {
        return e.GetMessage().ToUtf8();
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    NTest::CLogCapture log(argv[1]);
    CCodecMetaData meta;
    meta.m_nBitsAllocated = meta.m_nBitsStored = 8;
    meta.m_nHighBit = 7;
    meta.m_nSamplesPerPixel = 1;
    meta.m_size = CSize(64, 64);
    for (const CGUID& syntax :
         {NDcm::uidTSJPEG8BitDefault, NDcm::uidTSJPEG12BitDefault, NDcm::uidTSOstrelJpeg8, NDcm::uidTSOstrelJpeg12}) {
        const std::unique_ptr<CCodec> codec = CCodec::CreateInstance(syntax);
        const CFileStore encoded = CFileStore::CreateMemory(64);
        const std::string decoded = Outcome([&] {
            CFileStore plain;
            codec->DecodeX(&plain, encoded, meta, nullptr);
        });
        const std::string encodedText =
            Outcome([&] { codec->EncodeX(CFileStore::CreateMemory(64 * 64), meta, CPixelPadding(), L"75"); });
        std::printf("%s\t%s\t%d\t%d\t%s\t%s\n", syntax.ToString().ToUtf8().c_str(),
                    codec->GetInfo().ToString().ToUtf8().c_str(), int(codec->CanEncodeImage(meta)),
                    int(codec->CanEncodePixelData(meta)), decoded.c_str(), encodedText.c_str());
    }
    std::printf("version\t%s\n", CCodecPegasus::GetVersion().ToUtf8().c_str());
    return 0;
}
