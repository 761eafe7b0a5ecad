// Every kind of field against peers: for each character-set example of
// pydicom, a file that DCMTK's dump2dcm makes from the example's Patient's
// Name and elements of every value representation goes element by element
// through a field: taken from the file's data set, written into a slot
// and its variable area, and read back into a new data set of the same
// character set. Written out, that set must show in dcmdump as the
// original does.
#include "basecraft/guidts.h"
#include "fieldkit/atfield.h"
#include "fieldkit/blobfield.h"
#include "fieldkit/charfield.h"
#include "fieldkit/numfield.h"
#include "fieldkit/stringfield.h"
#include "fieldkit/sunrfield.h"
#include "fieldkit/vmfield.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"
#include "tagstream/tags.h"
#include "tagstream/value.h"
#include "testsupport/datasetdump.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Named: the unity build joins the tests' anonymous namespaces.
namespace peerfields_test {

using namespace NDcm;

using FMake = std::function<std::unique_ptr<CD_OSTREL_BASE>()>;

template <class F>
FMake Make() {
    return [] { return std::make_unique<F>(); };
}

template <class X, class S, class U>
FMake Signed() {
    return [] {
        auto field = std::make_unique<CD_OSTREL_SUNR<X, S, U>>();
        field->SetSigned(true);
        return field;
    };
}

using XS = CD_OSTREL_SUNR<_OSTREL_XS, short int, unsigned short int>;
using XL = CD_OSTREL_SUNR<_OSTREL_XL, int, unsigned int>;

// The field that carries each element of the fixture.
const std::map<unsigned int, FMake>& FieldOfTag() {
    static const std::map<unsigned int, FMake> fields{
        {0x00080008, Make<CD_OSTREL_VM<CD_OSTREL_CHAR<16>>>()},
        {0x00080016, Make<CD_OSTREL_UI>()},
        {0x0008001A, Make<CD_OSTREL_VM<CD_OSTREL_UI>>()},
        {0x00080020, Make<CD_OSTREL_DA>()},
        {0x0008002A, Make<CD_OSTREL_DT>()},
        {0x00080030, Make<CD_OSTREL_TM>()},
        {0x00080050, Make<CD_OSTREL_CHAR<16>>()},
        {0x00080060, Make<CD_OSTREL_CHAR<16>>()},
        {0x00080080, Make<CD_OSTREL_CHAR<64>>()},
        {0x00080081, Make<CD_OSTREL_STRING<_OSTREL_ST, 1024>>()},
        {0x00080119, Make<CD_OSTREL_CHAR<256>>()},
        {0x00081060, Make<CD_OSTREL_VM<CD_OSTREL_PN>>()},
        {0x00081161, Make<CD_OSTREL_VM<CD_OSTREL_NR<unsigned int, unsigned int>>>()},
        {0x00081196, Make<XS>()},
        {0x00100010, Make<CD_OSTREL_PN>()},
        {0x00101000, Make<CD_OSTREL_VM<CD_OSTREL_CHAR<64>>>()},
        {0x00101010, Make<CD_OSTREL_AS>()},
        {0x00104000, Make<CD_OSTREL_STRING<_OSTREL_LT, 10240>>()},
        {0x00109431, Make<CD_OSTREL_NR<float, double>>()},
        {0x00120052, Make<CD_OSTREL_NR<double, double>>()},
        {0x0016002B, Make<CD_OSTREL_OX>()},
        {0x00180050, Make<CD_OSTREL_NRS<16, double>>()},
        {0x0018106E, Make<CD_OSTREL_NR<unsigned int, unsigned int>>()},
        {0x00181310, Make<CD_OSTREL_VM<CD_OSTREL_NR<unsigned short int, unsigned int>>>()},
        {0x00181637, Make<XL>()},
        {0x00186020, Make<CD_OSTREL_NR<int, int>>()},
        {0x00186022, Signed<_OSTREL_XL, int, unsigned int>()},
        {0x00189089, Make<CD_OSTREL_VM<CD_OSTREL_NR<double, double>>>()},
        {0x00189219, Make<CD_OSTREL_NR<short int, int>>()},
        {0x00189436, Signed<_OSTREL_XS, short int, unsigned short int>()},
        {0x00189461, Make<CD_OSTREL_VM<CD_OSTREL_NR<float, double>>>()},
        {0x00200013, Make<CD_OSTREL_NRS<12, int>>()},
        {0x00200032, Make<CD_OSTREL_VM<CD_OSTREL_NRS<16, double>>>()},
        {0x00209165, Make<CD_OSTREL_AT>()},
        {0x00280009, Make<CD_OSTREL_VM<CD_OSTREL_AT>>()},
        {0x00280010, Make<CD_OSTREL_NR<unsigned short int, unsigned int>>()},
        {0x00280011, Make<CD_OSTREL_VM<XS>>()},
        {0x00280034, Make<CD_OSTREL_VM<CD_OSTREL_NRS<12, int>>>()},
        {0x00281201, Make<CD_OSTREL_OW>()},
        {0x0040A160, Make<CD_OSTREL_STRING<_OSTREL_UT, 2147483647>>()},
        {0x0040A162, Make<CD_OSTREL_VM<CD_OSTREL_NR<int, int>>>()},
        {0x00420011, Make<CD_OSTREL_OB>()},
        {0x0072007E, Make<CD_OSTREL_VM<CD_OSTREL_NR<short int, int>>>()},
    };
    return fields;
}

bool ReadPart10(const std::string& path, CSet* set, PART10INFO* info) {
    CStrm strm(CStrm::modeRead);
    return strm.Open(CString::FromUtf8(path)) && strm.ReadPart10Header(info, nullptr) && strm.ReadSet(set, 0xFFFFFFFF);
}

bool WritePart10(const CSet& set, PART10INFO info, const std::string& path) {
    CStrm strm(CStrm::modeWrite);
    info.m_transferSyntaxUID = uidTSExplicitLittleEndian;
    return strm.Open(CString::FromUtf8(path)) && strm.WritePart10Header(info, CString()) && strm.WriteSet(set);
}

// The data set's lines of a dcmdump listing, without the Specific
// Character Set (compared as the sets' character sets: the copy may spell
// the same one otherwise); empty when dcmdump fails with these options.
std::string DataSetLines(const std::string& path, const std::string& options) {
    std::string lines = NTest::DataSetLines(path, options);
    // The transfer syntax's line comes first.
    const std::size_t at = lines.find("\n(0008,0005) ");
    if (at != std::string::npos) lines.erase(at + 1, lines.find('\n', at + 1) - at);
    return lines;
}

std::vector<std::string> Examples() { return NTest::ReadLines(std::string(LV_FIELD_CASES) + "/charsets.txt"); }

class PeerFields : public ::testing::TestWithParam<std::string> {
protected:
    NTest::CTempDir m_dir;
    NTest::CLogCapture m_log{m_dir / "log.txt"};
};

TEST_P(PeerFields, EveryKindOfFieldCarriesTheValuesOfADcmtkFile) {
    const std::string original = m_dir / "original.dcm";
    ASSERT_EQ(NTest::Run("dump2dcm +te " + std::string(LV_FIELD_CASES) + "/" + GetParam() + ".dump " + original), 0);
    CSet in;
    PART10INFO info;
    ASSERT_TRUE(ReadPart10(original, &in, &info));

    CSet out;
    out.SetCharsetInfo(in.GetCharsetInfo());
    std::size_t carried = 0;
    for (const CElement& element : in) {
        const CTag tag = element.GetTag();
        if (tag == tagSpecificCharacterSet) continue;
        const auto make = FieldOfTag().find(tag);
        ASSERT_NE(make, FieldOfTag().end()) << tag.ToString().ToUtf8();
        SCOPED_TRACE(tag.ToString().ToUtf8());

        auto field = make->second();
        int empty = -1;
        ASSERT_EQ(field->ReadFromDICOM(in, tag, &empty), 1);
        EXPECT_EQ(empty, 0);
        std::vector<char> block(field->GetFixedSize() + field->GetBufferSize());
        char* variable = block.data() + field->GetFixedSize();
        unsigned long offset = 0;
        ASSERT_EQ(field->Write(block.data(), variable, &offset), 1);
        EXPECT_EQ(offset, field->GetBufferSize());
        auto read = make->second();
        ASSERT_EQ(read->Read(block.data(), {variable, offset}, &out, tag), 1);
        ++carried;
    }
    // Every element of the fixture; the example's name when it has one.
    EXPECT_EQ(carried, FieldOfTag().size() - (in.FindValue(tagPatientName) ? 0 : 1));
    EXPECT_TRUE(out.GetCharsetInfo() == in.GetCharsetInfo());

    const std::string copy = m_dir / "copy.dcm";
    ASSERT_TRUE(WritePart10(out, info, copy));
    // Converted to UTF-8 where DCMTK can convert the character set, as the bytes are otherwise.
    std::string theirs = DataSetLines(original, "+U8");
    std::string ours = DataSetLines(copy, "+U8");
    if (theirs.empty()) {
        theirs = DataSetLines(original, "");
        ours = DataSetLines(copy, "");
    }
    ASSERT_FALSE(theirs.empty());
    EXPECT_EQ(ours, theirs);
}

std::string CaseName(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

INSTANTIATE_TEST_SUITE_P(Pydicom, PeerFields, ::testing::ValuesIn(Examples()), CaseName);

} // namespace peerfields_test
