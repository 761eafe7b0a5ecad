// Typed values of a data set over a small dictionary of the test's own:
// values made in the dictionary's VR, private tags in dictionary form going
// to this set's block of their creator, and what typed insertion refuses.
#include "platform/oledatetime.h"
#include "tagstream/dicomexception.h"
#include "tagstream/dictionary.h"
#include "tagstream/other.h"
#include "tagstream/pixeldata.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace NDcm;

namespace {

constexpr CTag tagStudyTime{0x0008, 0x0030};
constexpr CTag tagPatientComments{0x0010, 0x4000};
constexpr CTag tagReferencedFrameNumber{0x0008, 0x1160};
constexpr CTag tagFrameIncrementPointer{0x0028, 0x0009};
constexpr CTag tagOverlayData{0x6000, 0x3000};
constexpr CTag tagHeaderType{0x0029, 0x1008}; // dictionary form: block 10 of "CREATOR A"
constexpr CTag tagUnlistedPrivate{0x0031, 0x1001}; // no creator listed for the block

class TypedValues : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string path = m_dir / "dict.dat";
        std::ofstream(path) << "DATA_ELEM(0008 , 0016 , UI , \"SOP Class UID\")\n"
                               "DATA_ELEM(0008 , 0018 , UI , \"SOP Instance UID\")\n"
                               "DATA_ELEM(0008 , 0020 , DA , \"Study Date\")\n"
                               "DATA_ELEM(0008 , 0030 , TM , \"Study Time\")\n"
                               "DATA_ELEM(0008 , 1140 , SQ , \"Referenced Image Sequence\")\n"
                               "DATA_ELEM(0008 , 1160 , IS , \"Referenced Frame Number\")\n"
                               "DATA_ELEM(0010 , 0010 , PN , \"Patient's Name\")\n"
                               "DATA_ELEM(0010 , 4000 , LT , \"Patient Comments\")\n"
                               "DATA_ELEM(0028 , 0009 , AT , \"Frame Increment Pointer\")\n"
                               "DATA_ELEM(0028 , 0010 , US , \"Rows\")\n"
                               "DATA_ELEM(0028 , 0100 , US , \"Bits Allocated\")\n"
                               "DATA_ELEM(0028 , 1052 , DS , \"Rescale Intercept\")\n"
                               "DATA_ELEM(6000 , 3000 , OW , \"Overlay Data\")\n"
                               "DATA_ELEM(7FE0 , 0010 , OW , \"Pixel Data\")\n"
                               "PRIVATE_ELEM(0029 , 0010 , LO , CREATOR A, \"CREATOR A\")\n"
                               "PRIVATE_ELEM(0029 , 1008 , CS , CREATOR A, \"Header Type\")\n";
        SetDictionaryPath(CString::FromUtf8(path));
    }
    void TearDown() override { SetDictionaryPath(CString()); }

    NTest::CTempDir m_dir;
    NTest::CLogCapture m_log{m_dir / "log.txt"};
};

TEST_F(TypedValues, ValuesInTheDictionaryVR) {
    CSet set;
    ASSERT_TRUE(set.InsertValue(tagRows, 512u));
    ASSERT_TRUE(set.InsertValue(CTag(0x0028, 0x1052), -1024.5));
    ASSERT_TRUE(set.InsertValue(tagReferencedFrameNumber, RG<int>{1, -2, 3}));
    ASSERT_TRUE(set.InsertValue(tagFrameIncrementPointer, CTag(0x0018, 0x1063)));
    ASSERT_TRUE(set.InsertValue(tagSOPClassUID, RG<CGUID>{CGUID(CString(L"1.2.3")), CGUID(CString(L"1.2.4"))}));
    ASSERT_TRUE(set.InsertValue(tagStudyDate, COleDateTime(2024, 2, 29, 0, 0, 0)));
    ASSERT_TRUE(set.InsertValue(tagStudyTime, COleDateTime(1899, 12, 30, 13, 45, 7)));
    EXPECT_EQ(set.FindValue(tagRows)->GetVR(), EVR_US);
    EXPECT_EQ(set.GetString(tagStudyDate), L"20240229");
    EXPECT_EQ(set.GetString(tagStudyTime), L"134507");

    unsigned int rows = 0;
    double intercept = 0;
    RG<int> frames;
    CTag pointer;
    RG<CGUID> uids;
    EXPECT_TRUE(set.GetValue(tagRows, &rows));
    EXPECT_TRUE(set.GetValue(CTag(0x0028, 0x1052), &intercept));
    EXPECT_TRUE(set.GetValue(tagReferencedFrameNumber, &frames));
    EXPECT_TRUE(set.GetValue(tagFrameIncrementPointer, &pointer));
    EXPECT_TRUE(set.GetValue(tagSOPClassUID, &uids));
    EXPECT_EQ(rows, 512u);
    EXPECT_EQ(intercept, -1024.5);
    EXPECT_EQ(frames, (RG<int>{1, -2, 3}));
    EXPECT_EQ(pointer, CTag(0x0018, 0x1063));
    ASSERT_EQ(uids.GetSize(), 2);
    EXPECT_EQ(uids[1].ToString(), L"1.2.4");

    // Date with time, and the date alone at midnight when the time is missing.
    COleDateTime when;
    ASSERT_TRUE(set.GetValue(tagStudyDate, tagStudyTime, &when));
    EXPECT_EQ(when, COleDateTime(2024, 2, 29, 13, 45, 7));
    ASSERT_TRUE(set.GetValue(tagStudyDate, CTag(0x0008, 0x0031), &when));
    EXPECT_EQ(when, COleDateTime(2024, 2, 29, 0, 0, 0));
    EXPECT_FALSE(set.GetValue(CTag(0x0008, 0x0021), tagStudyTime, &when));

    // Absent tags leave the outputs alone.
    rows = 7;
    EXPECT_FALSE(set.GetValue(tagColumns, &rows));
    EXPECT_EQ(rows, 7u);
    EXPECT_EQ(set.GetString(tagPatientName), L"");
    EXPECT_FALSE(set.GetUID(tagSOPInstanceUID).IsValid());
    EXPECT_EQ(set.GetSequence(tagReferencedImageSequence), nullptr);
    EXPECT_EQ(set.GetOther(tagOverlayData), nullptr);
    EXPECT_EQ(set.GetPixelData(), nullptr);

    ASSERT_TRUE(set.InsertValue(tagBitsAllocated, 16u));
    EXPECT_EQ(set.GetBitsAllocated(), 16);
}

TEST_F(TypedValues, UIDsAndObjects) {
    CSet set;
    ASSERT_TRUE(set.InsertValue(tagSOPInstanceUID, CGUID(CString(L"1.2.840.1"))));
    EXPECT_EQ(set.GetUIDX(tagSOPInstanceUID).ToString(), L"1.2.840.1");
    try {
        set.GetUIDX(tagSOPClassUID);
        ADD_FAILURE() << "no exception";
    } catch (const CDicomException& e) {
        EXPECT_EQ(e.GetMessage(), L"Failed to retrieve valid UID for tag: (0008, 0016)");
    }

    const BYTE bytes[] = {1, 2, 3, 4};
    ASSERT_TRUE(set.InsertValue(tagOverlayData, std::make_unique<COther>(4, bytes)));
    ASSERT_TRUE(set.InsertValue(tagReferencedImageSequence, std::make_unique<CSequence>()));
    ASSERT_TRUE(set.InsertPixelData(std::make_unique<CPixelData>()));
    ASSERT_NE(set.GetOther(tagOverlayData), nullptr);
    EXPECT_EQ(set.GetOther(tagOverlayData)->GetLength(), 4u);
    ASSERT_NE(set.GetSequence(tagReferencedImageSequence), nullptr);
    EXPECT_EQ(set.GetSequence(tagReferencedImageSequence)->GetParent(), &set);
    EXPECT_NE(set.GetPixelData(), nullptr);
    // A sequence handed to a VR that holds none is destroyed, the set unchanged.
    EXPECT_FALSE(set.InsertValue(tagRows, std::make_unique<CSequence>()));
    EXPECT_EQ(set.FindValue(tagRows), nullptr);
}

TEST_F(TypedValues, WhatTypedInsertionRefuses) {
    CSet set;
    ASSERT_TRUE(set.InsertValue(tagPatientComments, L"first"));
    // A list for a VR that holds one value: refused and logged, the old value kept.
    EXPECT_FALSE(set.InsertValue(tagPatientComments, RG<CString>{L"a", L"b"}));
    EXPECT_EQ(m_log.Logged(10394), std::vector<std::string>{"(0010, 4000): failed to set value"});
    EXPECT_EQ(set.GetString(tagPatientComments), L"first");

    // A private tag whose block the dictionary lists no creator for: nothing stored, and so false.
    const BYTE bytes[] = {1, 2};
    EXPECT_FALSE(set.InsertValue(tagUnlistedPrivate, std::make_unique<COther>(2, bytes)));
    EXPECT_EQ(m_log.Logged(10396),
              std::vector<std::string>{"(0031, 1001): Private Creator ID not found, tag will not be added"});
    // A creator tag: creators come with their blocks, so nothing is stored and the answer is false.
    EXPECT_FALSE(set.InsertValue(CTag(0x0009, 0x0010), L"MY CREATOR"));
    EXPECT_EQ(set.GetSize(), 1);
}

TEST_F(TypedValues, PrivateTagsInDictionaryForm) {
    CSet set;
    CValue other(EVR_LO);
    other.Set(CString(L"OTHER"));
    set.InsertValueImpl(CTag(0x0029, 0x0010), &other, &set);

    ASSERT_TRUE(set.InsertValue(tagHeaderType, L"HDR"));
    // Block 10 is another creator's here: the dictionary's creator gets block 11.
    EXPECT_EQ(set.GetBlockIDForPrivateTag(CTag(0x0029, 0x1108)), L"CREATOR A");
    ASSERT_NE(set.FindValue(CTag(0x0029, 0x1108), &set), nullptr);
    EXPECT_EQ(set.FindValue(CTag(0x0029, 0x1108), &set)->GetVR(), EVR_CS);
    EXPECT_EQ(set.GetString(tagHeaderType), L"HDR");
    EXPECT_EQ(set.FindValue(CTag(0x0029, 0x1008), &set), nullptr);
    set.RemoveValue(tagHeaderType);
    EXPECT_EQ(set.GetSize(), 1); // the block went with its last element
}

} // namespace
