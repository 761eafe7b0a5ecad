// libFuzzer target over the PACS study loader's image loading: any bytes as
// the image stream that the image proxy sends, in pieces whose sizes the
// first byte decides, read through the stream file into a patient tree with
// every frame received. Built with -DLV_FUZZ=ON by clang (scripts/fuzz.sh
// loadiod_fuzz); the corpus lives outside the repository.
#include "archlink/loading/imageproxy.h"
#include "archlink/loading/pacsstudyloader.h"
#include "basecraft/exceptions.h"
#include "modelcore/image.h"
#include "modelcore/patient.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "platform/exception.h"
#include "tagstream/fuzz/quietlog.h"
#include "tagstream/set.h"

#include <algorithm>
#include <cstdint>
#include <string>

struct CPacsStudyLoaderTestAccess {
    static void SetProxy(CPacsStudyLoader* loader, std::unique_ptr<CImageProxyWrap> proxy) {
        loader->m_imageProxy = std::move(proxy);
    }
};

namespace {

class CBytesStream : public ISequentialStream {
public:
    CBytesStream(const std::string& bytes, unsigned piece) : m_bytes(bytes), m_piece(piece) {}
    HRESULT Read(void* data, ULONG count, ULONG* read) override {
        const ULONG n = static_cast<ULONG>(std::min<std::size_t>({count, m_piece, m_bytes.size() - m_at}));
        std::copy_n(m_bytes.data() + m_at, n, static_cast<char*>(data));
        m_at += n;
        *read = n;
        return S_OK;
    }

private:
    const std::string& m_bytes;
    std::size_t m_piece;
    std::size_t m_at = 0;
};

class CBytesProxy : public IImageProxy {
public:
    CBytesProxy(std::string bytes, unsigned piece) : m_bytes(std::move(bytes)), m_piece(piece) {}
    HRESULT GetStream(const CString&, std::unique_ptr<ISequentialStream>* stream, long* size, CString*,
                      long* status) override {
        *stream = std::make_unique<CBytesStream>(m_bytes, m_piece);
        *size = static_cast<long>(m_bytes.size());
        *status = 0;
        return S_OK;
    }
    HRESULT Initialize(const CString&, const CString&) override { return S_OK; }

private:
    std::string m_bytes;
    unsigned m_piece;
};

class CFuzzLoader : public CPacsStudyLoader {
public:
    CFuzzLoader() : CPacsStudyLoader(nullptr, nullptr, nullptr) {}
    std::unique_ptr<CDStudySaver> CreateStudySaver(const CDStudy&) override { return nullptr; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // 1 to 256 bytes a read, or up to a megabyte.
    const unsigned piece = data[0] == 255 ? 1048576u : 1u + data[0];
    auto proxy = std::make_unique<CImageProxyWrap>();
    proxy->Init(std::make_unique<CBytesProxy>(std::string(reinterpret_cast<const char*>(data) + 1, size - 1), piece),
                262144, 0);
    CFuzzLoader loader;
    CPacsStudyLoaderTestAccess::SetProxy(&loader, std::move(proxy));
    try {
        std::unique_ptr<CDPatient> patient = loader.LoadIOD(
            L"<imgref xmlns=\"x-schema:NexdataSchema.xml\" xmlns:dx=\"http://www.trevane.com/Drevant\" dx:sz=\"1\">"
            L"fuzz.arc</imgref>");
        if (patient && patient->GetStudyCount() > 0) {
            NDcm::CSet values;
            CDStudy* study = patient->GetStudy(0);
            if (study->GetSeriesCount() > 0 && study->GetSeries(0)->GetImageCount() > 0)
                study->GetSeries(0)->GetImage(0)->CopyValuesTo(&values);
        }
    } catch (const CGException& e) {
        e.ToString();
    } catch (CException* e) {
        e->Delete();
    }
    return 0;
}
