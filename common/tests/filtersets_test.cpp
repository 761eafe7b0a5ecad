// Filter sets and the filter manager over a private registry: the ids a
// set gives, the set an image gets, the fixed X-ray filters, and the sets
// as a second process and sqlite3 find them after a save.
#include "common/imagesettings/lvfiltermgr.h"
#include "common/imagesettings/lvfilterset.h"
#include "common/imagesettings/xaspatialfilters.h"

#include "basecraft/gkey.h"
#include "basecraft/guserinfo.h"
#include "basecraft/security.h"
#include "modeltest.h"
#include "pixelvane/filterfactory.h"
#include "pixelvane/filterkernel.h"
#include "platform/registry.h"
#include "registry_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The middle coefficient is the one that varies, so FsKernel(L"B") and FsKernel(L"B", 5) share a
// name but differ in content. That lets a test tell a refused duplicate from a replaced filter.
ref_ptr<const CVFilter> FsKernel(const wchar_t* name, int centre = 1) {
    RG<int> k;
    for (int c : {0, 0, 0, 0, centre, 0, 0, 0, 0}) k.Add(c);
    return CVFilterFactory::Instance()->CreateKernelFilter(name, 3, 3, k);
}

// Filters go in by list order, so the first gets id 30245 and the next 30246. A refused filter,
// such as a repeated name, is reported here, yet the set is still returned.
std::unique_ptr<CLVFilterSet> FsSet(const wchar_t* modality, const wchar_t* bodyPart,
                                    std::initializer_list<const wchar_t*> filters) {
    auto set = std::make_unique<CLVFilterSet>(modality, bodyPart);
    for (const wchar_t* f : filters) EXPECT_GE(set->AddFilter(FsKernel(f)), 0);
    return set;
}

std::unique_ptr<CDImage> FsImage(std::initializer_list<NTest::CTagText> values) {
    return std::make_unique<CDImage>(NTest::MakeSet(values));
}

// (0018,0015) is DICOM's Body Part Examined, which together with the modality decides the set an
// image gets.
std::unique_ptr<CDImage> FsModalityImage(const wchar_t* modality, const wchar_t* bodyPart) {
    return FsImage({{NDcm::tagSOPInstanceUID, L"2.25.1"}, {NDcm::tagModality, modality},
                    {NDcm::CTag(0x0018, 0x0015), bodyPart}});
}

// An image of the Tamrix system with its two private filter numbers (null:
// absent), in the system's block 11 of group 0019 as its files have it.
std::unique_ptr<CDImage> FsTamrixImage(const wchar_t* primary, const wchar_t* secondary) {
    // The SOP class is DICOM's X-Ray Angiographic Image Storage, matching modality XA.
    auto set = NTest::MakeSet({{NDcm::tagSOPClassUID, L"1.2.840.10008.5.1.4.1.1.12.1"},
                               {NDcm::tagSOPInstanceUID, L"2.25.2"},
                               {NDcm::tagModality, L"XA"},
                               {NDcm::CTag(0x0008, 0x0070), L"Trevane MEDICAL SYSTEMS"},
                               {NDcm::CTag(0x0008, 0x1090), L"QV"}});
    const auto text = [](NDcm::EVR vr, const wchar_t* t) {
        NDcm::CValue value(vr);
        value.Set(CString(t));
        return value;
    };
    // Another vendor's block takes 10, so that the system's lands on 11.
    EXPECT_EQ(set->InsertPrivateValue(NDcm::CTag(0x0019, 0x1001), L"OTHER", text(NDcm::EVR_SH, L"x")),
              NDcm::CTag(0x0019, 0x1001));
    // In a private tag the high byte of the element is the block: 0x11AB is element AB of block
    // 11. The block depends on what the group already holds, so the other vendor's value has to be
    // inserted before these.
    for (const auto& [tag, number] : {std::pair{NDcm::CTag(0x0019, 0x11AB), primary},
                                      std::pair{NDcm::CTag(0x0019, 0x1132), secondary}})
        if (number) {
            // The returned tag is where the value really landed. Comparing it shows that the
            // system's block became 11 and not 10, which the image needs to be laid out as
            // described above.
            EXPECT_EQ(set->InsertPrivateValue(tag, L"TAMRIX", text(NDcm::EVR_IS, number)), tag);
        }
    return std::make_unique<CDImage>(std::move(set));
}

// Each entry reads name=id in set order, so one comparison covers names, ids and order together.
std::vector<std::string> FsNames(const CLVFilterSet& set) {
    std::vector<std::string> names;
    for (int i = 0; i < set.GetCount(); ++i)
        names.push_back(set.GetFilter(i)->GetFilterName().ToUtf8() + "=" + std::to_string(set.GetFilterId(i)));
    return names;
}

std::vector<std::string> FsSetNames(const CLVFilterMgr& mgr) {
    std::vector<std::string> names;
    for (int i = 0; i < mgr.GetFilterSetCount(); ++i) names.push_back(mgr.GetFilterSet(i)->GetName().ToUtf8());
    return names;
}

// The system's nine kernels, 5x5 and symmetric in both axes, from their
// six distinct coefficients a to f.
std::vector<double> FsXaKernel(int n) {
    // Each row gives a to f for one kernel. In the 5x5 layout a, c, d and e occur four times, b
    // eight times and f once. For the first row that adds up to about 1.000005.
    static const double terms[9][6] = {
        {-0.007596, -0.030384, -0.045577, 0.017388, 0.095544, 1.004041},
        {-0.008935, -0.035741, -0.053611, 0.0118, 0.095081, 1.108584},
        {-0.010276, -0.041103, -0.061655, 0.009175, 0.100556, 1.177622},
        {-0.011549, -0.046197, -0.069295, 0.003631, 0.099656, 1.279803},
        {-0.012895, -0.051578, -0.077367, 0.001494, 0.106144, 1.343122},
        {-0.014853, -0.059411, -0.089116, -0.004341, 0.110141, 1.467964},
        {-0.016743, -0.06697, -0.100455, -0.008909, 0.116122, 1.575705},
        {-0.019404, -0.077614, -0.116421, 0.023466, 0.202159, 1.261711},
        {-0.020688, -0.082752, -0.124127, 0.020159, 0.205822, 1.337348},
    };
    // Kernels are numbered from 1 as in their names, so n must lie in 1 to 9; other values would
    // read outside the table.
    const double* t = terms[n - 1];
    // Each entry is the index of a coefficient, row by row: 0 at the corners, 5 in the centre.
    const int layout[25] = {0, 1, 2, 1, 0, 1, 3, 4, 3, 1, 2, 4, 5, 4, 2, 1, 3, 4, 3, 1, 0, 1, 2, 1, 0};
    std::vector<double> k;
    for (int i : layout) k.push_back(t[i]);
    return k;
}

// The same in the 16.16 fixed point that kernels keep and store.
std::vector<int> FsXaFixed(int n) {
    // Adding a half and taking the floor rounds to nearest for negative values too. The term
    // -0.007596 becomes -497.81, then -497.31, then -498, where a bare cast would cut it to -497.
    // The centre 1.004041 becomes 65801.
    std::vector<int> k;
    for (double c : FsXaKernel(n)) k.push_back(static_cast<int>(std::floor(c * 65536 + 0.5)));
    return k;
}

std::vector<int> FsInts(const RG<int>& values) { return std::vector<int>(values.begin(), values.end()); }

// Keeps the sender of each notification, so a test can check both how many came and from which
// manager.
class CFsObserver : public TIObserver<CLVFilterMgr> {
public:
    void OnNotify(const CLVFilterMgr& mgr) override { notified.push_back(&mgr); }
    std::vector<const CLVFilterMgr*> notified;
};

// Runs the tests against the one manager of the process, with a private registry for each test.
// Since the manager outlives a test, Init has to drop the sets of the one before; LoadFromRegistry
// would keep them when there is no "Filters" key.
class CommonFilterSets : public NTest::CRegistryTest {
protected:
    // Filter names come from Common's English texts.
    static void SetUpTestSuite() { CGUserInfo::Instance()->SetLanguage(L"en-us"); }
    void SetUp() override {
        CRegistryTest::SetUp();
        // The installation's application key, below which the user's keys live.
        MachineKey();
        // No "Filters" key yet: the manager starts without sets.
        m_mgr->Init();
        ASSERT_EQ(m_mgr->GetFilterSetCount(), 0);
    }
    // Init runs before the base class takes the private registry down, so the manager does its
    // last reading while that registry is still in place.
    void TearDown() override {
        m_mgr->Init();
        CRegistryTest::TearDown();
    }
    // A filter key written as a kernel filter writes itself.
    static void WriteFilter(const CString& path, const wchar_t* name) {
        CGKey key;
        ASSERT_TRUE(key.OpenUser(CString()));
        CGKey sub;
        // The last argument creates what is missing, so a path such as Filters\CT\Filter1 needs no
        // preparation level by level.
        ASSERT_TRUE(sub.Open(key, path, true));
        ASSERT_TRUE(FsKernel(name)->SaveToRegistry(&sub));
    }

    CLVFilterMgr* m_mgr = CLVFilterMgr::Instance();
};

// A body part counts only together with a modality: CT with CHEST gives "CT, CHEST", while CHEST
// without a modality leaves the set general and unnamed.
TEST_F(CommonFilterSets, NameAndSpecificityFollowModalityAndBodyPart) {
    struct {
        const wchar_t* modality;
        const wchar_t* bodyPart;
        const char* name;
        CLVFilterSet::ESpecificity specificity;
    } const cases[] = {
        {L"", L"", "", CLVFilterSet::SPECIFICITY_GENERAL},
        {L"", L"CHEST", "", CLVFilterSet::SPECIFICITY_GENERAL},
        {L"CT", L"", "CT", CLVFilterSet::SPECIFICITY_MODALITY},
        {L"CT", L"CHEST", "CT, CHEST", CLVFilterSet::SPECIFICITY_BODYPART},
    };
    for (const auto& c : cases) {
        CLVFilterSet set(c.modality, c.bodyPart);
        EXPECT_EQ(set.GetName().ToUtf8(), c.name);
        EXPECT_EQ(set.GetSpecificity(), c.specificity);
    }
    CLVFilterSet set(L"MR", L"");
    // Both parts are replaced, and name and specificity follow the new values and not those given
    // at construction.
    set.SetModalityBodyPart(L"CT", L"HEAD");
    EXPECT_EQ(set.GetName().ToUtf8(), "CT, HEAD");
    EXPECT_EQ(set.GetSpecificity(), CLVFilterSet::SPECIFICITY_BODYPART);
}

// AddFilter returns the position in the set, or -1 on refusal, while GetFilterId gives the lasting
// id, which starts at 30245. The two drift apart once a filter in front is deleted.
TEST_F(CommonFilterSets, IdsCountUpAndAFreedHighestIdComesBack) {
    CLVFilterSet set(L"CT", L"");
    EXPECT_EQ(set.AddFilter(FsKernel(L"A")), 0);
    EXPECT_EQ(set.AddFilter(FsKernel(L"B")), 1);
    EXPECT_EQ(set.AddFilter(FsKernel(L"C")), 2);
    // The name alone makes a duplicate: this kernel has another centre and is still refused.
    EXPECT_EQ(set.AddFilter(FsKernel(L"B", 2)), -1);
    EXPECT_EQ(set.AddFilter(ref_ptr<const CVFilter>()), -1);
    EXPECT_EQ(FsNames(set), (std::vector<std::string>{"A=30245", "B=30246", "C=30247"}));

    // The others keep theirs; the highest one is given again.
    EXPECT_TRUE(set.DeleteFilter(L"C"));
    EXPECT_TRUE(set.DeleteFilter(L"A"));
    EXPECT_FALSE(set.DeleteFilter(L"A"));
    // With A and C gone, B is left at position 0 with id 30246. D lands at position 1, hence the
    // result, and takes the id after the highest one left, 30247, which C had. The free 30245
    // below it is not filled.
    EXPECT_EQ(set.AddFilter(FsKernel(L"D")), 1);
    EXPECT_EQ(FsNames(set), (std::vector<std::string>{"B=30246", "D=30247"}));

    const ref_ptr<const CVFilter> sharper = FsKernel(L"B", 5);
    // Replacement happens in place: B keeps id 30246, and a lookup by that id now gives the new
    // object. An unknown name or a null filter changes nothing.
    EXPECT_TRUE(set.ModifyFilter(L"B", sharper));
    EXPECT_EQ(set.FindFilter(30246ul), sharper.get());
    EXPECT_FALSE(set.ModifyFilter(L"X", FsKernel(L"X")));
    EXPECT_FALSE(set.ModifyFilter(L"B", ref_ptr<const CVFilter>()));
    EXPECT_EQ(set.FindFilter(30246ul), sharper.get());

    // Out of range and the reset id or name find nothing; names match exactly.
    EXPECT_EQ(set.GetFilter(-1), nullptr);
    EXPECT_EQ(set.GetFilter(2), nullptr);
    // An id of 0 marks a position out of range; it differs from the reset id 30244, which lies
    // just below the first filter id.
    EXPECT_EQ(set.GetFilterId(2), 0ul);
    EXPECT_EQ(set.FindFilter(30244ul), nullptr);
    EXPECT_EQ(set.FindFilter(CString(L"b")), nullptr);
    EXPECT_EQ(set.FindFilter(CString(L"B")), sharper.get());
    // The reset name is recognised in all three spellings, although filter names are otherwise
    // compared with regard to case.
    for (const wchar_t* name : {L"Reset", L"RESET", L"reset"}) {
        EXPECT_TRUE(CLVFilterSet::IsFilterReset(CString(name)));
        EXPECT_EQ(set.FindFilter(CString(name)), nullptr);
    }

    // A copy carries the ids over instead of numbering anew, so B stays 30246 at position 0. The
    // filter objects themselves are shared, as the equal pointers show.
    const CLVFilterSet copy(set);
    EXPECT_EQ(FsNames(copy), FsNames(set));
    EXPECT_EQ(copy.GetFilter(0), set.GetFilter(0));
    EXPECT_EQ(copy.GetName().ToUtf8(), "CT");
}

TEST_F(CommonFilterSets, ImagesGetTheMostSpecificSetByNameWithoutRegardToCase) {
    const auto chest = FsModalityImage(L"CT", L"CHEST");
    // Without a match, and even for a null image, the manager hands out an empty set and not a
    // null pointer, so the result can be dereferenced directly.
    EXPECT_EQ(m_mgr->FindFilterSet(nullptr)->GetCount(), 0);
    EXPECT_EQ(m_mgr->FindFilterSet(chest.get())->GetCount(), 0);
    // With no sets at all even an XA image gets the empty set.
    EXPECT_EQ(m_mgr->FindFilterSet(FsModalityImage(L"XA", nullptr).get())->GetCount(), 0);

    m_mgr->AddSortedFilterSet(FsSet(L"ct", L"chest", {L"lungs"}));
    m_mgr->AddSortedFilterSet(FsSet(L"CT", L"", {L"ct"}));
    m_mgr->AddSortedFilterSet(FsSet(L"", L"", {L"general"}));
    m_mgr->AddSortedFilterSet(FsSet(L"XA", L"", {L"mine"}));
    // The sets were added out of order and come back sorted by name without regard to case. By
    // plain character codes "XA" would stand before "ct, chest".
    EXPECT_EQ(FsSetNames(*m_mgr), (std::vector<std::string>{"", "CT", "ct, chest", "XA"}));

    // Names a set by its first filter. GetFilter(0) is null for an empty set, so this suits
    // lookups that find a filled one; the others check GetCount.
    const auto lookup = [&](const CDImage* image) { return m_mgr->FindFilterSet(image)->GetFilter(0)->GetFilterName().ToUtf8(); };
    EXPECT_EQ(lookup(chest.get()), "lungs");
    // Each deletion uncovers the next fallback for the same image: body part, then modality, then
    // general, then the empty set. Deleting by name ignores case as well.
    EXPECT_TRUE(m_mgr->DeleteFilterSet(L"CT, CHEST"));
    EXPECT_EQ(lookup(chest.get()), "ct");
    EXPECT_TRUE(m_mgr->DeleteFilterSet(L"ct"));
    EXPECT_EQ(lookup(chest.get()), "general");
    EXPECT_EQ(lookup(FsModalityImage(nullptr, L"CHEST").get()), "general");
    EXPECT_FALSE(m_mgr->DeleteFilterSet(L"CT"));
    // The general set has an empty name, so the empty string is what deletes it.
    EXPECT_TRUE(m_mgr->DeleteFilterSet(L""));
    EXPECT_EQ(m_mgr->FindFilterSet(chest.get())->GetCount(), 0);

    // XA images get the fixed X-ray set over the user's own "XA" set.
    const CLVFilterSet* xa = m_mgr->FindFilterSet(FsModalityImage(L"XA", L"HEART").get());
    ASSERT_EQ(xa->GetCount(), 9);
    EXPECT_EQ(xa->GetName().ToUtf8(), "XA");
    EXPECT_EQ(xa->GetFilterId(0), 30245ul);
    EXPECT_EQ(xa->GetFilterId(8), 30253ul);
    EXPECT_EQ(xa->GetFilter(0)->GetFilterName().ToUtf8(), "XA filter 1");

    // Modifying a set nobody has drops it.
    EXPECT_FALSE(m_mgr->ModifyFilterSet(FsSet(L"MR", L"", {L"mr"})));
    // The set is matched without regard to case and replaced whole, so the manager now shows the
    // new spelling "xa".
    EXPECT_TRUE(m_mgr->ModifyFilterSet(FsSet(L"xa", L"", {L"other"})));
    EXPECT_EQ(FsSetNames(*m_mgr), (std::vector<std::string>{"xa"}));
    // This overload takes a set name and returns a position, with -1 for none, unlike the lookup
    // by image.
    EXPECT_EQ(m_mgr->FindFilterSet(L"XA"), 0);
    EXPECT_EQ(m_mgr->FindFilterSet(L"MR"), -1);
}

TEST_F(CommonFilterSets, FixedXRayKernelsAreTheSystemsAndSumToOne) {
    const RGR<const CVFilter>& filters = NXASpatialFilters::GetTamrixFilterSet();
    ASSERT_EQ(filters.GetSize(), 9);
    // Repeated calls return the same array. Other tests rely on this when they compare filter
    // pointers with its elements.
    EXPECT_EQ(&filters, &NXASpatialFilters::GetTamrixFilterSet());
    for (int n = 1; n <= 9; ++n) {
        double sum = 0;
        for (double c : FsXaKernel(n)) sum += c;
        // The coefficients are rounded to six decimals, so their sum misses 1 slightly, by about
        // 0.000005 for the first kernel; the tolerance leaves room for that.
        EXPECT_NEAR(sum, 1.0, 1e-5) << n;
        const auto* kernel = dynamic_cast<const CVFilterKernel*>(filters[n - 1]);
        ASSERT_NE(kernel, nullptr);
        EXPECT_EQ(kernel->GetFilterName().ToUtf8(), "XA filter " + std::to_string(n));
        EXPECT_EQ(kernel->GetKernelRowCount(), 5);
        EXPECT_EQ(kernel->GetKernelColumnCount(), 5);
        EXPECT_EQ(FsInts(kernel->GetKernel()), FsXaFixed(n)) << n;
    }
}

TEST_F(CommonFilterSets, TamrixImagesNameTheirDefaultFilter) {
    // The secondary number counts only when the primary is absent. A primary outside 1 to 9 means
    // no default, so "0" with "7" gives none, while an absent primary with "7" gives filter 7.
    struct {
        const wchar_t* primary;
        const wchar_t* secondary;
        int expected; // 0: none
    } const cases[] = {
        {L"3", L"7", 3}, {nullptr, L"7", 7}, {L"0", L"7", 0}, {L"10", L"7", 0},
        {nullptr, nullptr, 0}, {L"9", nullptr, 9}, {L"-1", nullptr, 0},
    };
    const RGR<const CVFilter>& filters = NXASpatialFilters::GetTamrixFilterSet();
    for (const auto& c : cases) {
        const auto image = FsTamrixImage(c.primary, c.secondary);
        const ref_ptr<const CVFilter> filter = m_mgr->GetDefault(image.get());
        // Filter n is element n - 1 of the shared array, and the very same object is expected, not
        // an equal one.
        EXPECT_EQ(filter.get(), c.expected ? filters[c.expected - 1] : nullptr)
            << (c.primary ? CString(c.primary).ToUtf8() : "-") << "/" << (c.secondary ? CString(c.secondary).ToUtf8() : "-");
    }
    EXPECT_EQ(NXASpatialFilters::GetDefaultXAFilter(FsModalityImage(L"XA", nullptr).get()).get(), nullptr);
    EXPECT_EQ(NXASpatialFilters::GetDefaultXAFilter(nullptr).get(), nullptr);
}

TEST_F(CommonFilterSets, NamesMapToFiltersXRayFirst) {
    // The user's filter takes the name of a fixed one on purpose: the lookup below must still
    // return the fixed filter.
    m_mgr->AddSortedFilterSet(FsSet(L"CT", L"", {L"XA filter 2", L"soft"}));
    m_mgr->AddSortedFilterSet(FsSet(L"", L"", {L"soft"}));
    const ref_ptr<const CVFilter> xa2 = m_mgr->FromString(L"XA filter 2");
    EXPECT_EQ(xa2.get(), NXASpatialFilters::GetTamrixFilterSet()[1]);
    // The general set sorts first.
    EXPECT_EQ(m_mgr->FromString(L"soft").get(), m_mgr->GetFilterSet(0)->GetFilter(0));
    EXPECT_EQ(m_mgr->FromString(L"Soft").get(), nullptr);
    EXPECT_EQ(m_mgr->FromString(L"").get(), nullptr);
    EXPECT_EQ(m_mgr->ToString(xa2.get()).ToUtf8(), "XA filter 2");
    EXPECT_EQ(m_mgr->ToString(nullptr).ToUtf8(), "");
    // The manager turns a position into an id by the same base that fresh sets use: 30245 + 3 is
    // 30248.
    EXPECT_EQ(m_mgr->GetFilterId(3), 30248ul);
    EXPECT_EQ(m_mgr->GetFilterResetId(), 30244ul);

    const std::unique_ptr<CLVFilterSet> standard = CLVFilterSet::CreateStandardFilterSet();
    EXPECT_EQ(standard->GetName().ToUtf8(), "Standard");
    EXPECT_EQ(FsNames(*standard), (std::vector<std::string>{"Sharpen 3x3=30245", "Sharpen 5x5=30246"}));
}

TEST_F(CommonFilterSets, LoadingFollowsTheKeysAndKeepsSetsWithoutAKey) {
    NTest::CLogCapture log(m_dir / "log.txt");
    // No key: the sets held stay.
    m_mgr->AddSortedFilterSet(FsSet(L"MR", L"", {L"kept"}));
    // Loading without a "Filters" key succeeds and leaves the sets alone, whereas Init in the same
    // situation succeeds and empties the manager.
    EXPECT_TRUE(m_mgr->LoadFromRegistry());
    EXPECT_EQ(FsSetNames(*m_mgr), (std::vector<std::string>{"MR"}));
    EXPECT_EQ(log.Logged(31353).size(), 1u);
    EXPECT_TRUE(m_mgr->Init());
    EXPECT_EQ(m_mgr->GetFilterSetCount(), 0);
    EXPECT_EQ(log.Logged(31350).size(), 1u);

    // Eleven filters of a modality with none at the top; a body part with
    // an unreadable filter key and a level below it that nobody reads.
    for (int i = 1; i <= 11; ++i)
        WriteFilter(L"Filters\\CT\\Filter" + CString(std::to_wstring(i)), (L"f" + std::to_wstring(i)).c_str());
    WriteFilter(L"Filters\\CT\\CHEST\\Filter1", L"lungs");
    {
        CGKey key;
        ASSERT_TRUE(key.OpenUser(CString()));
        CGKey noType;
        // This key gets a name but no type, so it cannot be read as a filter. It is passed over,
        // and its neighbour "lungs" still loads.
        ASSERT_TRUE(noType.Open(key, L"Filters\\CT\\CHEST\\Filter2", true));
        ASSERT_TRUE(noType.SetTagCString(L"Name", L"typeless"));
    }
    WriteFilter(L"Filters\\CT\\CHEST\\DEEP\\Filter1", L"deep");
    // The key holds a complete filter, but its name does not have the FilterN form, so no MR set
    // comes of it.
    WriteFilter(L"Filters\\MR\\Other", L"not a filter key");
    EXPECT_TRUE(m_mgr->LoadFromRegistry());
    EXPECT_EQ(FsSetNames(*m_mgr), (std::vector<std::string>{"CT", "CT, CHEST"}));
    // Ids follow the order of the key names as text, where Filter10 and Filter11 come before
    // Filter2. So f10 gets 30246 and f2 gets 30248.
    EXPECT_EQ(FsNames(*m_mgr->GetFilterSet(0)),
              (std::vector<std::string>{"f1=30245", "f10=30246", "f11=30247", "f2=30248", "f3=30249", "f4=30250",
                                        "f5=30251", "f6=30252", "f7=30253", "f8=30254", "f9=30255"}));
    EXPECT_EQ(FsNames(*m_mgr->GetFilterSet(1)), (std::vector<std::string>{"lungs=30245"}));

    // Loading and changing notify nobody; whoever changed the sets does.
    CFsObserver observer;
    // The observer is a local while the manager lives on, so it has to be detached before the test
    // ends. The second notification, sent after that, must not reach it.
    m_mgr->AttachObserver(&observer);
    EXPECT_TRUE(m_mgr->HasObservers());
    EXPECT_TRUE(m_mgr->LoadFromRegistry());
    EXPECT_TRUE(m_mgr->DeleteFilterSet(L"CT"));
    EXPECT_TRUE(observer.notified.empty());
    m_mgr->NotifyObservers();
    m_mgr->DetachObserver(&observer);
    m_mgr->NotifyObservers();
    EXPECT_EQ(observer.notified, (std::vector<const CLVFilterMgr*>{m_mgr}));
    EXPECT_FALSE(m_mgr->HasObservers());
}

// The saved sets as sqlite3 reads the user's store: "path|value|text".
std::map<std::string, std::string> FsStoredFilters() {
    // Reads the database with the sqlite3 tool instead of the registry classes, so a mistake
    // shared by their reading and writing cannot hide. The query starts at keys whose parent is no
    // key and joins the names downwards with "/". Data comes as hex, which keeps each value on one
    // line whatever bytes it holds.
    std::string out;
    const std::string query =
        "WITH RECURSIVE p(id, path) AS (SELECT id, name FROM keys WHERE parent NOT IN (SELECT id FROM keys)"
        " UNION ALL SELECT k.id, p.path || '/' || k.name FROM keys k JOIN p ON k.parent = p.id)"
        " SELECT p.path || '|' || v.name || '|' || hex(v.data) FROM vals v JOIN p ON v.key = p.id"
        " WHERE p.path LIKE '%/Filters%'";
    EXPECT_EQ(NTest::Run("sqlite3 -readonly '" + NPlat::RegFileOfRoot(HKEY_CURRENT_USER).ToUtf8() + "' \"" + query +
                             "\" 2>&1",
                         &out),
              0)
        << "sqlite3 (Debian package sqlite3) is needed: " << out;
    std::map<std::string, std::string> values;
    for (std::size_t at = 0; at < out.size();) {
        const std::size_t end = out.find('\n', at);
        const std::string line = out.substr(at, end - at);
        at = end == std::string::npos ? out.size() : end + 1;
        // Hex holds no bar, so the last one divides path and name from the data. A line ending in
        // "Filters/CT/Filter1|Name|637400" gives the key "Filters/CT/Filter1|Name" and, without
        // its closing zero, the value "ct".
        const std::size_t bar = line.rfind('|');
        if (bar == std::string::npos) continue;
        std::string data;
        for (std::size_t h = bar + 1; h + 1 < line.size(); h += 2)
            data += static_cast<char>(std::stoi(line.substr(h, 2), nullptr, 16));
        while (!data.empty() && data.back() == '\0') data.pop_back();
        // Zeros still inside the data divide the strings of a list. The trailing ones have to be
        // gone by now, or the value would end in "/".
        std::replace(data.begin(), data.end(), '\0', '/');
        // From "Filters" on: the layers above differ by installation.
        const std::string path = line.substr(0, bar);
        values[path.substr(path.find("/Filters") + 1)] = data;
    }
    return values;
}

constexpr const char* kFsChildEnv = "LV_FILTERSETS_CHILD";

// Run only by SavedSetsHoldInTheStoreForANewProcess, in a process of its own.
TEST_F(CommonFilterSets, ChildReadsSavedSets) {
    // The variable carries the parent's data root and also marks a run started by the parent; in
    // an ordinary run it is unset and the test skips.
    const char* root = std::getenv(kFsChildEnv);
    if (!root) GTEST_SKIP() << "run by SavedSetsHoldInTheStoreForANewProcess";
    ::setenv("LUMIVUE_ROOT", root, 1);
    ::setenv("XDG_CONFIG_HOME", (std::string(root) + "/../xdg").c_str(), 1);
    // SetUp has already run Init on this process's own empty registry, so a second Init is needed
    // to read the store that the variables now point to.
    ASSERT_TRUE(m_mgr->Init());
    EXPECT_EQ(FsSetNames(*m_mgr), (std::vector<std::string>{"", "CT", "CT, CHEST", "XA"}));
    const auto lookup = [&](const wchar_t* modality, const wchar_t* bodyPart) {
        return FsNames(*m_mgr->FindFilterSet(FsModalityImage(modality, bodyPart).get()));
    };
    EXPECT_EQ(lookup(L"CT", L"CHEST"), (std::vector<std::string>{"lungs=30245", "bones=30246"}));
    EXPECT_EQ(lookup(L"CT", L"HEAD"), (std::vector<std::string>{"ct=30245"}));
    EXPECT_EQ(lookup(L"MR", L"HEAD"), (std::vector<std::string>{"general=30245"}));
    const CLVFilterSet& stored = *m_mgr->GetFilterSet(3);
    // The lookup by image returns the fixed set and not the stored one at position 3, so the loop
    // compares what was saved with the built-in kernels.
    const CLVFilterSet* fixed = m_mgr->FindFilterSet(FsModalityImage(L"XA", nullptr).get());
    ASSERT_EQ(stored.GetCount(), 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(stored.GetFilterId(i), 30245ul + static_cast<unsigned long>(i));
        EXPECT_EQ(fixed->GetFilterId(i), stored.GetFilterId(i));
        EXPECT_TRUE(stored.GetFilter(i)->IsEqual(fixed->GetFilter(i)));
        EXPECT_EQ(dynamic_cast<const CVFilterKernel*>(stored.GetFilter(i))->GetKernel(),
                  dynamic_cast<const CVFilterKernel*>(fixed->GetFilter(i))->GetKernel());
    }
}

TEST_F(CommonFilterSets, SavedSetsHoldInTheStoreForANewProcess) {
    // Something of an older save goes with the whole key.
    WriteFilter(L"Filters\\US\\Filter1", L"old");
    m_mgr->AddSortedFilterSet(FsSet(L"CT", L"CHEST", {L"lungs", L"bones"}));
    m_mgr->AddSortedFilterSet(FsSet(L"CT", L"", {L"ct"}));
    m_mgr->AddSortedFilterSet(FsSet(L"", L"", {L"general"}));
    // The manager takes ownership of what it is given, so it gets a copy of the fixed set.
    m_mgr->AddSortedFilterSet(std::make_unique<CLVFilterSet>(CLVFilterMgr::GetXAFilterSet()));
    ASSERT_TRUE(m_mgr->SaveToRegistry());

    const std::map<std::string, std::string> stored = FsStoredFilters();
    EXPECT_EQ(stored.count("Filters/US/Filter1|Name"), 0u);
    // Without a modality the filters lie directly below "Filters". Modality and body part each add
    // a level, and the keys count from 1 by position in the set.
    EXPECT_EQ(stored.at("Filters/Filter1|Name"), "general");
    EXPECT_EQ(stored.at("Filters/CT/Filter1|Name"), "ct");
    EXPECT_EQ(stored.at("Filters/CT/CHEST/Filter1|Name"), "lungs");
    EXPECT_EQ(stored.at("Filters/CT/CHEST/Filter2|Name"), "bones");
    EXPECT_EQ(stored.at("Filters/CT/CHEST/Filter2|Type"), "KERNEL");
    for (int n = 1; n <= 9; ++n) {
        const std::string key = "Filters/XA/Filter" + std::to_string(n);
        EXPECT_EQ(stored.at(key + "|Name"), "XA filter " + std::to_string(n));
        EXPECT_EQ(stored.at(key + "|KernelRows"), "5");
        // The coefficients in 16.16 fixed point, five to a row.
        std::string coefficients = stored.at(key + "|KernelCoef");
        std::replace(coefficients.begin(), coefficients.end(), '/', ' ');
        std::istringstream in(coefficients);
        std::vector<int> read;
        for (int c; in >> c;) read.push_back(c);
        EXPECT_EQ(read, FsXaFixed(n)) << key << ": " << coefficients;
    }

    std::string out;
    // The process id is spelled out because /proc/self would mean the shell that runs the command,
    // not this test program.
    const std::string self = "/proc/" + std::to_string(::getpid()) + "/exe";
    const int status = NTest::Run(std::string(kFsChildEnv) + "='" + m_root + "' '" + self +
                                      "' --gtest_filter=CommonFilterSets.ChildReadsSavedSets 2>&1",
                                  &out);
    EXPECT_EQ(status, 0) << out;
    // The exit status is 0 for a skipped test or a filter matching none, too. The line with one
    // passed test shows that the child really ran its checks.
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

constexpr const char* kFsAdminEnv = "LV_FILTERSETS_NOBODY";

// Run only by AUserWithoutFiltersGetsTheAdministrators, as that user in a
// process of its own (administrator rights are known once per process).
TEST_F(CommonFilterSets, ChildCopiesAdministratorFilters) {
    const char* root = std::getenv(kFsAdminEnv);
    if (!root) GTEST_SKIP() << "run by AUserWithoutFiltersGetsTheAdministrators";
    ::setenv("LUMIVUE_ROOT", root, 1);
    ::setenv("XDG_CONFIG_HOME", (std::string(root) + "/../xdg").c_str(), 1);
    NTest::CLogCapture log(std::string(root) + "/../nobody/log.txt");
    int domain = 1;
    // The case needs a user without administrator rights and, as checked next, without a "Filters"
    // key; if either fails, the rest would prove nothing.
    ASSERT_FALSE(CGSecurity::IsAdministratorUser(&domain));
    CGKey filters;
    ASSERT_TRUE(filters.OpenUser(L"Filters"));
    ASSERT_FALSE(filters.ExistsUserKey());
    // Init finds no filters of the user's own and takes the administrator's. It also writes them
    // below the user's key, which therefore exists afterwards.
    ASSERT_TRUE(m_mgr->Init());
    EXPECT_EQ(FsSetNames(*m_mgr), (std::vector<std::string>{"", "CT"}));
    EXPECT_EQ(FsNames(*m_mgr->GetFilterSet(1)), (std::vector<std::string>{"admin ct=30245"}));
    ASSERT_TRUE(filters.OpenUser(L"Filters"));
    EXPECT_TRUE(filters.ExistsUserKey());
    EXPECT_TRUE(log.Logged(31351).empty()) << log.Text();
    // The marker is written as the last step and only without failures, so a child that skipped or
    // stopped early leaves none for the parent to find.
    if (!::testing::Test::HasFailure()) NTest::WriteFile(std::string(root) + "/../nobody/done", "done");
}

TEST_F(CommonFilterSets, AUserWithoutFiltersGetsTheAdministrators) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    for (const auto& [path, name] : {std::pair{L"Filters", L"admin"}, std::pair{L"Filters\\CT", L"admin ct"}}) {
        CGKey sub;
        // These go below the application key, not the user's, which is where the child's user has
        // to get them from.
        ASSERT_TRUE(sub.OpenApp(CString(path) + L"\\Filter1", true));
        ASSERT_TRUE(FsKernel(name)->SaveToRegistry(&sub));
    }
    const std::string nobodyDir = m_dir / "nobody";
    // The child runs without root's rights, so the directories it writes to must exist and belong
    // to its user beforehand.
    for (const std::string& d : {m_root + "/user", nobodyDir}) {
        ASSERT_EQ(::mkdir(d.c_str(), 0700), 0);
        ASSERT_EQ(::chown(d.c_str(), NTest::kNobody, NTest::kNobody), 0);
    }
    const std::string result =
        NTest::RerunAsNobody("CommonFilterSets.ChildCopiesAdministratorFilters", kFsAdminEnv, m_root);
    EXPECT_EQ(result, "");
    // The marker confirms that the child got to its end; if it is absent, the child's log is
    // printed with the failure.
    EXPECT_EQ(NTest::ReadFile(nobodyDir + "/done"), "done") << NTest::ReadFile(nobodyDir + "/log.txt");
}

} // namespace
