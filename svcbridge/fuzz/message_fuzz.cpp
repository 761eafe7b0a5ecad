// libFuzzer target over what a service sends in a message block: the first
// byte picks the reader, the rest is the block.
//   0-8    a core message's Read (and Write of what it read);
//   9      a message of every kind of field, optional ones included;
//   10 up  one field kind: its slot at the start of the rest, the rest its
//          variable area; with a data set when bit 7 of the first byte is set
//          (the pixel-data field: Number of Frames from the second byte).
// Built with -DLV_FUZZ=ON by clang (scripts/fuzz.sh message_fuzz).
#include "fieldkit/atfield.h"
#include "fieldkit/blobfield.h"
#include "fieldkit/charfield.h"
#include "fieldkit/dcmtags.h"
#include "fieldkit/numfield.h"
#include "fieldkit/pixelfield.h"
#include "fieldkit/stringfield.h"
#include "fieldkit/sunrfield.h"
#include "fieldkit/vmfield.h"
#include "svcbridge/coremessages.h"
#include "tagstream/fuzz/quietlog.h"
#include "tagstream/set.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace {

using FMake = std::function<std::unique_ptr<CD_OSTREL_BASE>()>;

template <class F>
FMake Make() {
    return [] { return std::make_unique<F>(); };
}

using XS = CD_OSTREL_SUNR<_OSTREL_XS, short int, unsigned short int>;
using XL = CD_OSTREL_SUNR<_OSTREL_XL, int, unsigned int>;
using ST = CD_OSTREL_STRING<_OSTREL_ST, 1024>;
using LT = CD_OSTREL_STRING<_OSTREL_LT, 10240>;
using UT = CD_OSTREL_STRING<_OSTREL_UT, 2147483647>;

// Each kind with a tag of a fitting value representation.
const std::vector<std::pair<FMake, NDcm::CTag>>& Kinds() {
    static const std::vector<std::pair<FMake, NDcm::CTag>> kinds{
        {Make<CD_OSTREL_CHAR<4>>(), DCM_PatientAge},
        {Make<CD_OSTREL_CHAR<8>>(), DCM_StudyDate},
        {Make<CD_OSTREL_CHAR<16>>(), DCM_Modality},
        {Make<CD_OSTREL_CHAR<26>>(), NDcm::CTag(0x0008, 0x002A)},
        {Make<CD_OSTREL_CHAR<64>>(), DCM_InstitutionName},
        {Make<CD_OSTREL_CHAR<256>>(), DCM_StudyDescription},
        {Make<CD_OSTREL_AS>(), DCM_PatientAge},
        {Make<CD_OSTREL_DA>(), DCM_StudyDate},
        {Make<CD_OSTREL_TM>(), DCM_StudyTime},
        {Make<CD_OSTREL_DT>(), NDcm::CTag(0x0008, 0x002A)},
        {Make<CD_OSTREL_PN>(), DCM_PatientName},
        {Make<CD_OSTREL_UI>(), DCM_SOPInstanceUID},
        {Make<CD_OSTREL_AT>(), DCM_FrameIncrementPointer},
        {Make<CD_OSTREL_NR<float, double>>(), DCM_TAG_0009_0010},
        {Make<CD_OSTREL_NR<double, double>>(), DCM_SliceLocation},
        {Make<CD_OSTREL_NR<int, int>>(), DCM_InstanceNumber},
        {Make<CD_OSTREL_NR<short int, int>>(), DCM_Rows},
        {Make<CD_OSTREL_NR<unsigned int, unsigned int>>(), DCM_Columns},
        {Make<CD_OSTREL_NR<unsigned short int, unsigned int>>(), DCM_BitsAllocated},
        {Make<CD_OSTREL_NRS<16, double>>(), DCM_SliceThickness},
        {Make<CD_OSTREL_NRS<12, int>>(), DCM_InstanceNumber},
        {Make<XS>(), DCM_SmallestImagePixelValue},
        {Make<XL>(), DCM_TAG_0009_0010},
        {Make<ST>(), DCM_InstitutionAddress},
        {Make<LT>(), DCM_PatientComments},
        {Make<UT>(), DCM_TextValue},
        {Make<CD_OSTREL_VM<CD_OSTREL_UI>>(), DCM_OtherPatientIDs},
        {Make<CD_OSTREL_VM<CD_OSTREL_CHAR<16>>>(), DCM_ImageType},
        {Make<CD_OSTREL_VM<CD_OSTREL_CHAR<64>>>(), DCM_OtherPatientIDs},
        {Make<CD_OSTREL_VM<CD_OSTREL_CHAR<256>>>(), DCM_OtherPatientIDs},
        {Make<CD_OSTREL_VM<ST>>(), DCM_InstitutionAddress},
        {Make<CD_OSTREL_VM<LT>>(), DCM_PatientComments},
        {Make<CD_OSTREL_VM<CD_OSTREL_AS>>(), DCM_PatientAge},
        {Make<CD_OSTREL_VM<CD_OSTREL_DA>>(), DCM_StudyDate},
        {Make<CD_OSTREL_VM<CD_OSTREL_TM>>(), DCM_StudyTime},
        {Make<CD_OSTREL_VM<CD_OSTREL_DT>>(), NDcm::CTag(0x0008, 0x002A)},
        {Make<CD_OSTREL_VM<CD_OSTREL_PN>>(), DCM_NameOfPhysiciansReadingStudy},
        {Make<CD_OSTREL_VM<CD_OSTREL_AT>>(), DCM_FrameIncrementPointer},
        {Make<CD_OSTREL_VM<CD_OSTREL_NR<double, double>>>(), DCM_ImagePositionPatient},
        {Make<CD_OSTREL_VM<CD_OSTREL_NR<float, double>>>(), DCM_PixelSpacing},
        {Make<CD_OSTREL_VM<CD_OSTREL_NRS<16, double>>>(), DCM_ImagePositionPatient},
        {Make<CD_OSTREL_VM<CD_OSTREL_NR<int, int>>>(), DCM_AcquisitionMatrix},
        {Make<CD_OSTREL_VM<CD_OSTREL_NR<short int, int>>>(), DCM_AcquisitionMatrix},
        {Make<CD_OSTREL_VM<CD_OSTREL_NRS<12, int>>>(), DCM_PixelAspectRatio},
        {Make<CD_OSTREL_VM<XS>>(), DCM_AcquisitionMatrix},
        {Make<CD_OSTREL_VM<XL>>(), DCM_AcquisitionMatrix},
        {Make<CD_OSTREL_VM<CD_OSTREL_NR<unsigned int, unsigned int>>>(), DCM_AcquisitionMatrix},
        {Make<CD_OSTREL_VM<CD_OSTREL_NR<unsigned short int, unsigned int>>>(), DCM_AcquisitionMatrix},
        {Make<CD_OSTREL_OX>(), DCM_RedPaletteColorLookupTableData},
        {Make<CD_OSTREL_OB>(), DCM_EncapsulatedDocument},
        {Make<CD_OSTREL_OW>(), DCM_RedPaletteColorLookupTableData},
        {Make<CD_OSTREL_PIXELDATA>(), DCM_PIXELDATA},
    };
    return kinds;
}

// A message of every kind of field, every third one optional.
class CAllFields : public CDMessage {
public:
    CAllFields() : CDMessage("AllF", 0x20000, 1, 2) {
        int bit = 0;
        for (std::size_t i = 0; i < Kinds().size(); ++i)
            m_fields.push_back({Kinds()[i].first(), i % 3 == 2 && bit < 8 ? bit++ : -1});
    }

protected:
    std::vector<SField> GetFields() const override {
        std::vector<SField> fields;
        for (const auto& f : m_fields) fields.push_back({f.field.get(), f.bit});
        return fields;
    }

private:
    struct SOwned {
        std::unique_ptr<CD_OSTREL_BASE> field;
        int bit;
    };
    std::vector<SOwned> m_fields;
};

template <class M>
void ReadMessage(const char* block, std::size_t size) {
    M message;
    unsigned long length = size;
    if (message.Read(block, &length, nullptr) != 1) return;
    OSTREL_ID* written = nullptr;
    message.Write(&written);
    OstrelFreeBlock(written);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t pick = data[0];
    // A copy of exactly the input's bytes, so that any read beyond them is found.
    const std::vector<char> rest(data + 1, data + size);
    const char* block = rest.data();
    switch (pick) {
    case 0: ReadMessage<CDMOD_Init_01>(block, rest.size()); return 0;
    case 1: ReadMessage<CDMOD_RetInit_01>(block, rest.size()); return 0;
    case 2: ReadMessage<CDMOD_Close_01>(block, rest.size()); return 0;
    case 3: ReadMessage<CDMOD_GetClients_01>(block, rest.size()); return 0;
    case 4: ReadMessage<CDMOD_Ret_GetClients_01>(block, rest.size()); return 0;
    case 5: ReadMessage<CDMOD_Event_01>(block, rest.size()); return 0;
    case 6: ReadMessage<CDMOD_Return_01>(block, rest.size()); return 0;
    case 7: ReadMessage<CDMOD_Simple_01>(block, rest.size()); return 0;
    case 8: ReadMessage<CDMOD_Route_01>(block, rest.size()); return 0;
    case 9: ReadMessage<CAllFields>(block, rest.size()); return 0;
    default: break;
    }
    const auto& [make, tag] = Kinds()[(pick & 0x7F) % Kinds().size()];
    auto field = make();
    const std::size_t slot = field->GetFixedSize();
    if (rest.size() < slot) return 0;
    const CDVariableArea area{block + slot, static_cast<unsigned long>(rest.size() - slot)};
    NDcm::CSet set;
    if (pick & 0x80) {
        set.InsertValue(DCM_Rows, 4);
        set.InsertValue(DCM_Columns, 4);
        set.InsertValue(DCM_BITSALLOCATED, 8);
        if (rest.size() > slot) set.InsertValue(DCM_IMGNUMBEROFFRAMES, static_cast<int>(area.base[0] & 7));
    }
    field->Read(block, area, pick & 0x80 ? &set : nullptr, tag);
    return 0;
}
