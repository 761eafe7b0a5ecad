// libFuzzer target over images read from a byte stream: any bytes, as a
// stream that delivers them in pieces of 1 to 64 bytes, scanned up to the
// pixel data into a patient tree, then every frame receiver fed until it is
// complete or the stream stops giving bytes. Built with -DLV_FUZZ=ON by
// clang (scripts/fuzz.sh readdicom_fuzz); the corpus lives outside the
// repository.
#include "archlink/archivefile/dcmcommonutil.h"
#include "archlink/archivefile/packetframe.h"
#include "basecraft/exceptions.h"
#include "basecraft/memfile.h"
#include "modelcore/patient.h"
#include "platform/exception.h"
#include "tagstream/fuzz/quietlog.h"
#include "tagstream/strm.h"

#include <algorithm>
#include <cstdint>

namespace {

// Gives each read at most a piece whose size the bytes themselves decide.
class CPieceFile : public CMemFile {
public:
    UINT Read(void* data, UINT count) override {
        const UINT piece = 1 + (m_reads++ * 7919u) % 64u;
        return CMemFile::Read(data, std::min(count, piece));
    }

private:
    unsigned m_reads = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto file = std::make_shared<CPieceFile>();
    file->Write(data, static_cast<UINT>(size));
    file->SeekToBegin();
    NDcm::CStrm strm(NDcm::CStrm::modeRead, file);
    try {
        RGQ<CPacketFrame> frames;
        std::unique_ptr<CDPatient> patient = NDcmCommonUtil::ReadDicom(&strm, frames, nullptr);
        for (int i = 0; patient && i < frames.GetSize(); ++i) {
            for (int feeds = 0; !frames[i]->IsComplete() && feeds < 4096; ++feeds) {
                const unsigned before = frames[i]->GetBytesRead();
                frames[i]->OnDataAvailable(&strm);
                if (frames[i]->GetBytesRead() == before && !frames[i]->IsComplete() && feeds > 0) break;
            }
            frames[i]->GetPercentageComplete();
        }
    } catch (const CGException& e) {
        e.ToString();
    } catch (CException* e) {
        e->Delete();
    }
    return 0;
}
