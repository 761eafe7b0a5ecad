// Connection messages beyond the layout: lists and records filled to the
// full width of their slots come back equal, long texts at and over their
// limit, and blocks whose lists, records, blobs, long texts or total
// length reach past the bytes received are refused whole.
#include "basecraft/memfile_sharedbuf.h"
#include "fieldkit/littleendian.h"
#include "fieldkit/tests/blocktesting.h"
#include "svcbridge/generated/cnmessages.h"
#include "svcbridge/tests/messagetesting.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <tuple>

// Named: the unity build joins the tests' anonymous namespaces.
namespace cnblocks_test {

using NTest::Append;
using NTest::Write;

template <class M>
std::unique_ptr<M> ReadBack(const std::string& block) {
    auto message = std::make_unique<M>();
    unsigned long length = block.size();
    EXPECT_EQ(message->Read(block.data(), &length, nullptr), 1);
    EXPECT_EQ(length, block.size());
    return message;
}

// Text of exactly width bytes of UTF-8 (two- and three-byte characters).
CString Full(std::size_t width, char tag) {
    std::string text(1, tag);
    while (text.size() + 3 <= width) text += "\xE6\xBC\xA2";
    while (text.size() + 2 <= width) text += "\xC3\xA9";
    while (text.size() < width) text += tag;
    return CString::FromUtf8(text);
}

template <unsigned N>
void AddFull(CD_OSTREL_VM<CD_OSTREL_CHAR<N>>* list, char tag) {
    list->Add(std::make_unique<CD_OSTREL_CHAR<N>>(Full(N, tag)));
}
void AddFull(CD_OSTREL_VM<CD_OSTREL_UI>* list, char tag) { list->Add(std::make_unique<CD_OSTREL_UI>(Full(64, tag))); }

TEST(ConnectionMessageValues, ListsAndRecordsOfFullWidthComeBackEqual) {
    // Parallel lists of five columns.
    CDMOD_RetOrigList_02 origins;
    for (char tag : {'a', 'b'}) {
        AddFull(&origins.m_uids, tag);
        AddFull(&origins.m_texts1, tag);
        AddFull(&origins.m_texts2, tag);
        AddFull(&origins.m_texts3, tag);
        AddFull(&origins.m_aeTitles, tag);
    }
    const std::string originBlock = Write(origins);
    ASSERT_EQ(originBlock.size(), 56u + 2 * 512);
    const auto originsBack = ReadBack<CDMOD_RetOrigList_02>(originBlock);
    EXPECT_TRUE(originsBack->m_uids.Equals(origins.m_uids));
    EXPECT_TRUE(originsBack->m_texts2.Equals(origins.m_texts2));
    EXPECT_TRUE(originsBack->m_aeTitles.Equals(origins.m_aeTitles));
    EXPECT_EQ(originsBack->m_aeTitles[1]->GetText(), Full(64, 'b'));

    // The three records that travel in lists, every slot full.
    CDMOD_RetTranSeq_01 transmissions;
    auto* t = Append(&transmissions.m_transmissions);
    t->m_uid = Full(64, 'u');
    t->m_name = Full(64, 'n');
    t->m_startTime = 0xFFFFFFFFu;
    t->m_completion = -100;
    t->m_value1 = 0x80000001u;
    t->m_estimatedCompletion = -1;
    t->m_status = 128u;
    t->m_patientName = Full(64, 'p');
    t->m_studyDescription = Full(64, 'd');
    t->m_flag = 7u;
    const auto transmissionsBack = ReadBack<CDMOD_RetTranSeq_01>(Write(transmissions));
    ASSERT_EQ(transmissionsBack->m_transmissions.GetSize(), 1);
    const auto* tb = transmissionsBack->m_transmissions[0];
    EXPECT_EQ(tb->m_uid.GetText(), t->m_uid.GetText());
    EXPECT_EQ(tb->m_name.GetText(), t->m_name.GetText());
    EXPECT_EQ(tb->m_startTime.GetValue(), 0xFFFFFFFFu);
    EXPECT_EQ(tb->m_completion.GetValue(), -100);
    EXPECT_EQ(tb->m_value1.GetValue(), 0x80000001u);
    EXPECT_EQ(tb->m_estimatedCompletion.GetValue(), -1);
    EXPECT_EQ(tb->m_patientName.GetText(), t->m_patientName.GetText());
    EXPECT_EQ(tb->m_studyDescription.GetText(), t->m_studyDescription.GetText());
    EXPECT_EQ(tb->m_flag.GetValue(), 7u);

    CDMOD_RetRcvSeq_01 receives;
    for (char tag : {'x', 'y', 'z'}) {
        auto* r = Append(&receives.m_receives);
        r->m_uid = Full(64, tag);
        r->m_name = Full(64, tag);
        r->m_value3 = 0xDEADBEEFu;
        r->m_text2 = Full(64, tag);
    }
    const std::string receiveBlock = Write(receives);
    ASSERT_EQ(receiveBlock.size(), 24u + 3 * 272);
    const auto receivesBack = ReadBack<CDMOD_RetRcvSeq_01>(receiveBlock);
    ASSERT_EQ(receivesBack->m_receives.GetSize(), 3);
    EXPECT_EQ(receivesBack->m_receives[2]->m_text2.GetText(), Full(64, 'z'));
    EXPECT_EQ(receivesBack->m_receives[1]->m_value3.GetValue(), 0xDEADBEEFu);
    EXPECT_EQ(Write(*receivesBack), receiveBlock);

    CDMOD_RetOngReceiveSeq_01 running;
    auto* o = Append(&running.m_receives);
    o->m_sendingSystem = Full(64, 's');
    o->m_estimatedCompletion = -5;
    const auto runningBack = ReadBack<CDMOD_RetOngReceiveSeq_01>(Write(running));
    ASSERT_EQ(runningBack->m_receives.GetSize(), 1);
    EXPECT_EQ(runningBack->m_receives[0]->m_sendingSystem.GetText(), Full(64, 's'));
    EXPECT_EQ(runningBack->m_receives[0]->m_estimatedCompletion.GetValue(), -5);

    // A transmission with both lists and a long text of 10240 bytes.
    CDMOD_ModTransmission_03 transmission;
    transmission.m_text9 = Full(256, 't');
    transmission.m_furtherUid2 = Full(64, 'f');
    for (char tag : {'a', 'b', 'c'}) AddFull(&transmission.m_imageUids, tag);
    AddFull(&transmission.m_uids, 'q');
    transmission.m_longText = Full(10240, 'l');
    transmission.m_number11 = 1u;
    const std::string transmissionBlock = Write(transmission);
    ASSERT_EQ(transmissionBlock.size(), 2656u + 64 + 192 + 10248);
    const auto transmissionBack = ReadBack<CDMOD_ModTransmission_03>(transmissionBlock);
    EXPECT_TRUE(transmissionBack->m_imageUids.Equals(transmission.m_imageUids));
    EXPECT_TRUE(transmissionBack->m_uids.Equals(transmission.m_uids));
    EXPECT_EQ(transmissionBack->m_longText.GetText(), transmission.m_longText.GetText());
    EXPECT_EQ(transmissionBack->m_text9.GetText(), Full(256, 't'));
    EXPECT_EQ(transmissionBack->m_furtherUid2.GetText(), Full(64, 'f'));
    EXPECT_EQ(Write(*transmissionBack), transmissionBlock);
}

// A text one byte over its slot is cut at a character, never inside one.
TEST(ConnectionMessageValues, TextsLongerThanTheirSlotAreCutAtACharacter) {
    CDMOD_GetDestination_01 request;
    request.m_uid = CString::FromUtf8(std::string(63, '1') + "\xC3\xA9");
    const auto back = ReadBack<CDMOD_GetDestination_01>(Write(request));
    EXPECT_EQ(back->m_uid.GetText(), CString::FromUtf8(std::string(63, '1')));
}

TEST(ConnectionMessageValues, LongTextsUpToTheirLimitWriteAndLongerOnesFailTheMessage) {
    NTest::CTempDir dir;
    const NTest::CLogCapture log(dir / "log.txt");
    CDMOD_ModOrigin_03 origin;
    origin.m_longText = CString(std::wstring(10240, L'x').c_str());
    origin.m_text6 = CString(L"behind");
    const auto back = ReadBack<CDMOD_ModOrigin_03>(Write(origin));
    EXPECT_EQ(back->m_longText.GetText().GetLength(), 10240);
    EXPECT_EQ(back->m_text6.GetText(), L"behind");

    // 10241 characters: the field keeps 10240 of them, whose UTF-8 (two
    // bytes each) does not fit; so does one character more than 10240 bytes.
    for (const CString& text :
         {CString(std::wstring(10241, L'\u00e9').c_str()), CString::FromUtf8(std::string(10239, 'y') + "\xC3\xA9")}) {
        CDMOD_ModOrigin_03 tooLong;
        tooLong.m_longText = text;
        tooLong.m_text6 = CString(L"behind");
        tooLong.m_flag1 = 1u;
        OSTREL_ID* raw = nullptr;
        EXPECT_EQ(tooLong.Write(&raw), 0);
        const COstrelBlock block(raw);
        ASSERT_NE(block, nullptr);
        // The fields behind the long text stay unwritten.
        const auto* bytes = reinterpret_cast<const char*>(block.get());
        EXPECT_EQ(std::string(bytes + 680, 24), std::string(24, '\0'));
    }
    ASSERT_EQ(log.Logged(11088).size(), 2u);
    EXPECT_NE(log.Logged(11088)[0].find("Could not write all data of block: CMOr"), std::string::npos);
    EXPECT_EQ(log.Logged(10522).size(), 2u);

    // So do the receive and the transmission, under their own ids.
    CDMOD_ModReceive_01 receive;
    receive.m_longText = CString(std::wstring(10240, L'\u00e9').c_str());
    OSTREL_ID* raw = nullptr;
    EXPECT_EQ(receive.Write(&raw), 0);
    OstrelFreeBlock(raw);
    CDMOD_ModTransmission_03 transmission;
    transmission.m_longText = CString(std::wstring(6000, L'\u00e9').c_str());
    EXPECT_EQ(transmission.Write(&raw), 0);
    OstrelFreeBlock(raw);
    EXPECT_EQ(log.Logged(11116).size(), 1u);
    EXPECT_EQ(log.Logged(11104).size(), 1u);
}

// ---- blocks that claim more than they hold ---------------------------

struct SBroken {
    const char* name;
    std::function<std::unique_ptr<CDMessage>()> make;
    std::string block;
    // Where the block is changed, and what goes there.
    std::size_t at;
    std::string bytes;
    // Bytes actually received; the block's own length when 0.
    std::size_t given;
};

std::string U32(std::uint32_t value) { return NTest::CBytes().U32(value).Str(); }

template <class M>
std::function<std::unique_ptr<CDMessage>()> Make() {
    return [] { return std::unique_ptr<CDMessage>(new M); };
}

template <class M, class F>
std::string Filled(F fill) {
    M message;
    fill(&message);
    return Write(message);
}

TEST(ConnectionMessageBlocks, SlotsReachingPastTheBytesReceivedAreRefused) {
    const std::string uids = Filled<CDMOD_RetOngTransmList_01>([](auto* m) {
        m->m_uids.Add(std::make_unique<CD_OSTREL_UI>(L"1.2"));
        m->m_uids.Add(std::make_unique<CD_OSTREL_UI>(L"1.3"));
    });
    const std::string receives = Filled<CDMOD_RetOngReceiveSeq_01>([](auto* m) {
        Append(&m->m_receives);
        Append(&m->m_receives);
    });
    const std::string origin = Filled<CDMOD_ModOrigin_03>([](auto* m) { m->m_longText = CString(L"some text"); });
    const std::string import = Filled<CDMOD_ImportData_01>([](auto* m) {
        auto* buffer = new CSharedBufNew(true, nullptr, 6);
        std::memcpy(buffer->GetWritableData(), "abcdef", 6);
        m->m_data.SetBuf(buffer);
    });
    const std::string names = Filled<CDMOD_RetDestList_02>([](auto* m) {
        m->m_uids.Add(std::make_unique<CD_OSTREL_UI>(L"1.2"));
        m->m_texts2.Add(std::make_unique<CD_OSTREL_CHAR<256>>(L"x"));
    });
    const SBroken cases[] = {
        {"a list of three in room for two", Make<CDMOD_RetOngTransmList_01>(), uids, 16, U32(3), 0},
        {"a list whose offset leaves the block", Make<CDMOD_RetOngTransmList_01>(), uids, 12, U32(65), 0},
        {"a list of 2^32 - 1 UIDs", Make<CDMOD_RetOngTransmList_01>(), uids, 16, U32(0xFFFFFFFFu), 0},
        {"a list whose count wraps the offset", Make<CDMOD_RetOngTransmList_01>(), uids, 12,
         U32(0xFFFFFFC0u) + U32(0x04000001u), 0},
        {"the second list of five past the end", Make<CDMOD_RetDestList_02>(), names, 28, U32(64) + U32(2), 0},
        {"records claimed beyond the block", Make<CDMOD_RetOngReceiveSeq_01>(), receives, 16, U32(3), 0},
        {"2^32 - 1 records", Make<CDMOD_RetOngReceiveSeq_01>(), receives, 16, U32(0xFFFFFFFFu), 0},
        {"records starting at the end", Make<CDMOD_RetOngReceiveSeq_01>(), receives, 12, U32(320), 0},
        {"a long text longer than the block", Make<CDMOD_ModOrigin_03>(), origin, 676, U32(17), 0},
        {"a long text starting past the block", Make<CDMOD_ModOrigin_03>(), origin, 672, U32(16), 0},
        {"a blob longer than the block", Make<CDMOD_ImportData_01>(), import, 408, U32(9), 0},
        {"a blob at 2^32 - 1", Make<CDMOD_ImportData_01>(), import, 404, U32(0xFFFFFFFFu), 0},
        {"a total length beyond the bytes received", Make<CDMOD_RetOngTransmList_01>(), uids, 4, U32(160), 0},
        {"the last element cut off in transit", Make<CDMOD_RetOngTransmList_01>(), uids, 0, std::string(), 151},
        {"a total length below H", Make<CDMOD_RetTranStatus_01>(), Filled<CDMOD_RetTranStatus_01>([](auto*) {}), 4,
         U32(16), 0},
        {"a total length that leaves out the long text", Make<CDMOD_ModOrigin_03>(), origin, 4, U32(704), 0},
    };
    for (const SBroken& c : cases) {
        SCOPED_TRACE(c.name);
        std::string block = c.block;
        block.replace(c.at, c.bytes.size(), c.bytes);
        const std::size_t given = c.given ? c.given : block.size();
        // Exactly the bytes received, so that a read past them is found.
        const auto copy = std::make_unique<char[]>(given);
        std::memcpy(copy.get(), block.data(), given);
        auto message = c.make();
        unsigned long length = given;
        EXPECT_EQ(message->Read(copy.get(), &length, nullptr), 0);
        EXPECT_EQ(length, 0u);
        // Nothing of it was taken: the message writes as an empty one.
        EXPECT_EQ(Write(*message), Write(*c.make()));
    }
}

TEST(ConnectionMessageBlocks, SoundBlocksReadWhateverTheirSurroundings) {
    // More bytes received than the block holds: the length says the block's own.
    CDMOD_RetTranStatus_01 status;
    status.m_number1 = 0xFFFFFFFFu;
    status.m_number2 = 2u;
    std::string block = Write(status) + "trailing bytes";
    CDMOD_RetTranStatus_01 back;
    unsigned long length = block.size();
    ASSERT_EQ(back.Read(block.data(), &length, nullptr), 1);
    EXPECT_EQ(length, 24u);
    EXPECT_EQ(static_cast<int>(back.m_number1.GetValue()), -1);
    EXPECT_EQ(back.m_number2.GetValue(), 2u);

    // A long text slot with count 0 reads as an empty text; a flag of 7 or
    // 5 reads as set; the reserved number is carried, whatever it holds.
    CDMOD_ModOrigin_03 origin;
    origin.m_longText = CString(L"text");
    block = Write(origin);
    block.replace(676, 4, U32(0));
    block.replace(700, 4, U32(5));
    const auto originBack = ReadBack<CDMOD_ModOrigin_03>(block);
    EXPECT_TRUE(originBack->m_longText.GetText().IsEmpty());
    EXPECT_NE(originBack->m_flag1.GetValue(), 0u);

    // A request without fields is read from its 12-byte head on, when the
    // head says no more than was received.
    for (const auto& [claimed, given, result] :
         {std::tuple{12u, 12ul, 1}, {16u, 16ul, 1}, {12u, 11ul, 0}, {16u, 12ul, 0}}) {
        std::string head = NTest::CBytes().Head("CGOS", claimed, 0x20000).Zero(4).Str();
        CDMOD_GetOngReceiveSeq_01 request;
        unsigned long available = given;
        EXPECT_EQ(request.Read(head.data(), &available, nullptr), result) << claimed << " in " << given;
        EXPECT_EQ(available, result ? claimed : 0u);
    }

    // An empty list with an offset anywhere is an empty list.
    block = Write(CDMOD_RetRecvList_01());
    block.replace(12, 4, U32(0x7FFFFFFFu));
    EXPECT_EQ(ReadBack<CDMOD_RetRecvList_01>(block)->m_uids.GetSize(), 0);
}

} // namespace cnblocks_test
