// The thumbnail index selector against a recording stand-in registered
// under the control's ProgID, fed by a provider over loaded studies: a
// large series goes out in batches of 128, a study that is not online
// shows its header only, a slice asks the provider once for at most 65
// missing icons, an icon the engine cannot draw comes as a black 2 by 2
// bitmap, and a new selection keeps the leading studies. Over a worklist
// the menu opens, sends, prints and informs instead of sorting.
#include "hanging_fixture.h"
#include "viewarea_fixture.h"
#include "countingview_fixture.h"

#include "basecraft/appmessages.h"
#include "basecraft/guidgen.h"
#include "basecraft/guidts.h"
#include "modelcore/image.h"
#include "modelcore/loadiod.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "paneforge/framework/menumsgs.h"
#include "paneforge/viewing/contextstack.h"
#include "paneforge/viewing/studyinfo.h"
#include "paneforge/viewing/thumbnails/pictorialctrl.h"
#include "paneforge/viewing/thumbnails/pictorialids.h"
#include "paneforge/viewing/thumbnails/pictorialserieshook.h"
#include "paneforge/viewing/thumbnails/risdataprovider.h"
#include "paneforge/viewing/thumbnails/risitem.h"
#include "paneforge/viewing/thumbnails/thumbsheetselector.h"
#include "paneforge/viewing/thumbnails/viewingdataprovider.h"
#include "paneforge/viewing/viewcmd.h"
#include "paneforge/viewing/viewingmgr.h"
#include "paneforge/viewing/viewingsubarea.h"
#include "pixelops/pixelops.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/viewport.h"
#include "platform/file.h"
#include "platform/ui/menu.h"
#include "platform/classreg.h"
#include "platform/module.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "testsupport/logcapture.h"
#include "testsupport/pnm.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace NUIPictorial;

// These two numbers must equal the ones in the double's source: the double is loaded as a module
// at run time, so no compiler compares them.
constexpr DISPID kDispFireRequest = 900;
constexpr DISPID kDispFireCheckDrop = 901;
// The DICOM storage class of CT images, which NewStudy gives to its images whatever their modality
// says.
const CString kCtImage(L"1.2.840.10008.5.1.4.1.1.2");

// The stand-in's record, read through its exports.
struct CThumbRecord {
    // Null when the double could not be loaded. The function pointers below are then null too, so
    // the fixture checks this one before anything calls them.
    HINSTANCE module = nullptr;
    void (*calls)(std::vector<std::string>*) = nullptr;
    void (*reset)() = nullptr;
    void (*bitmap)(std::vector<unsigned char>*) = nullptr;

    // Loads the double from the path under which SetUp registers it, so the control that COM
    // creates and these exports share one set of globals. Holding the module for the record's
    // lifetime also keeps those globals in place when COM drops its own reference.
    CThumbRecord() {
        module = NPlat::LoadLibrary(CString(LV_THUMB_DOUBLE));
        if (!module) return;
        calls = reinterpret_cast<decltype(calls)>(NPlat::GetProcAddress(module, "ThumbDoubleCalls"));
        reset = reinterpret_cast<decltype(reset)>(NPlat::GetProcAddress(module, "ThumbDoubleReset"));
        bitmap = reinterpret_cast<decltype(bitmap)>(NPlat::GetProcAddress(module, "ThumbDoubleLastBitmap"));
    }
    ~CThumbRecord() {
        if (module) NPlat::FreeLibrary(module);
    }
    // The recorded calls of one dispatch id, each as "arg|arg...".
    std::vector<std::string> Of(DISPID id) const {
        // The vector crosses the module boundary as a C++ object, so the double and the tests must
        // be built with the same standard library.
        std::vector<std::string> all, out;
        calls(&all);
        // The bracket belongs to the prefix, so that id 1 does not also match "12(". From
        // "12(a|b)", 7 characters long, the 3 of the prefix and the closing bracket are taken off,
        // which leaves "a|b".
        const std::string prefix = std::to_string(id) + "(";
        for (const std::string& c : all)
            if (c.rfind(prefix, 0) == 0) out.push_back(c.substr(prefix.size(), c.size() - prefix.size() - 1));
        return out;
    }
};

// The grey levels of a bitmap as the control receives it: a 40-byte header,
// for 8 bits a table of colours, then rows of whole 4-byte units, the
// bottom row first where the height is positive. Kept top row first, -1
// where a pixel is not grey.
struct CDibGreys {
    // These are the header's values, with the height made positive. The width can exceed that of
    // the picture drawn, because a bitmap may be widened to fill its rows.
    int width = 0, height = 0, bits = 0;
    std::vector<int> grey;
    // The greys the bitmap can show: those of its colour table, for 8 bits.
    std::vector<bool> held;
    // Row 0 is the top row whatever the order in the bitmap. There is no range check, so x and y
    // must lie inside width and height.
    int At(int x, int y) const { return grey[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                            static_cast<std::size_t>(x)]; }
    // Whether a shown grey is a level within one of rounding from the one
    // asked for, or where the colour table lacks such a level (a display's
    // palette may hold every second grey only), a grey nearest to it.
    bool Shows(int shown, int level) const {
        // A pixel that is not grey is kept as -1 and fails here, before it could index the table.
        if (shown < 0 || shown > 255 || !held[static_cast<std::size_t>(shown)]) return false;
        // With a full table, level 100 accepts 99 to 101 and refuses 102. With even greys only,
        // level 101 looks at 100, 101 and 102 and accepts 100 and 102; 104 is refused, being 2
        // away from 102, which the table holds itself.
        for (int k = std::max(level - 1, 0); k <= std::min(level + 1, 255); ++k) {
            // 256 is larger than the distance between two greys can be, so the first grey found
            // replaces it.
            int nearest = 256;
            for (int h = 0; h < 256; ++h)
                if (held[static_cast<std::size_t>(h)]) nearest = std::min(nearest, std::abs(h - k));
            if (std::abs(shown - k) == nearest) return true;
        }
        return false;
    }
};

// Checks the layout before reading pixels and gives the reason when it does not fit. After a
// failure the output may be partly filled and is not to be used.
testing::AssertionResult ReadDib(const std::vector<unsigned char>& dib, CDibGreys* out) {
    if (dib.size() < 40) return testing::AssertionFailure() << dib.size() << " bytes: no header";
    // Reads four bytes, lowest first. The parts are joined as unsigned, so a set top bit, as in a
    // negative height, is not shifted into a signed value.
    const auto i32 = [&](std::size_t at) {
        return static_cast<int>(static_cast<std::uint32_t>(dib[at]) | static_cast<std::uint32_t>(dib[at + 1]) << 8 |
                                static_cast<std::uint32_t>(dib[at + 2]) << 16 |
                                static_cast<std::uint32_t>(dib[at + 3]) << 24);
    };
    out->width = i32(4);
    // The sign is kept here for the row order below; the output gets the absolute value.
    const int height = i32(8);
    out->height = std::abs(height);
    out->bits = dib[14] | dib[15] << 8;
    if (out->bits != 8 && out->bits != 24 && out->bits != 32)
        return testing::AssertionFailure() << out->bits << " bits per pixel";
    if (out->width <= 0 || out->height == 0) return testing::AssertionFailure() << "an empty bitmap";
    // Colours are counted for 8 bits only: a count of 0 in the header stands for the full table of
    // 256, and the wider formats have no table here.
    const std::size_t colours = out->bits != 8 ? 0 : i32(32) ? static_cast<std::size_t>(i32(32)) : 256;
    const std::size_t bytes = static_cast<std::size_t>(out->bits / 8);
    // Rounds a row up to whole 4-byte units: 3 pixels of 24 bits take 9 bytes, and (9 + 3) / 4 * 4
    // gives 12.
    const std::size_t stride = (static_cast<std::size_t>(out->width) * bytes + 3) / 4 * 4;
    const std::size_t pixels = 40 + 4 * colours;
    // The size must match exactly, which also keeps the reads below inside the buffer. A bitmap of
    // 4 by 2 at 8 bits with a full table needs 40 + 1024 + 2 * 4 = 1072 bytes.
    if (dib.size() != pixels + stride * static_cast<std::size_t>(out->height))
        return testing::AssertionFailure() << dib.size() << " bytes for " << out->width << " x " << height << " at "
                                           << out->bits << " bits";
    // Without a table a pixel can take any grey, so all 256 start as held; with one, they start as
    // missing and the loop marks those it finds.
    out->held.assign(256, colours == 0);
    for (std::size_t i = 0; i < colours; ++i) {
        const unsigned char* entry = dib.data() + 40 + 4 * i;
        if (entry[0] == entry[1] && entry[0] == entry[2]) out->held[entry[0]] = true;
    }
    out->grey.clear();
    for (int y = 0; y < out->height; ++y) {
        // For a positive height of 3, the rows y = 0, 1, 2 are taken from the stored rows 2, 1, 0.
        const std::size_t row = static_cast<std::size_t>(height > 0 ? out->height - 1 - y : y);
        for (std::size_t x = 0; x < static_cast<std::size_t>(out->width); ++x) {
            std::size_t at = pixels + row * stride + x * bytes;
            if (out->bits == 8) {
                if (dib[at] >= colours)
                    return testing::AssertionFailure() << "index " << int(dib[at]) << " off the table";
                // Moves the position from the pixel to its entry in the colour table, so that the
                // line below compares three colour bytes in either format.
                at = 40 + 4 * static_cast<std::size_t>(dib[at]);
            }
            out->grey.push_back(dib[at] == dib[at + 1] && dib[at] == dib[at + 2] ? dib[at] : -1);
        }
    }
    return testing::AssertionSuccess();
}

// A provider over loaded studies: series and images in their own order,
// icons from a table, and a record of what it was asked.
class CTestProvider : public CRisDataProvider {
public:
    // Bare pointers: the fixture's m_studies owns the studies and has to outlive their use here.
    std::vector<CDStudy*> studies;
    // Keyed by the image's UID as text. An image without an entry has no icon, which is what makes
    // the selector ask through QueryImageEx.
    std::map<CString, std::unique_ptr<NDcm::CSequence>> icons;
    int seriesQueries = 0;
    std::vector<int> imageQueries; // the count of UIDs of each QueryImageEx

    bool GetStudySelection(RG<CRisItem>* out) const override {
        for (CDStudy* s : studies) out->Add(CRisItem(s));
        return true;
    }
    void GetOrderedSeries(RG<CRisItem>* out, const CRisItem& study) const override {
        for (int i = 0; i < study.GetChildCount(); ++i) out->Add(study.GetChild(i));
    }
    void GetOrderedImages(RG<CRisItem>* out, const CRisItem& series) const override {
        for (int i = 0; i < series.GetChildCount(); ++i) out->Add(series.GetChild(i));
    }
    void GetSelection(RG<CRisItem>*) const override {}
    void SetSelection(const CRisItem&, int, bool) override {}
    const NDcm::CSequence* GetIconImageSequence(const CRisItem& image) override {
        const auto found = icons.find(image.GetInstanceUID().ToString());
        return found == icons.end() ? nullptr : found->second.get();
    }
    // Counts the question and loads nothing: the series are already in the study and come from
    // GetOrderedSeries.
    void QueryForSeries(CRisItem*) override { ++seriesQueries; }
    void UpdateStudy(CGUID studyUID) override { updated.push_back(studyUID.ToString().ToUtf8()); }
    void EnterViewing() override { ++enterViewing; }
    bool IsRemoteData() const override { return remote; }
    std::vector<std::string> updated;
    int enterViewing = 0;
    bool remote = false;
    // Notes how many image UIDs the keys hold under (0008,0018) and delivers nothing, so the icons
    // asked for stay missing and no thumbnail follows from the query.
    void QueryImageEx(CRisItem*, const NDcm::CSet& keys) override {
        RG<CString> uids;
        keys.GetValue(NDcm::CTag(0x0008, 0x0018), &uids);
        imageQueries.push_back(uids.GetSize());
    }
};

// An icon item of the given size, 8-bit grey, without pixels (a size below
// 2 is refused before any pixel is read).
std::unique_ptr<NDcm::CSequence> Icon(int rows, int columns) {
    // Describes unsigned grey pixels of 8 bits: 8 bits allocated, 8 stored, the highest bit at 7,
    // which is the number stored minus one.
    auto item = std::make_unique<NDcm::CSet>();
    item->InsertValue(NDcm::CTag(0x0028, 0x0002), 1);
    item->InsertValue(NDcm::CTag(0x0028, 0x0004), CString(L"MONOCHROME2"));
    item->InsertValue(NDcm::CTag(0x0028, 0x0010), rows);
    item->InsertValue(NDcm::CTag(0x0028, 0x0011), columns);
    item->InsertValue(NDcm::CTag(0x0028, 0x0100), 8);
    item->InsertValue(NDcm::CTag(0x0028, 0x0101), 8);
    item->InsertValue(NDcm::CTag(0x0028, 0x0102), 7);
    item->InsertValue(NDcm::CTag(0x0028, 0x0103), 0);
    auto sequence = std::make_unique<NDcm::CSequence>();
    sequence->InsertSet(0, std::move(item));
    return sequence;
}

// Runs a selector against the double and a CTestProvider. A test first calls NewSelector, then
// builds studies with NewStudy, passes them to Select and calls Idle, because part of the filling
// is queued and runs in idle passes.
class ThumbSheetSelector : public NTest::CDeskTest {
protected:
    void SetUp() override {
        NTest::CDeskTest::SetUp();
        UseGroups({L"1 1"});
        ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"36"));
        // Stops the test here when the double is missing, since the later steps call through its
        // function pointers.
        ASSERT_NE(m_record.module, nullptr);
        // Has to be done before a selector is created, so that the control's class leads to the
        // double's module by then.
        ASSERT_EQ(NPlat::RegisterInprocClass({kClsid, kProgId, nullptr, CString(LV_THUMB_DOUBLE), L"Apartment"}),
                  S_OK);
        m_desk = NewRoot(DeskKey(L"Group 0"));
        ASSERT_GT(m_desk->GetDeskTopWndCount(), 0);
        // m_keep holds the reference that keeps the provider alive; m_provider is the same object
        // under its own type, for reading its records.
        m_provider = new CTestProvider;
        m_keep = ref_ptr<CRisDataProvider>(m_provider);
    }
    void TearDown() override {
        // The window goes first, while the provider and the studies it shows still exist. The
        // pointer is null when a test ended before it made a selector.
        if (m_selector) m_selector->DestroyWindow();
        m_desk->CloseDeskTop(false, CUIDeskTop::SaveOnClose);
        // Released before the studies, because the test's provider holds bare pointers to them.
        m_keep = ref_ptr<CRisDataProvider>();
        m_studies.clear();
        // Lets COM ask the double whether it can be unloaded; it agrees when no control and no
        // factory lock is left. The record still holds its own reference to the module.
        CoFreeUnusedLibraries();
        NTest::CDeskTest::TearDown();
    }
    // A shown selector on the desktop window, fed by the test's provider.
    void NewSelector() {
        // The null last argument means that there is no viewing area behind the selector, which is
        // the worklist case. ThumbSheetViewing passes its area in that place.
        CGKey key = m_desk->GetKeyUser();
        m_selector = new CUIThumbSheetSelector(nullptr, &key, CRect(0, 0, 800, 180), m_desk->GetDeskTopWnd(0),
                                               nullptr);
        // Shown before it gets its provider, since a hidden bar holds nothing.
        m_selector->ShowWindow(SW_SHOW);
        m_selector->SetDataProvider(m_keep);
        // Drops the calls made during creation, so that a test counts from zero.
        m_record.reset();
    }
    // A study of one series per count, each image of the CT class, no pixels.
    CDStudy* NewStudy(const std::vector<int>& counts, const wchar_t* availability = nullptr,
                      const std::vector<const wchar_t*>& modalities = {}) {
        // Series are not made explicitly: images with the same series UID form one. Counts of {3,
        // 2} give five images under two series UIDs and one study UID, and a count of 0 gives no
        // series at all.
        auto study = std::make_unique<CDStudy>();
        const CGUID studyUID = CGUID::GenerateUID(L"1");
        for (std::size_t s = 0; s < counts.size(); ++s) {
            const int count = counts[s];
            // A series beyond the end of the modality list is CT, so an empty list makes the whole
            // study CT.
            const CString modality = s < modalities.size() ? CString(modalities[s]) : CString(L"CT");
            const CGUID seriesUID = CGUID::GenerateUID(L"1");
            for (int i = 0; i < count; ++i) {
                auto set = std::make_unique<NDcm::CSet>();
                set->InsertValue(NDcm::CTag(0x0008, 0x0016), kCtImage);
                set->InsertValue(NDcm::CTag(0x0008, 0x0018), CGUID::GenerateUID(L"1"));
                set->InsertValue(NDcm::CTag(0x0020, 0x000D), studyUID);
                set->InsertValue(NDcm::CTag(0x0020, 0x000E), seriesUID);
                set->InsertValue(NDcm::CTag(0x0020, 0x0013), i + 1);
                set->InsertValue(NDcm::CTag(0x0008, 0x0060), modality);
                // Without an availability the element is left out altogether, which is not the
                // same as an empty value.
                if (availability) set->InsertValue(NDcm::CTag(0x0008, 0x0056), CString(availability));
                // An expectation and not an assertion, because gtest's fatal assertions need a
                // function that returns void.
                EXPECT_TRUE(study->AddIOD(std::make_unique<CDImage>(std::move(set))));
            }
        }
        m_studies.push_back(std::move(study));
        // The pointer stays valid when m_studies grows, as the vector moves the owners and not the
        // studies.
        return m_studies.back().get();
    }
    // Runs idle passes until the selector's queue is empty (at most limit).
    void Idle(int limit = 50) {
        // The limit ends the loop if a step keeps putting itself back into the queue; the test
        // then goes on with commands still waiting.
        for (int i = 0; i < limit && m_selector->GetCmdProcessor()->GetCount() > 0; ++i)
            (new CGMsgIdle(i))->Send();
    }
    void Request(CDImage* image, long requestType = 7) {
        // Only the third part, the image's UID, is real; "st" and "se" are placeholders, so
        // requests made this way show that the selector finds the image by that part.
        const CString uids = L"st;se;" + image->GetInstanceUID().ToString();
        m_selector->GetControl()->InvokeHelper(kDispFireRequest, DISPATCH_METHOD, VT_EMPTY, nullptr,
                                               reinterpret_cast<const BYTE*>(VTS_BSTR VTS_I4), uids, requestType);
    }
    void Select(std::vector<CDStudy*> studies) {
        // Set before the notification, because the selector reads the provider's selection while
        // it handles the event.
        m_provider->studies = std::move(studies);
        m_provider->Notify(CRisDataProviderEvent::selectionChanged);
    }
    static std::string Uid(const CDStudy* study) { return study->GetInstanceUID().ToString().ToUtf8(); }
    // Joins the UIDs with commas, the form in which selections and drops are passed. The batches
    // of AddImages use backslashes instead.
    static CString Uids(const std::vector<const CDImage*>& images) {
        CString text;
        for (const CDImage* image : images) text += (text.IsEmpty() ? L"" : L",") + image->GetInstanceUID().ToString();
        return text;
    }
    // The stand-in fires CheckDrop and answers whether the host allowed the drop.
    bool CheckDrop(const CString& images, const CDSeries* target) {
        // Starts as refused, so a call that fails before it gives a result reads as "no drop".
        BOOL allowed = FALSE;
        m_selector->GetControl()->InvokeHelper(kDispFireCheckDrop, DISPATCH_METHOD, VT_BOOL, &allowed,
                                               reinterpret_cast<const BYTE*>(VTS_BSTR VTS_BSTR), images,
                                               target->GetInstanceUID().ToString());
        return allowed != FALSE;
    }

    // Declared first and so destroyed last: the double's module stays loaded until the other
    // members are gone.
    CThumbRecord m_record;
    NTest::CTestDeskTop* m_desk = nullptr;
    CTestProvider* m_provider = nullptr;
    ref_ptr<CRisDataProvider> m_keep;
    CUIThumbSheetSelector* m_selector = nullptr;
    std::vector<std::unique_ptr<CDStudy>> m_studies;
};

// 300 images make two full batches of 128 and a rest of 300 - 256 = 44.
TEST_F(ThumbSheetSelector, ASeriesOf300ImagesGoesOutIn128And128And44WithEmptyLabels) {
    NewSelector();
    CDStudy* study = NewStudy({300});
    Select({study});
    Idle();
    const std::vector<std::string> batches = m_record.Of(dispAddImages);
    ASSERT_EQ(batches.size(), 3u);
    const std::vector<std::size_t> expected{128, 128, 44};
    const CDSeries* series = study->GetSeries(0);
    int image = 0;
    for (std::size_t b = 0; b < batches.size(); ++b) {
        // series|uids|1||labels
        std::vector<std::string> parts;
        std::size_t from = 0;
        // Splits at each bar and keeps empty parts, which matters here because the fourth argument
        // is empty: "a||b" gives three parts. What follows the last bar is added after the loop.
        for (std::size_t bar; (bar = batches[b].find('|', from)) != std::string::npos; from = bar + 1)
            parts.push_back(batches[b].substr(from, bar - from));
        parts.push_back(batches[b].substr(from));
        ASSERT_EQ(parts.size(), 5u) << batches[b].substr(0, 200);
        EXPECT_EQ(parts[0], series->GetInstanceUID().ToString().ToUtf8());
        // The image counter runs on from batch to batch, so a gap, a repeat or a change of order
        // between two batches shows up as a wrong list.
        std::string uids;
        for (std::size_t i = 0; i < expected[b]; ++i, ++image)
            uids += (i ? "\\" : "") + series->GetImage(image)->GetInstanceUID().ToString().ToUtf8();
        EXPECT_EQ(parts[1], uids) << "batch " << b;
        EXPECT_EQ(parts[2], "1");
        EXPECT_EQ(parts[3], "");
        // The labels are a list with the same separators as the UIDs: 128 empty entries have 127
        // backslashes between them, and 44 have 43.
        EXPECT_EQ(parts[4], std::string(expected[b] - 1, '\\')) << "labels off: empty entries only";
    }
    EXPECT_EQ(m_record.Of(dispSetSeriesDisplayMode),
              std::vector<std::string>{series->GetInstanceUID().ToString().ToUtf8() + "|3"});
}

// Both studies get a header through AddStudy, but series and images are added for the online one
// alone, even though the nearline study has three images loaded.
TEST_F(ThumbSheetSelector, ANearlineStudyShowsItsHeaderOnly) {
    NewSelector();
    CDStudy* nearline = NewStudy({3}, L"NEARLINE");
    CDStudy* online = NewStudy({2}, L"ONLINE");
    Select({nearline, online});
    Idle();
    EXPECT_EQ(m_record.Of(dispAddStudy).size(), 2u);
    EXPECT_EQ(m_provider->seriesQueries, 1) << "only the online study is asked for its series";
    const std::vector<std::string> series = m_record.Of(dispAddSeries);
    ASSERT_EQ(series.size(), 1u);
    // Searching backwards from position 0 can match at the start only, so this tests that the
    // recorded call begins with the online study's UID.
    EXPECT_EQ(series[0].rfind(Uid(online), 0), 0u);
    EXPECT_EQ(m_record.Of(dispAddImages).size(), 1u);
}

TEST_F(ThumbSheetSelector, SeventyImagesWithoutIconsAskOnceFor65AndLeaveFiveQueued) {
    NewSelector();
    CDStudy* study = NewStudy({70});
    Select({study});
    Idle();
    for (int i = 0; i < 70; ++i) Request(study->GetSeries(0)->GetImage(i));
    EXPECT_EQ(m_selector->GetPendingRequestCount(), 70);
    // The first request queues a delivery step and the other 69 join it, so the queue holds one
    // command for 70 requests.
    ASSERT_EQ(m_selector->GetCmdProcessor()->GetCount(), 1) << "one delivery step for the whole run";
    (new CGMsgIdle(0))->Send();
    EXPECT_EQ(m_provider->imageQueries, std::vector<int>{65});
    // 70 requests less the 65 asked for leave 5. Requests leave the list once the provider has
    // been asked, although no icon came back.
    EXPECT_EQ(m_selector->GetPendingRequestCount(), 5);
    EXPECT_TRUE(m_record.Of(dispSetThumbnail).empty()) << "no icon, no thumbnail";
    EXPECT_EQ(m_selector->GetCmdProcessor()->GetCount(), 1) << "the rest waits for the next pass";
    (new CGMsgIdle(1))->Send();
    // The second pass asks for the remaining 5 only; the first 65 are not asked for again.
    EXPECT_EQ(m_provider->imageQueries, (std::vector<int>{65, 5}));
    EXPECT_EQ(m_selector->GetPendingRequestCount(), 0);
}

TEST_F(ThumbSheetSelector, AnIconTheEngineCannotDrawComesAsABlackTwoByTwoBitmapAfterAnUnknownImageIsDropped) {
    NewSelector();
    CDStudy* study = NewStudy({2});
    CDImage* refused = study->GetSeries(0)->GetImage(1);
    // The icon is present but below the smallest size the engine draws, so the test takes the path
    // of a failed drawing and not that of a missing icon.
    m_provider->icons[refused->GetInstanceUID().ToString()] = Icon(1, 1);
    Select({study});
    Idle();
    // A request for an image the index does not show is dropped; the next one goes on.
    m_selector->GetControl()->InvokeHelper(kDispFireRequest, DISPATCH_METHOD, VT_EMPTY, nullptr,
                                           reinterpret_cast<const BYTE*>(VTS_BSTR VTS_I4), CString(L"st;se;9.9.9"), 9L);
    // Checked before the next request is made: the unknown image must not be left waiting in the
    // list.
    EXPECT_EQ(m_selector->GetPendingRequestCount(), 0);
    Request(refused, 9);
    Idle();
    const std::vector<std::string> set = m_record.Of(dispSetThumbnail);
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].substr(0, set[0].find('|')), refused->GetInstanceUID().ToString().ToUtf8());
    // The request type is the last argument, so the text from the last bar on holds it. 9 differs
    // from the helper's default of 7, which shows that the value is passed through.
    EXPECT_EQ(set[0].substr(set[0].rfind('|')), "|9") << "the request type goes back unchanged";
    std::vector<unsigned char> dib;
    m_record.bitmap(&dib);
    ASSERT_GE(dib.size(), 40u);
    const auto i32 = [&](std::size_t at) {
        return static_cast<int>(dib[at] | dib[at + 1] << 8 | dib[at + 2] << 16 | dib[at + 3] << 24);
    };
    const int bits = dib[14] | dib[15] << 8;
    // Rows are whole 4-byte units: the bitmap widens the two pixels as far as needed.
    int width = 2;
    while (width * bits / 8 % 4) ++width;
    // At 8 bits, 2 pixels are 2 bytes and the width grows to 4. At 24 bits, 6 bytes grow to 12,
    // again 4 pixels. At 32 bits, 8 bytes already fit and the width stays 2.
    EXPECT_EQ(i32(4), width) << bits << " bits";
    EXPECT_EQ(std::abs(i32(8)), 2) << "height";
    // A full table of 256 colours with 4 bytes each; the wider formats carry none.
    const std::size_t table = bits == 8 ? 1024 : 0;
    const std::size_t stride = static_cast<std::size_t>(width * bits / 8);
    ASSERT_EQ(dib.size(), 40 + table + 2 * stride);
    CDibGreys greys;
    ASSERT_TRUE(ReadDib(dib, &greys));
    // Goes over the whole width, so the pixels added to fill a row must be black as well.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < width; ++x) EXPECT_EQ(greys.At(x, y), 0) << "pixel " << x << "," << y;
}

// The new selection is compared with the shown one from the front: the common start, study a, is
// kept, what follows it is removed, and the new rest is added.
TEST_F(ThumbSheetSelector, SelectingAThenBAfterAThenCRemovesCAndAddsBOnly) {
    NewSelector();
    CDStudy* a = NewStudy({1});
    CDStudy* b = NewStudy({1});
    CDStudy* c = NewStudy({1});
    Select({a, c});
    Idle();
    EXPECT_EQ(m_record.Of(dispAddStudy).size(), 2u);
    m_record.reset();
    // No idle pass follows before the checks: studies are removed and added while the selector
    // handles the event.
    Select({a, b});
    EXPECT_EQ(m_record.Of(dispRemoveStudy), std::vector<std::string>{Uid(c)});
    const std::vector<std::string> added = m_record.Of(dispAddStudy);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].substr(0, added[0].find('|')), Uid(b));
    EXPECT_EQ(m_record.Of(dispClearAll).size(), 0u) << "the leading study stays as it is";
    m_record.reset();
    Select({a, b});
    EXPECT_TRUE(m_record.Of(dispAddStudy).empty());
    EXPECT_TRUE(m_record.Of(dispUpdate).empty()) << "the same selection again changes nothing";
}

// Counts the notifications of one message class while it lives.
template <class T>
class TCount : public TIObserver<T> {
public:
    // Attached for exactly as long as the object lives, so that messages sent before or after do
    // not count and no pointer to it stays with the message class.
    TCount() { T::AttachObserver(this); }
    ~TCount() { T::DetachObserver(this); }
    void OnNotify(const T&) override { ++count; }
    int count = 0;
};

TEST_F(ThumbSheetSelector, OverAWorklistTheMenuOffersOpeningAndLocalDataSendingPrintingAndInformation) {
    NewSelector();
    CDStudy* study = NewStudy({2});
    Select({study});
    Idle();
    const CString studyUID = study->GetInstanceUID().ToString();
    const CString seriesUID = study->GetSeries(0)->GetInstanceUID().ToString();
    // Builds the menu as the control would ask for it, from an empty popup whose handle travels as
    // a long, and lists the ids found. A separator has the id 0.
    const auto items = [&] {
        CMenu menu;
        menu.CreatePopupMenu();
        m_selector->OnInitPopupMenuPI(studyUID, seriesUID, L"",
                                      static_cast<long>(reinterpret_cast<intptr_t>(menu.GetSafeHmenu())));
        std::vector<UINT> ids;
        for (int i = 0; i < menu.GetMenuItemCount(); ++i) ids.push_back(menu.GetMenuItemID(i));
        return ids;
    };
    EXPECT_EQ(items(), (std::vector<UINT>{0, 51010, 51011, 51012, 51013})) << "a separator first";
    // The menu is built anew on each request and asks the provider each time, so changing the flag
    // is enough.
    m_provider->remote = true;
    EXPECT_EQ(items(), (std::vector<UINT>{0, 51010})) << "remote data is opened only";

    TCount<CMsgSendImage> sent;
    TCount<CMsgPrintImage> printed;
    TCount<CMsgShowImageInfo> shown;
    // 51010 opens, 51011 sends, 51012 prints and 51013 shows the information; 51012 is given twice
    // to show that each command sends its own message. The provider is still remote here: that
    // shortens the menu but does not stop the handler.
    for (long command : {51010L, 51011L, 51012L, 51013L, 51012L})
        m_selector->OnNotifyCommand(studyUID, seriesUID, L"", command);
    m_selector->OnDblClkImage(studyUID, seriesUID, L"", 0);
    // One entry from command 51010 and one from the double click.
    EXPECT_EQ(m_provider->enterViewing, 2);
    EXPECT_EQ(sent.count, 1);
    EXPECT_EQ(printed.count, 2);
    EXPECT_EQ(shown.count, 1);
}

// Follows the contents of the bar through hiding, painting and two kinds of event. The record is
// reset before the steps whose calls are counted afresh.
TEST_F(ThumbSheetSelector, AHiddenBarEmptiesOnAnyEventAndRefillsWhenItIsPaintedAgain) {
    NewSelector();
    CDStudy* study = NewStudy({2});
    Select({study});
    Idle();
    ASSERT_EQ(m_record.Of(dispAddImages).size(), 1u);
    m_selector->ShowWindow(SW_HIDE);
    m_record.reset();
    // The same selection is sent again on purpose: while the bar is hidden the event empties it,
    // although nothing in the selection has changed.
    Select({study});
    EXPECT_EQ(m_record.Of(dispClearAll).size(), 1u);
    EXPECT_TRUE(m_record.Of(dispAddStudy).empty()) << "a hidden bar holds nothing";
    EXPECT_TRUE(m_selector->GetShownStudies().IsEmpty());
    m_selector->ShowWindow(SW_SHOW);
    // Sent directly, so that the refill does not depend on when the window system would paint the
    // window.
    m_selector->SendMessage(WM_PAINT);
    Idle();
    EXPECT_EQ(m_record.Of(dispAddStudy).size(), 1u);
    EXPECT_EQ(m_record.Of(dispAddImages).size(), 1u);
    // Kind 2 empties a shown bar and leaves it empty; kind 4 refills it.
    m_record.reset();
    // The selection itself stays as it was in the provider, which is why the later event can
    // refill the bar without a new Select.
    m_provider->Notify(CRisDataProviderEvent::viewChanged);
    Idle();
    EXPECT_EQ(m_record.Of(dispClearAll).size(), 1u);
    EXPECT_TRUE(m_record.Of(dispAddStudy).empty());
    m_provider->Notify(CRisDataProviderEvent::imageOrderChanged);
    Idle();
    EXPECT_EQ(m_record.Of(dispAddStudy).size(), 1u);
    EXPECT_EQ(m_record.Of(dispAddImages).size(), 1u);
}

TEST_F(ThumbSheetSelector, DropsNeedASeriesHookAndMoveTheShownImagesOnly) {
    NewSelector();
    // Two CT series make an allowed pair of source and target; the MR series is there for the
    // refusal.
    CDStudy* study = NewStudy({3, 2, 1}, nullptr, {L"CT", L"CT", L"MR"});
    Select({study});
    Idle();
    CDSeries* source = study->GetSeries(0);
    CDSeries* target = study->GetSeries(1);
    CDSeries* other = study->GetSeries(2);
    CDImage* first = source->GetImage(0);
    CDImage* second = source->GetImage(1);
    const CString two = Uids({first, second});

    EXPECT_FALSE(CheckDrop(two, target));
    EXPECT_TRUE(m_record.Of(dispAllowDrop).empty()) << "without a hook no drop is allowed";

    // The selector takes over the hook. From here on the same drop that was refused above is
    // allowed.
    m_selector->SetPictorialSeriesHook(std::make_unique<CUIPictorialSeriesHook>());
    EXPECT_TRUE(CheckDrop(two, target));
    EXPECT_EQ(m_record.Of(dispAllowDrop), std::vector<std::string>{"true"});
    m_record.reset();
    EXPECT_FALSE(CheckDrop(two, other)) << "another modality";
    // One unknown image is enough to refuse the whole check, although the other two could be
    // dropped.
    EXPECT_FALSE(CheckDrop(two + L",9.9.9", target)) << "an image that is not shown";
    // A refusal writes nothing to AllowDrop: the double has cleared its answer before the event,
    // so silence means no.
    EXPECT_TRUE(m_record.Of(dispAllowDrop).empty());

    m_selector->OnDoDrop(L"9.9.9", target->GetInstanceUID().ToString(), L"");
    EXPECT_TRUE(m_provider->updated.empty()) << "nothing shown was dropped";
    EXPECT_TRUE(m_record.Of(dispSelectImages).empty());

    // Taken before the drop, because the target's first image is another one afterwards. It names
    // the image in front of which the dropped ones go.
    const CString before = target->GetImage(0)->GetInstanceUID().ToString();
    // Unlike the check, the drop itself passes over the unknown image and moves the other two: the
    // target goes from 2 to 4 images, the source from 3 to 1.
    m_selector->OnDoDrop(two + L",9.9.9", target->GetInstanceUID().ToString(), before);
    ASSERT_EQ(target->GetImageCount(), 4);
    EXPECT_EQ(source->GetImageCount(), 1);
    // Compared as pointers: the images are moved as objects from one series to the other and not
    // copied.
    EXPECT_EQ(target->GetImage(0), first);
    EXPECT_EQ(target->GetImage(1), second);
    EXPECT_EQ(m_provider->updated, std::vector<std::string>{Uid(study)});
    // The old selection is cleared first, with an empty list and false, and then the dropped list
    // is selected as it was passed in, unknown UID included.
    EXPECT_EQ(m_record.Of(dispSelectImages),
              (std::vector<std::string>{"|false", (two + L",9.9.9").ToUtf8() + "|true"}));
}

// The reading screen's provider behind a selector over a CT series of ten
// slices whose instance numbers are shuffled: the sort menu offered for the
// series, sorting by Slice Location from the menu's command, reversing, and
// the viewer's undo.
class ThumbSheetViewing : public ThumbSheetSelector {
protected:
    void SetUp() override {
        ThumbSheetSelector::SetUp();
        CGKey root, ct;
        // The order is written before the area exists and any study is loaded, so the stacks start
        // out sorted by Image Number, as the menu test expects.
        ASSERT_TRUE(root.OpenUser(CString(), true));
        ASSERT_TRUE(ct.Open(root, L"Modules\\Common\\Modalities\\CT", true));
        ASSERT_TRUE(ct.SetTagCString(L"SortingOrder", L"Image Number"));
        m_area = new NTest::CTestViewingArea;
        ASSERT_TRUE(m_area->Create(m_desk, NTest::ParentsOf(m_desk)));
        CGKey key = m_desk->GetKeyUser();
        // Given the area, the selector works with the viewing screen's provider. NewSelector is
        // not called in this fixture, so the base class's m_provider is not asked here.
        m_selector = new CUIThumbSheetSelector(nullptr, &key, CRect(0, 0, 800, 180), m_desk->GetDeskTopWnd(0), m_area);
        m_selector->ShowWindow(SW_SHOW);
    }
    CDStudy* LoadCt(int series = 1) {
        m_studies.push_back(NTest::LoadGenerated(NTest::Generated(10, series)));
        // As a module selects studies: the area and the provider both hear it.
        m_area->GetViewingMgr()->TSubject<CUIMsgSelectStudy>::NotifyObservers(
            CUIMsgSelectStudy{{m_studies.back().get()}});
        return m_studies.back().get();
    }
    // The images of the series as the provider lists them now.
    std::vector<std::string> Listed(CDSeries* series) const {
        RG<CRisItem> images;
        // Read through the provider and not from the series, because sorting changes the order of
        // the stack, which is what the provider lists.
        m_selector->GetDataProvider()->GetOrderedImages(&images, CRisItem(series));
        std::vector<std::string> uids;
        for (const CRisItem& image : images) uids.push_back(image.GetInstanceUID().ToString().ToUtf8());
        return uids;
    }
    // The popup menu the control would show for the series: the sort entries' states.
    std::map<UINT, UINT> SortMenu(CDStudy* study, CDSeries* series) {
        CMenu menu;
        menu.CreatePopupMenu();
        m_selector->OnInitPopupMenuPI(study->GetInstanceUID().ToString(), series->GetInstanceUID().ToString(), L"",
                                      static_cast<long>(reinterpret_cast<intptr_t>(menu.GetSafeHmenu())));
        std::map<UINT, UINT> states;
        // The sort entries sit in a submenu that is the last item of the popup. When there is
        // none, the result is an empty map.
        CMenu* sort = menu.GetMenuItemCount() ? menu.GetSubMenu(menu.GetMenuItemCount() - 1) : nullptr;
        if (!sort) return states;
        for (int i = 0; i < sort->GetMenuItemCount(); ++i)
            if (const UINT id = sort->GetMenuItemID(i); id != 0) states[id] = sort->GetMenuState(id, MF_BYCOMMAND);
        return states;
    }
    void Command(CDStudy* study, CDSeries* series, long command) {
        m_selector->OnNotifyCommand(study->GetInstanceUID().ToString(), series->GetInstanceUID().ToString(), L"",
                                    command);
    }
    // The bitmap the control receives when it asks for the image's thumbnail.
    std::vector<unsigned char> Thumbnail(CDImage* image) {
        // Works as long as no other request is waiting: the double keeps the last picture it was
        // given, so this image must be the last one drawn.
        Request(image);
        Idle();
        std::vector<unsigned char> dib;
        m_record.bitmap(&dib);
        return dib;
    }
    // The icon the provider made for the image, as an image of its own.
    std::unique_ptr<CDImage> IconOf(CDImage* image) {
        const NDcm::CSequence* icons = m_selector->GetDataProvider()->GetIconImageSequence(CRisItem(image));
        EXPECT_TRUE(icons && icons->GetSize() == 1);
        // The expectation above does not stop the function, so an absent icon has to be caught
        // again before it is used.
        if (!icons || icons->GetSize() == 0) return nullptr;
        auto set = std::make_unique<NDcm::CSet>();
        set->Copy(icons->GetAt(0));
        // An icon item is no DICOM object of its own. The Secondary Capture class and an instance
        // UID are added so that it can be opened as an image and saved to a file.
        set->InsertValue(NDcm::CTag(0x0008, 0x0016), CString(L"1.2.840.10008.5.1.4.1.1.7"));
        set->InsertValue(NDcm::CTag(0x0008, 0x0018), image->GetInstanceUID());
        return std::make_unique<CDImage>(std::move(set));
    }
    // What pydicom's linear window over the icon's pixels gives, top row first.
    static std::string WindowedByPydicom(const CDImage& icon, const CDWindowLevel& level) {
        NTest::CTempDir dir;
        auto file = std::make_shared<CFile>();
        EXPECT_TRUE(file->Open(CString::FromUtf8(dir / "icon.dcm"), CFile::modeCreate | CFile::modeReadWrite));
        EXPECT_TRUE(icon.MutableSave(file, NDcm::uidTSExplicitLittleEndian, CString(), false, CGUID()));
        // Closed before the script starts, so that the written data is complete when it is read.
        file->Close();
        std::ostringstream command;
        // 17 digits carry a double through text without loss, so the script works with exactly the
        // window the test has. Its error output is merged into the text shown when it fails.
        command << std::setprecision(17) << LV_PYDICOM_PYTHON << " " << LV_ICONWINDOW_PEER << " '" << (dir / "icon.dcm")
                << "' " << level.GetCenter() << " " << level.GetWidth() << " '" << (dir / "expected.pgm") << "' 2>&1";
        std::string output;
        EXPECT_EQ(NTest::Run(command.str(), &output), 0) << output;
        return NTest::PnmSamples(dir / "expected.pgm");
    }

    NTest::CTestViewingArea* m_area = nullptr;
};

TEST_F(ThumbSheetViewing, SortingBySliceLocationFromTheMenuReordersTheStackAndUndoRestoresIt) {
    CDStudy* study = LoadCt();
    CDSeries* series = study->GetSeries(0);
    const std::vector<std::string>& pydicom = NTest::Generated(10, 1).order[0];
    const std::vector<std::string> before = Listed(series);
    ASSERT_EQ(before.size(), 10u);
    // Without this difference the sort below could do nothing and the test would still pass.
    ASSERT_NE(before, pydicom) << "shuffled instance numbers give another order first";

    std::map<UINT, UINT> menu = SortMenu(study, series);
    // Checked before the states are looked up, since reading an absent id from the map gives 0,
    // which would look like an enabled, unchecked entry.
    ASSERT_EQ(menu.size(), 8u) << "seven keys and the reverse item";
    EXPECT_TRUE(menu[51002] & MF_CHECKED) << "the stack's order, by Image Number";
    EXPECT_FALSE(menu[51005] & MF_GRAYED) << "the images carry a Slice Location";
    EXPECT_TRUE(menu[51006] & MF_GRAYED) << "no Stage Number in any image";
    EXPECT_FALSE(menu[51009] & MF_CHECKED);

    // Sorts ascending; the expected order comes from the generator of the files and not from the
    // code under test.
    Command(study, series, 51005);
    EXPECT_EQ(Listed(series), pydicom);
    menu = SortMenu(study, series);
    EXPECT_TRUE(menu[51005] & MF_CHECKED);
    EXPECT_FALSE(menu[51009] & MF_CHECKED);

    Command(study, series, 51009);
    EXPECT_EQ(Listed(series), std::vector<std::string>(pydicom.rbegin(), pydicom.rend()));
    EXPECT_TRUE(SortMenu(study, series)[51009] & MF_CHECKED) << "checked exactly when descending";

    // One undo takes back the reversal alone: the result is the ascending order by Slice Location
    // and not the order from before both commands.
    ASSERT_TRUE(m_area->GetViewCmdProcessor()->UndoLastCommand());
    EXPECT_EQ(Listed(series), pydicom) << "the viewer's undo takes back the last sort";
}

// An update of the study through the provider (as after a drop) rebuilds
// its stacks and makes every view show its stack again, also one whose
// order did not change.
TEST_F(ThumbSheetViewing, AnUpdatedStudyMakesEveryViewShowItsStackAgain) {
    // Two series give two stacks, each shown in a counting view, so a change that reaches one view
    // only would be noticed.
    CDStudy* study = LoadCt(2);
    CStudyInfo* info = m_area->GetViewingMgr()->FindStudyInfo(study->GetInstanceUID());
    ASSERT_NE(info, nullptr);
    RGR<CUIContextStack> stacks;
    info->GetStacks(&stacks);
    ASSERT_EQ(stacks.GetSize(), 2);
    NTest::CCountingView first, second;
    // Checking a stack out ties the view to it. The views are declared first, so they outlive the
    // references held here, and the stacks are checked in again at the end.
    ref_ptr<CUIContextStack> shown[2] = {stacks[0]->Checkout(&first, false), stacks[1]->Checkout(&second, false)};
    m_selector->GetDataProvider()->UpdateStudy(study->GetInstanceUID());
    // Exactly one change for each view: none would leave an outdated stack on screen, two would
    // mean that it was shown twice.
    EXPECT_EQ(first.changes, 1);
    EXPECT_EQ(second.changes, 1);
    for (ref_ptr<CUIContextStack>& stack : shown) stack->Checkin(nullptr);
}

// A redrawn thumbnail shows, within one grey level, pydicom's linear window
// over the image's icon, with the window the viewer's drag rule gives from
// the one the icon had before; the other series' thumbnails keep theirs.
TEST_F(ThumbSheetViewing, AWindowLevelDragRedrawsTheThumbnailsOfItsSeriesOnly) {
    CDStudy* study = LoadCt(4);
    Idle();
    CDSeries* dragged = study->GetSeries(0);
    CDSeries* still = study->GetSeries(1);
    // The last image of the series, because the thumbnails are redrawn in series order and the
    // double keeps the last picture only.
    CDImage* probe = dragged->GetImage(dragged->GetImageCount() - 1);
    // Drawn before any drag and compared again at the end, to show that dragging one series leaves
    // the other alone.
    const std::vector<unsigned char> stillBefore = Thumbnail(still->GetImage(0));
    std::vector<unsigned char> before = Thumbnail(probe);
    ASSERT_EQ(m_record.Of(dispSetThumbnail).size(), 2u) << "icons made from the pixels of both series";

    // The probe's icon is the first of its series drawn: its window is the
    // one a drag starts from, followed here in a context of the test's own.
    const std::unique_ptr<CDImage> icon = IconOf(probe);
    ASSERT_NE(icon, nullptr);
    unsigned int rows = 0, columns = 0;
    ASSERT_TRUE(icon->GetSet()->GetValue(NDcm::CTag(0x0028, 0x0010), &rows));
    ASSERT_TRUE(icon->GetSet()->GetValue(NDcm::CTag(0x0028, 0x0011), &columns));
    ref_ptr<CVImageContext> followed(new CVImageContext(icon.get(), 0, static_cast<IVContextLoader*>(nullptr)));

    // Wider and brighter (the darkest pixels clip), then narrow enough
    // that both ends clip.
    struct CDrag {
        long dx, dy;
    } const drags[] = {{40, -30}, {-150, 20}};
    for (const CDrag& drag : drags) {
        SCOPED_TRACE(testing::Message() << "drag " << drag.dx << "," << drag.dy);
        // The rule starts from the window that the followed context has now, and the result is
        // stored back into it. The second drag thus continues from the first, as it must in the
        // selector for the pictures to match.
        const CDWindowLevel level = CVViewportT<CWnd>::GetNewWindowLevel(followed.get(), static_cast<int>(drag.dx),
                                                                         static_cast<int>(drag.dy));
        ASSERT_TRUE(level.IsValid());
        followed->SetWindowLevel(level);

        m_record.reset();
        m_selector->OnWindowSeries(dragged->GetInstanceUID().ToString(), drag.dx, drag.dy);
        const std::vector<std::string> redrawn = m_record.Of(dispSetThumbnail);
        // One call for each image of the series, without an idle pass in between: a drag redraws
        // at once and does not queue requests.
        ASSERT_EQ(redrawn.size(), static_cast<std::size_t>(dragged->GetImageCount()));
        for (int i = 0; i < dragged->GetImageCount(); ++i)
            EXPECT_EQ(redrawn[static_cast<std::size_t>(i)].substr(0, redrawn[static_cast<std::size_t>(i)].find('|')),
                      dragged->GetImage(i)->GetInstanceUID().ToString().ToUtf8());
        // The series' last image, the probe, is drawn last.
        std::vector<unsigned char> after;
        m_record.bitmap(&after);
        ASSERT_EQ(after.size(), before.size()) << "the same icon, drawn again";
        EXPECT_NE(after, before) << "with the new window/level";

        const std::string expected = WindowedByPydicom(*icon, level);
        // The expected picture has one byte for each pixel and no filling at the end of a row, so
        // its size is rows times columns.
        ASSERT_EQ(expected.size(), std::size_t{rows} * columns);
        CDibGreys shown;
        ASSERT_TRUE(ReadDib(after, &shown));
        ASSERT_EQ(shown.height, static_cast<int>(rows));
        // The bitmap may be wider than the icon to fill its rows, so the comparison below stops at
        // the icon's columns.
        ASSERT_GE(shown.width, static_cast<int>(columns));
        // The pixels are counted and reported once, so that a wrong window gives one message and
        // not thousands.
        int worst = 0, off = 0;
        for (int y = 0; y < shown.height; ++y)
            for (int x = 0; x < static_cast<int>(columns); ++x) {
                const int want = static_cast<unsigned char>(
                    expected[static_cast<std::size_t>(y) * columns + static_cast<std::size_t>(x)]);
                worst = std::max(worst, std::abs(shown.At(x, y) - want));
                if (!shown.Shows(shown.At(x, y), want)) ++off;
            }
        EXPECT_EQ(off, 0) << "pixels off pydicom's window " << level.GetCenter() << " / " << level.GetWidth()
                          << ", the worst by " << worst;
        // The second drag has to differ from the first one's picture, not from the one at the
        // start.
        before = after;
    }

    m_record.reset();
    EXPECT_EQ(Thumbnail(still->GetImage(0)), stillBefore) << "the other series keeps its window";

    m_record.reset();
    // An unknown series must be passed over without a drawing and without an error.
    m_selector->OnWindowSeries(L"9.9.9", 40, -30);
    EXPECT_TRUE(m_record.Of(dispSetThumbnail).empty()) << "a series that is not shown";
}

TEST_F(ThumbSheetViewing, IconsAreMadeOncePerImageAtTheSizeSetAndStoredOnesGiveWayWhenIgnored) {
    CDStudy* study = LoadCt();
    CDImage* image = study->GetSeries(0)->GetImage(0);
    // The stored icon is an empty item: the test compares which sequence comes back, so its
    // content does not matter.
    auto stored = std::make_unique<NDcm::CSequence>();
    stored->InsertSet(0, std::make_unique<NDcm::CSet>());
    ASSERT_TRUE(image->GetSet()->InsertValue(NDcm::CTag(0x0088, 0x0200), std::move(stored)));
    const NDcm::CSequence* own = image->GetSequence(NDcm::CTag(0x0088, 0x0200));
    CGKey layer;
    ASSERT_TRUE(layer.OpenVestral(L"Pictorial", true));
    // Runs with the stored icon accepted first and ignored second, on the same image, so that the
    // setting is the one difference.
    for (const bool ignore : {false, true}) {
        ASSERT_TRUE(layer.SetTagBool(L"IgnoreThumbNails", ignore));
        ASSERT_TRUE(layer.SetTagInt(L"ThumbNailSize", 64));
        // A new provider for each round, as a provider keeps the icons it has made and could
        // answer from the round before.
        ref_ptr<CViewingDataProvider> provider(new CViewingDataProvider(m_area));
        const NDcm::CSequence* icons = provider->GetIconImageSequence(CRisItem(image));
        ASSERT_NE(icons, nullptr);
        if (!ignore) {
            // The same pointer: the provider hands out the sequence inside the image and makes no
            // copy.
            EXPECT_EQ(icons, own) << "the data's own icon";
            continue;
        }
        EXPECT_NE(icons, own) << "made from the pixels although the data has one";
        ASSERT_EQ(icons->GetSize(), 1);
        unsigned int rows = 0, columns = 0;
        EXPECT_TRUE(icons->GetAt(0).GetValue(NDcm::CTag(0x0028, 0x0010), &rows));
        EXPECT_TRUE(icons->GetAt(0).GetValue(NDcm::CTag(0x0028, 0x0011), &columns));
        EXPECT_EQ(rows, 64u);
        EXPECT_EQ(columns, 64u) << "\"ThumbNailSize\" 64 along the square slice's sides";
        // The second request gives the same sequence, so it is kept and stays valid at least until
        // then.
        EXPECT_EQ(provider->GetIconImageSequence(CRisItem(image)), icons) << "made once";
    }
}

// The pixel bytes of an icon sequence's first icon.
std::vector<BYTE> IconPixels(const NDcm::CSequence* icons) {
    // Null and an empty sequence both give no bytes, so a missing icon shows up as a difference
    // from the expected pixels.
    if (!icons || icons->GetSize() == 0) return {};
    auto set = std::make_unique<NDcm::CSet>();
    set->Copy(icons->GetAt(0));
    set->InsertValue(NDcm::CTag(0x0008, 0x0016), CString(L"1.2.840.10008.5.1.4.1.1.7"));
    set->InsertValue(NDcm::CTag(0x0008, 0x0018), CString(L"1.2.3.4"));
    const CDImage icon(std::move(set));
    const CFileStore bytes = icon.GetEncodedPixelData(0);
    // The bytes are copied out because the store and the image end with this function.
    return std::vector<BYTE>(bytes.GetData(), bytes.GetData() + bytes.GetLength());
}

// An image of the store: its two UIDs from the file's meta information, the rest read on demand.
std::unique_ptr<CDImage> StoredImage(const CString& path) {
    // The factory decides on the type from the file and returns the common base, so the result is
    // tested before it is taken as an image. Ownership passes to the caller.
    std::unique_ptr<CDDicomIOD> object = CDDicomIOD::CreateInstance(std::make_unique<CDLoadIODFromFile>(path, nullptr));
    EXPECT_TRUE(dynamic_cast<CDImage*>(object.get()));
    if (!dynamic_cast<CDImage*>(object.get())) return nullptr;
    return std::unique_ptr<CDImage>(static_cast<CDImage*>(object.release()));
}

// Reading an icon must not leave a stored image loaded, since a list of many images would then
// fill the memory with headers and pixels nobody asked for.
TEST_F(ThumbSheetViewing, AStoredImageKeepsOnlyWhatItHeldWhenItsIconIsMadeOrReadFromItsFile) {
    CDStudy* study = LoadCt();
    const CString plainPath = study->GetSeries(0)->GetImage(5)->GetURL();
    // A copy of another image's file that carries an icon of its own, 32 by 32.
    NTest::CTempDir dir;
    const CString iconPath = CString::FromUtf8(dir / "icon.dcm");
    std::vector<BYTE> storedPixels;
    {
        // An image of its own, opened from the file, so that adding an icon does not change the
        // loaded study. The block ends with the file and this image gone, before the copy is read.
        CDImage source(study->GetSeries(0)->GetImage(1)->GetURL());
        ASSERT_TRUE(source.Load());
        auto icons = std::make_unique<NDcm::CSequence>();
        icons->InsertSet(0, NPixelOps::CreateIconImageSet(&source, CSize(32, 32)));
        // Taken while the test still owns the sequence; it is moved into the image two lines
        // below.
        storedPixels = IconPixels(icons.get());
        ASSERT_FALSE(storedPixels.empty());
        ASSERT_TRUE(source.GetSet()->InsertValue(NDcm::CTag(0x0088, 0x0200), std::move(icons)));
        auto file = std::make_shared<CFile>();
        ASSERT_TRUE(file->Open(iconPath, CFile::modeCreate | CFile::modeReadWrite));
        ASSERT_TRUE(source.MutableSave(file, NDcm::uidTSExplicitLittleEndian, CString(), false, CGUID()));
    }
    const std::unique_ptr<CDImage> plain = StoredImage(plainPath), withIcon = StoredImage(iconPath);
    ASSERT_TRUE(plain && withIcon);
    // What an icon of 64 made from each file read whole looks like.
    const auto madeFrom = [](const CString& path) {
        // Loads the whole file and makes the icon directly, as the reference for the provider,
        // which has to reach the same pixels without keeping the image loaded.
        CDImage whole(path);
        EXPECT_TRUE(whole.Load());
        auto icons = std::make_unique<NDcm::CSequence>();
        icons->InsertSet(0, NPixelOps::CreateIconImageSet(&whole, CSize(64, 64)));
        return IconPixels(icons.get());
    };
    const std::vector<BYTE> plainMade = madeFrom(plainPath), withIconMade = madeFrom(iconPath);
    ASSERT_FALSE(plainMade.empty());

    CGKey layer;
    ASSERT_TRUE(layer.OpenVestral(L"Pictorial", true));
    // 64 differs from the 32 of the stored icon, so the pixels tell which of the two was used.
    ASSERT_TRUE(layer.SetTagInt(L"ThumbNailSize", 64));
    // The image with an icon appears in two cases in a row. The second one also depends on the
    // first having left the image unloaded.
    struct SCase {
        const char* what;
        CDImage* image;
        bool ignore;
        const std::vector<BYTE>* pixels;
    } const cases[] = {
        {"an image without an icon: made from its pixels", plain.get(), false, &plainMade},
        {"an image with an icon: its own", withIcon.get(), false, &storedPixels},
        {"an image with an icon that is ignored: made from its pixels", withIcon.get(), true, &withIconMade},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(layer.SetTagBool(L"IgnoreThumbNails", c.ignore));
        ref_ptr<CViewingDataProvider> provider(new CViewingDataProvider(m_area));
        // Compared afterwards, so that a change to any other state is noticed too, and not only a
        // full load.
        const CDDicomIOD::ELoadState before = c.image->GetLoadState();
        const NDcm::CSequence* icons = provider->GetIconImageSequence(CRisItem(c.image));
        EXPECT_EQ(IconPixels(icons), *c.pixels);
        EXPECT_FALSE(c.image->IsLoaded()) << "the header and pixels read for the icon are not kept";
        EXPECT_EQ(c.image->GetLoadState(), before);
        // The kept icon is found although the image itself is not loaded, so it does not depend on
        // the image's data staying in memory.
        EXPECT_EQ(provider->GetIconImageSequence(CRisItem(c.image)), icons) << "read once";
    }
}

TEST_F(ThumbSheetViewing, AStoredImageWhoseFileIsGoneGivesNoIconAndIsLoggedOnceForAllItsRequests) {
    CDStudy* study = LoadCt();
    NTest::CTempDir dir;
    const CString path = CString::FromUtf8(dir / "gone.dcm");
    std::filesystem::copy_file(study->GetSeries(0)->GetImage(2)->GetURL().ToUtf8(), dir / "gone.dcm");
    // Made while the file exists, because its UIDs are read from it. The file is removed
    // afterwards, so the failure comes when the icon is asked for.
    const std::unique_ptr<CDImage> image = StoredImage(path);
    ASSERT_TRUE(image);
    ASSERT_TRUE(std::filesystem::remove(dir / "gone.dcm"));
    NTest::CLogCapture log(dir / "log.txt");
    ref_ptr<CViewingDataProvider> provider(new CViewingDataProvider(m_area));
    for (int request = 0; request < 3; ++request)
        EXPECT_EQ(provider->GetIconImageSequence(CRisItem(image.get())), nullptr) << request;
    // Three requests, one entry in the log: the provider remembers the failure and does not try
    // the file again. Both texts have to match, so another message about the same file is not
    // counted.
    EXPECT_EQ(log.Count({":10161]", path.ToUtf8() + ": could not load DICOM IOD from file"}), 1) << log.Text();
}

TEST_F(ThumbSheetViewing, TheSelectionListsSelectedViewportsFirstTheLaterOneAhead) {
    CDStudy* study = LoadCt();
    ASSERT_TRUE(m_area->ApplyHangingProtocol(NTest::Layout({NTest::Area(1, 3, 1)}).get(), nullptr));
    RG<CUIViewport*> viewports;
    m_area->GetViewports(&viewports, false);
    ASSERT_EQ(viewports.GetSize(), 3);
    viewports[0]->Select(true);
    viewports[2]->Select(true);
    // Deselected explicitly, so that a selection made while the layout was applied does not count.
    viewports[1]->Select(false);
    RG<CRisItem> selection;
    m_selector->GetDataProvider()->GetSelection(&selection);
    std::vector<std::string> uids;
    for (const CRisItem& item : selection) uids.push_back(item.GetInstanceUID().ToString().ToUtf8());
    // Viewport 2 was selected after 0 and so comes before it; viewport 1 is not selected and
    // follows last, but is still listed.
    EXPECT_EQ(uids, (std::vector<std::string>{NTest::Shown(viewports[2]), NTest::Shown(viewports[0]),
                                              NTest::Shown(viewports[1])}));
    (void)study;
}

} // namespace
