// Sort keys of images under each order, the per-modality orders of the
// configuration, and number fields whose text order is their numeric order.
#include "viewing_fixture.h"

#include "modeltest.h"
#include "paneforge/viewing/sortorder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <climits>
#include <cmath>

namespace {

std::string Key(const CDImage* image, CSortOrder order) { return CImageSortKey(image, order).m_key.ToUtf8(); }

// An image of series 2.25.2 made with its SOP class.
std::unique_ptr<CDImage> ImageOf(const wchar_t* sop, const wchar_t* number, const wchar_t* sopClass) {
    return std::make_unique<CDImage>(NTest::MakeSet({{NDcm::tagSOPClassUID, sopClass},
                                                     {NDcm::tagSOPInstanceUID, sop},
                                                     {NDcm::tagStudyInstanceUID, L"2.25.98"},
                                                     {NDcm::tagSeriesInstanceUID, L"2.25.99"},
                                                     {NDcm::tagInstanceNumber, number},
                                                     {NDcm::tagModality, L"MR"}}));
}

CSortOrder KeyOrder(int key, bool ascending = true, bool scAtEnd = false) {
    CSortOrder order;
    order.sortKey = key;
    order.ascending = ascending;
    order.secondaryCapturesAtEnd = scAtEnd;
    return order;
}

// A study of one series of eight images numbered 1 to 8; image 7 (index 7)
// carries a date-time, an image type of plane A and a slice location.
class SortKeys : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 1; i <= 8; ++i) {
            const CString sop = CString(L"2.25.90") + CString(std::to_wstring(i).c_str());
            auto image = NTest::MakeImage(sop, L"2.25.99", std::to_wstring(i).c_str(), L"2.25.98");
            if (i == 8) {
                image->InsertValue(NDcm::tagContentDate, L"20240131");
                image->InsertValue(NTest::tagContentTime, L"235958");
                image->InsertValue(NDcm::tagImageType, L"ORIGINAL\\PRIMARY\\BIPLANE A");
                image->InsertValue(NTest::tagAcquisitionNumber, L"3");
            }
            ASSERT_TRUE(m_study.AddIOD(std::move(image)));
        }
        ASSERT_EQ(m_study.GetSeriesCount(), 1);
        m_last = m_study.GetSeries(0)->GetImage(7);
    }
    CDStudy m_study;
    const CDImage* m_last = nullptr;
};

TEST_F(SortKeys, EachKeyWritesItsFieldsInOrder) {
    struct {
        int key;
        bool ascending;
        const char* text;
        double position;
    } cases[] = {
        // Under Index Number nothing but the index is read.
        {0, true, "0" "2147483655" "0" "18991230000000" "2147483648", 7},
        // SC digit, number 8, plane A first, the content date-time, index 7.
        {1, true, "0" "2147483656" "1" "20240131235958" "2147483655", 8},
        {1, false, "0" "2147483656" "2" "20240131235958" "2147483655", 8},
        {2, true, "0" "2147483651" "2147483656" "1" "20240131235958" "2147483655", 3},
        {3, true, "0" "20240131235958" "2147483656" "1" "2147483655", 45322.999976851854},
        // Without a slice location: 1200000 ascending, 1000000 descending, both last.
        {4, true, "0" "1200000.00" "2147483656" "1" "20240131235958" "2147483655", 0},
        {4, false, "0" "1000000.00" "2147483656" "2" "20240131235958" "2147483655", 0},
        // Not an ultrasound image: no stage and view, last in both directions.
        {5, true, "0" "3147483647" "3147483647" "2147483656" "1" "20240131235958" "2147483655", 1000999998999.0},
        {6, false, "0" "2147483648" "2147483648" "2147483656" "2" "20240131235958" "2147483655", 1000999998999.0},
        {7, true, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + (c.ascending ? " ascending" : " descending"));
        const CImageSortKey key(m_last, KeyOrder(c.key, c.ascending));
        EXPECT_EQ(key.m_key.ToUtf8(), c.text);
        EXPECT_NEAR(key.m_position, c.position, 1e-9 * std::max(1.0, std::abs(c.position)));
    }
    // An image its series does not list has index -1, which sorts first.
    auto stray = NTest::MakeImage(L"2.25.9999", L"2.25.99", L"1");
    const std::string strayKey = Key(stray.get(), KeyOrder(0));
    EXPECT_EQ(strayKey.substr(1, 10), "2147483647");
    EXPECT_LT(strayKey, Key(m_study.GetSeries(0)->GetImage(0), KeyOrder(0)));
    EXPECT_EQ(CImageSortKey(nullptr, KeyOrder(1)).m_key, L"");
}

TEST_F(SortKeys, SecondaryCapturesGoLastInBothDirections) {
    ASSERT_TRUE(m_study.AddIOD(ImageOf(L"2.25.9100", L"0", L"1.2.840.10008.5.1.4.1.1.7")));
    const CDSeries& series = *m_study.GetSeries(0);
    for (bool ascending : {true, false}) {
        std::vector<CImageSortKey> keys;
        for (int i = 0; i < series.GetImageCount(); ++i) keys.emplace_back(series.GetImage(i), KeyOrder(1, ascending, true));
        SortByKey(&keys);
        // A descending stack shows the sorted list back to front.
        const CImageSortKey& last = ascending ? keys.back() : keys.front();
        EXPECT_TRUE(last.m_image->IsSecondaryCapture()) << ascending;
        // Without the flag the capture's number 0 puts it first ascending.
        std::vector<CImageSortKey> plain;
        for (int i = 0; i < series.GetImageCount(); ++i) plain.emplace_back(series.GetImage(i), KeyOrder(1));
        SortByKey(&plain);
        EXPECT_TRUE(plain.front().m_image->IsSecondaryCapture());
    }
}

// The fault of fixed-width text fields: 9999 after 10000, -5 after -1.
TEST(SortKeyNumbers, TextOrderIsNumericOrderOverThe32BitRange) {
    const int pairs[][2] = {{-5, -1},     {-1, 0},         {0, 1},           {9999, 10000},
                            {99999, 100000}, {INT_MIN, INT_MIN + 1}, {INT_MAX - 1, INT_MAX}, {-10000, 9999}};
    for (const auto& pair : pairs) {
        SCOPED_TRACE(std::to_string(pair[0]) + " < " + std::to_string(pair[1]));
        std::string keys[2];
        for (int i = 0; i < 2; ++i) {
            auto image = NTest::MakeImage(L"2.25.1", L"2.25.2", std::to_wstring(pair[i]).c_str());
            image->InsertValue(NTest::tagAcquisitionNumber, CString(std::to_wstring(pair[i]).c_str()));
            keys[i] = Key(image.get(), KeyOrder(1));
            EXPECT_EQ(CImageSortKey(image.get(), KeyOrder(1)).m_position, pair[i]);
            EXPECT_LT(Key(image.get(), KeyOrder(2)).size(), 60u);
            if (i == 1) {
                auto lower = NTest::MakeImage(L"2.25.1", L"2.25.2", std::to_wstring(pair[0]).c_str());
                lower->InsertValue(NTest::tagAcquisitionNumber, CString(std::to_wstring(pair[0]).c_str()));
                EXPECT_LT(Key(lower.get(), KeyOrder(2)), Key(image.get(), KeyOrder(2)));
            }
        }
        EXPECT_LT(keys[0], keys[1]);
    }
}

TEST(SortKeyNumbers, SliceValuesAndStagesSortByValueWhateverTheLocale) {
    auto a = NTest::MakeImage(L"2.25.1", L"2.25.2", L"1");
    auto b = NTest::MakeImage(L"2.25.3", L"2.25.2", L"1");
    a->InsertValue(NTest::tagSliceLocation, L"-12.5");
    b->InsertValue(NTest::tagSliceLocation, L"3.0");
    const std::string ka = Key(a.get(), KeyOrder(4)), kb = Key(b.get(), KeyOrder(4));
    EXPECT_EQ(ka.substr(1, 10), "1099987.50");
    EXPECT_EQ(kb.substr(1, 10), "1100003.00");
    EXPECT_LT(ka, kb);
    EXPECT_EQ(CImageSortKey(a.get(), KeyOrder(4)).m_position, -12.5);
    // A locale with a decimal comma does not change the keys (whole
    // numbers, which every locale reads alike).
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const bool comma = std::setlocale(LC_ALL, "de_DE.UTF-8") || std::setlocale(LC_ALL, "fr_FR.UTF-8");
    a->InsertValue(NTest::tagSliceLocation, L"-12");
    const std::string commaKey = Key(a.get(), KeyOrder(4));
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(commaKey.substr(1, 10), "1099988.00") << "a locale with a comma was set: " << comma;

    // Stress-echo stages and views of an ultrasound image; 0 counts as absent.
    struct {
        const wchar_t* stage;
        const wchar_t* view;
        int key;
        const char* parts;
        double position;
    } cases[] = {
        {L"2", L"3", 5, "2147483650" "2147483651", 2003},
        {L"2", L"3", 6, "2147483651" "2147483650", 3002},
        {L"0", L"3", 5, "3147483647" "2147483651", 999999999003.0},
        {nullptr, L"3", 6, "2147483651" "3147483647", 1000002999.0},
    };
    for (const auto& c : cases) {
        auto us = ImageOf(L"2.25.5", L"1", L"1.2.840.10008.5.1.4.1.1.6.1");
        if (c.stage) us->InsertValue(NTest::tagStageNumber, CString(c.stage));
        us->InsertValue(NTest::tagViewNumber, CString(c.view));
        const CImageSortKey key(us.get(), KeyOrder(c.key));
        EXPECT_EQ(key.m_key.ToUtf8().substr(1, 20), c.parts);
        EXPECT_EQ(key.m_position, c.position);
    }
}

class ModalityOrders : public NTest::CViewingTest {};

TEST_F(ModalityOrders, ComeFromTheModalityKeyElseDefaultElseBuiltIn) {
    // Nothing configured: index, ascending, captures at the end.
    EXPECT_EQ(GetModalitySortOrder(L"CT"), (CSortOrder{0, true, true, false, false}));
    struct {
        const wchar_t* key;
        const wchar_t* text;
        bool reverse;
        bool captures;
        int sortKey;
    } cases[] = {
        {L"MR", L"slice location", true, false, 4},
        {L"CR", L"Slice-Location", false, true, 0},
        {L"US", L"VIEW-STAGE", false, false, 6},
        {L"Default", L"Acquisition DateTime", true, true, 3},
    };
    for (const auto& c : cases) {
        CGKey key = NTest::UserKey(CString(L"Modules\\Common\\Modalities\\") + c.key);
        ASSERT_TRUE(key.SetTagCString(L"SortingOrder", c.text));
        ASSERT_TRUE(key.SetTagBool(L"ReverseSorting", c.reverse));
        ASSERT_TRUE(key.SetTagBool(L"SecondaryCapturesAtEndOfSeries", c.captures));
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.key).ToUtf8());
        EXPECT_EQ(GetModalitySortOrder(c.key), (CSortOrder{c.sortKey, !c.reverse, c.captures, false, false}));
    }
    // A modality without its own key takes the default's.
    EXPECT_EQ(GetModalitySortOrder(L"XA"), (CSortOrder{3, false, true, false, false}));
}

} // namespace
