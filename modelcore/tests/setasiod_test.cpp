// The data-set view and the identifying attributes of new objects and
// series; the character set that new objects declare, read back by dcmdump
// and pydicom.
#include "modeltest.h"

#include "modelcore/instanceinfo.h"
#include "modelcore/setasiod.h"
#include "tagstream/charsetinfo.h"
#include "tagstream/sequence.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

using NTest::MakeSet;
using NTest::Text;

namespace {

TEST(SetAsIOD, AViewWorksOnTheCallersSetAndLeavesItIntact) {
    NDcm::CSet set;
    set.InsertValue(NDcm::tagModality, L"OT");
    {
        // The inner block ends the view's life before the set is looked at again. The checks after
        // it would fail if the view had worked on a copy or had taken the set with it when it was
        // destroyed.
        CDSetAsIOD view(&set);
        EXPECT_EQ(view.GetType(), NDDicomIOD::typeOther);
        EXPECT_EQ(view.GetSet(), &set);
        EXPECT_EQ(view.GetModality().ToUtf8(), "OT");
        view.InsertValue(NDcm::tagSeriesDescription, L"through the view");
        view.SetInstanceUID(CGUID(L"1.2.5"));
        // A view has no study and makes no instance UID of its own: the call gives an invalid one,
        // even though a UID was set just before. Code that works through a view has to bring the
        // UID itself.
        EXPECT_FALSE(view.CreateInstanceUID().IsValid());
        EXPECT_EQ(view.GetStudy(), nullptr);
    }
    EXPECT_EQ(Text(set.FindValue(NDcm::tagSeriesDescription)), "through the view");
    EXPECT_EQ(Text(set.FindValue(NDcm::tagSOPInstanceUID)), "1.2.5");
    set.InsertValue(NDcm::tagStudyDescription, L"still usable");
    // Over a constant reference the view is of the very set too.
    const NDcm::CSet& constant = set;
    // The constant overload is given the same object, so equal addresses prove that no copy was
    // made. The study description was added after the first view had ended and is found through
    // this one.
    CDSetAsIOD view(constant);
    EXPECT_EQ(view.GetSet(), &set);
    EXPECT_EQ(view.GetString(NDcm::tagStudyDescription).ToUtf8(), "still usable");
    // Made over no set, the view has an empty one of its own.
    CDSetAsIOD empty(nullptr);
    // GetSet gives a usable set here and not a null pointer, so callers need no check for a view
    // made over nothing.
    EXPECT_TRUE(empty.GetSet()->IsEmpty());
}

TEST(SetAsIOD, SeriesInfoLeavesAnEmptyReferenceSequence) {
    // The set starts with another modality and with one referenced item, so the test can tell
    // replacing from merely filling in what is missing.
    auto set = MakeSet({{NDcm::tagModality, L"MR"}});
    auto items = std::make_unique<NDcm::CSequence>();
    items->InsertSet(0, MakeSet({{NDcm::tagReferencedSOPInstanceUID, L"4.1"}}));
    set->InsertValue(NDcm::tagReferencedPerformedProcedureStepSequence, std::move(items));
    NData::SetSeriesInfo(set.get(), L"KO", CGUID(L"2.5"), 900);
    EXPECT_EQ(Text(set->FindValue(NDcm::tagModality)), "KO");
    EXPECT_EQ(Text(set->FindValue(NDcm::tagSeriesInstanceUID)), "2.5");
    EXPECT_EQ(Text(set->FindValue(NDcm::tagSeriesNumber)), "900");
    // Date and time come from the clock, so only their form is checked: eight digits for YYYYMMDD,
    // and at least six for HHMMSS, which a fraction may follow.
    EXPECT_EQ(set->GetString(NDcm::tagSeriesDate).GetLength(), 8);
    EXPECT_GE(set->GetString(NDcm::tagSeriesTime).GetLength(), 6);
    const NDcm::CSequence* references = set->GetSequence(NDcm::tagReferencedPerformedProcedureStepSequence);
    ASSERT_TRUE(references);
    // The old item must be gone while the sequence itself stays, present with zero items.
    EXPECT_EQ(references->GetSize(), 0);
}

// A set holding a name, optionally a character set, and a text in an item.
std::unique_ptr<NDcm::CSet> MakeNamed(const wchar_t* charset, const wchar_t* name, const wchar_t* itemText) {
    auto set = MakeSet({{NDcm::tagSpecificCharacterSet, charset}, {NDcm::tagPatientName, name}});
    if (itemText) {
        auto items = std::make_unique<NDcm::CSequence>();
        // The item declares the same character set as the outer set, which gives SetInstanceInfo a
        // nested declaration to remove.
        items->InsertSet(0, MakeSet({{NDcm::tagSpecificCharacterSet, charset}, {NDcm::tagStudyDescription, itemText}}));
        set->InsertValue(NDcm::tagReferencedStudySequence, std::move(items));
    }
    return set;
}

// The texts decide, not the character set held before. U+00FC fits Latin-1, so the second case
// goes from ISO_IR 192 back to ISO_IR 100, while the Japanese name needs ISO_IR 192. In the last
// case the name would fit, but the Greek text inside the item does not, so nested texts count too.
TEST(SetAsIOD, InstanceInfoDeclaresLatin1WhileItsTextsFitElseUTF8) {
    struct {
        const wchar_t* held;
        const wchar_t* name;
        const wchar_t* itemText;
        std::string declared;
    } cases[] = {
        {nullptr, L"Smith^John", nullptr, "ISO_IR 100"},
        {L"ISO_IR 192", L"M\u00fcller^J\u00fcrgen", nullptr, "ISO_IR 100"},
        {L"ISO 2022 IR 87", L"\u5c71\u7530^\u592a\u90ce", nullptr, "ISO_IR 192"},
        {L"ISO_IR 100", L"Smith^John", L"\u039a\u03b1\u03c1\u03b4\u03b9\u03ac", "ISO_IR 192"},
    };
    for (const auto& c : cases) {
        auto set = MakeNamed(c.held, c.name, c.itemText);
        NData::SetInstanceInfo(set.get(), CGUID(L"1.2.840.10008.5.1.4.1.1.88.11"), CGUID(L"1.5.6"), 3);
        EXPECT_EQ(Text(set->FindValue(NDcm::tagSpecificCharacterSet)), c.declared);
        // The attribute and the character set information that the set keeps for its texts must
        // name the same set. The next check makes sure that the name itself has not changed with
        // the declaration.
        EXPECT_EQ(set->GetCharsetInfo().ToString().ToUtf8(), c.declared);
        EXPECT_EQ(Text(set->FindValue(NDcm::tagPatientName)), CString(c.name).ToUtf8());
        if (c.itemText) {
            // The items follow the set's declaration.
            const NDcm::CSet& item = set->GetSequence(NDcm::tagReferencedStudySequence)->GetAt(0);
            EXPECT_EQ(item.FindValue(NDcm::tagSpecificCharacterSet), nullptr);
        }
    }
    auto set = MakeNamed(nullptr, L"Smith", nullptr);
    NData::SetInstanceInfo(set.get(), CGUID(L"1.2.840.10008.5.1.4.1.1.88.11"), CGUID(L"1.5.6"), 3);
    EXPECT_EQ(Text(set->FindValue(NDcm::tagSOPClassUID)), "1.2.840.10008.5.1.4.1.1.88.11");
    EXPECT_EQ(Text(set->FindValue(NDcm::tagSOPInstanceUID)), "1.5.6");
    EXPECT_EQ(Text(set->FindValue(NDcm::tagInstanceNumber)), "3");
    EXPECT_EQ(set->GetString(NDcm::tagContentDate).GetLength(), 8);
    EXPECT_GE(set->GetString(NDcm::tagContentTime).GetLength(), 6);
}

// What pydicom reads as the patient's name, as UTF-8.
std::string PydicomName(const std::string& path) {
    // The script writes UTF-8 bytes itself, so the result does not depend on the locale, and it
    // adds no line feed, so the name can be compared as a whole. Python's errors land in the same
    // string and make that comparison fail.
    std::string out;
    NTest::Run("/usr/bin/python3 -c \"import sys, pydicom; "
               "sys.stdout.buffer.write(str(pydicom.dcmread(sys.argv[1]).PatientName).encode('utf-8'))\" " +
                   path + " 2>&1",
               &out);
    return out;
}

TEST(SetAsIOD, PeersReadBackTheNamesOfNewObjects) {
    NTest::CTempDir dir;
    struct {
        const wchar_t* name;
        std::string charset;
    } cases[] = {
        {L"\u5c71\u7530^\u592a\u90ce=\u3084\u307e\u3060^\u305f\u308d\u3046", "ISO_IR 192"},
        {L"M\u00fcller^J\u00fcrgen", "ISO_IR 100"},
    };
    for (const auto& c : cases) {
        auto set = MakeNamed(nullptr, c.name, nullptr);
        NData::SetInstanceInfo(set.get(), CGUID(L"1.2.840.10008.5.1.4.1.1.7"), CGUID(L"1.5.6"), 1);
        NData::SetSeriesInfo(set.get(), L"OT", CGUID(L"1.5.7"), 1);
        // Both cases use the same path, so the second file replaces the first.
        const std::string path = dir / "named.dcm";
        ASSERT_TRUE(NTest::WritePart10(*set, path));
        const std::string name = CString(c.name).ToUtf8();
        // The file's own declaration, then the name converted to UTF-8
        // (which makes dcmdump show ISO_IR 192 whatever the file said).
        std::string declared;
        ASSERT_EQ(NTest::Run("dcmdump -q +P 0008,0005 " + path, &declared), 0) << declared;
        // dcmdump prints a text value in square brackets; searching with them included rules out a
        // match on only a part of a longer value.
        EXPECT_NE(declared.find("[" + c.charset + "]"), std::string::npos) << declared;
        std::string converted;
        ASSERT_EQ(NTest::Run("dcmdump -q +U8 +P 0010,0010 " + path, &converted), 0) << converted;
        EXPECT_NE(converted.find("[" + name + "]"), std::string::npos) << converted;
        EXPECT_EQ(PydicomName(path), name);
    }
}

} // namespace
