// libFuzzer target over the enterprise archive's study loader as it takes
// the answers of its query session and builds the study tree from them:
//   byte 0   bit 0: a series filter of "1.2.3.10"; bit 1: an object filter
//            of "1.2.3.10.1";
//   then one group per query, in the order the loader asks (study, series,
//   objects): a count byte, then that many answers, each a 16-bit little-
//   endian length and a bare data set (its transfer syntax guessed);
//   missing groups answer nothing.
// Each tree is walked: its objects keep the paths they would read from the
// archive's share, which are not opened. Built with -DLV_FUZZ=ON by clang
// (scripts/fuzz.sh archiveanswers_fuzz); the corpus, seeded with answers
// that pydicom writes, lives outside the repository.
#include "basecraft/memfile.h"
#include "basecraft/userinfo.h"
#include "modelcore/dicomiod.h"
#include "modelcore/image.h"
#include "modelcore/patient.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "svcbridge/database/qrclient.h"
#include "tagstream/fuzz/quietlog.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"
#include "tasklane/sources/archive/archiveloader.h"

#include <cstddef>
#include <cstdint>

struct CStudyLoaderArcheonAccess {
    static std::unique_ptr<CDPatient> Load(CSDB_QR_Client* session, const CGUID& study, const RG<CGUID>& series,
                                           const RG<CGUID>& objects) {
        return CStudyLoaderArcheon::LoadFromArchive(session, study, series, objects);
    }
};

namespace {

// A session that answers each query with the next group of the input.
class CFuzzSession : public CSDB_QR_Client {
public:
    CFuzzSession() {
        // The archive's server, named as a node the session keeps even
        // though nothing answers there.
        OpenDICOMConnection(L"ARCHIVE", L"127.0.0.1", 1, L"FUZZER");
    }
    void Feed(const std::uint8_t* data, std::size_t size) {
        m_data = data;
        m_size = size;
        m_at = 0;
    }
    bool Query(const NDcm::CSet&, RGQ<NDcm::CSet>* results, int) override {
        if (m_at >= m_size) return true;
        const int count = m_data[m_at++];
        for (int i = 0; i < count && m_at + 2 <= m_size; ++i) {
            std::size_t length = m_data[m_at] | static_cast<std::size_t>(m_data[m_at + 1]) << 8;
            m_at += 2;
            if (length > m_size - m_at) length = m_size - m_at;
            auto memory = std::make_shared<CMemFile2>();
            memory->Write(m_data + m_at, static_cast<UINT>(length));
            memory->SeekToBegin();
            m_at += length;
            NDcm::CStrm strm(NDcm::CStrm::modeRead, memory);
            auto set = std::make_unique<NDcm::CSet>();
            if (strm.GuessTransfer()) strm.ReadSet(set.get(), 0xFFFFFFFF);
            results->Add(std::move(set));
        }
        return true;
    }

private:
    ~CFuzzSession() override = default;

    const std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_at = 0;
};

void Walk(CDPatient* patient) {
    for (int s = 0; s < patient->GetStudyCount(); ++s) {
        CDStudy* study = patient->GetStudy(s);
        study->GetString(NDcm::tagPatientName);
        for (int i = 0; i < study->GetSeriesCount(); ++i) {
            CDSeries* series = study->GetSeries(i);
            for (int j = 0; j < series->GetImageCount(); ++j) series->GetImage(j)->GetURL();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        // The IOD definitions and the dictionary beside the toolkit.
        NGUserInfo::SetApplicationDataURL(CString::FromUtf8(LV_DEFINITIONS_DIR));
        return true;
    }();
    (void)ready;
    static ref_ptr<CFuzzSession> session(new CFuzzSession);
    if (size < 1) return 0;
    RG<CGUID> series;
    RG<CGUID> objects;
    if (data[0] & 1) series.Add(CGUID(L"1.2.3.10"));
    if (data[0] & 2) objects.Add(CGUID(L"1.2.3.10.1"));
    session->Feed(data + 1, size - 1);
    std::unique_ptr<CDPatient> patient =
        CStudyLoaderArcheonAccess::Load(session.get(), CGUID(L"1.2.3"), series, objects);
    if (patient) Walk(patient.get());
    return 0;
}
