// The print service's client against a double of the print service program
// (a CSPS_Server in a process of its own): all thirteen operations, the
// codes of failing handlers, and requests that are unknown or cut short,
// which are answered with code 1 and reach no handler.
#include "basecraft/memfile_sharedbuf.h"
#include "fieldkit/littleendian.h"
#include "svcbridge/coremessages.h"
#include "svcbridge/generated/psmessages.h"
#include "svcbridge/print/psclient.h"
#include "svcbridge/print/psconvert.h"
#include "svcbridge/serviceenums.h"
#include "svcbridge/tests/childprocess.h"
#include "svcbridge/tests/registryroot.h"
#include "testsupport/deadline.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>

namespace {

using NSessionTest::Spawn;
using NSessionTest::Stop;
using NTest::WaitUntil;

class PrintSession : public CServiceRegistryTest {
protected:
    void SetUp() override {
        CServiceRegistryTest::SetUp();
        m_pipe = "\\\\.\\pipe\\LvPs" + std::to_string(::getpid()) + "\\Print";
        m_peerLog = m_dir / "peer.log";
        m_peer = Spawn({LV_PS_PEER, m_pipe, m_peerLog});
        ASSERT_GT(m_peer, 0);
        m_client = new CSPS_Client();
        ASSERT_EQ(m_client->Open(CSProtocol::typeNamedPipe, CString::FromUtf8(m_pipe).GetString(), 20000), 1);
    }
    void TearDown() override {
        if (m_client) m_client->Close();
        m_client = ref_ptr<CSPS_Client>();
        Stop(m_peer);
        CServiceRegistryTest::TearDown();
    }

    // The handler calls the double has had.
    int Calls() {
        CSPSOngoingJob job;
        EXPECT_TRUE(m_client->GetOngoing(CGUID(L"calls"), &job));
        return job.m_number1;
    }
    // The answer to a block: the code of a "Retu", -1 for another reply.
    long long Raw(const std::string& block) {
        COstrelBlock request(OstrelAllocBlock(block.size()));
        std::memcpy(request.get(), block.data(), block.size());
        OSTREL_ID* answer = nullptr;
        if (!m_client->SendMsg(request.get(), &answer, INFINITE_TICK)) return -2;
        const COstrelBlock reply(answer);
        if (std::memcmp(reply->code, "Retu", 4) != 0) return -1;
        return NFieldKit::GetU32(reinterpret_cast<const unsigned char*>(reply.get()) + 12);
    }
    static std::string Bytes(const CDModule& message) {
        OSTREL_ID* raw = nullptr;
        EXPECT_EQ(message.Write(&raw), 1);
        const COstrelBlock block(raw);
        return std::string(reinterpret_cast<const char*>(block.get()), block->GetLength());
    }

    std::string m_pipe;
    std::string m_peerLog;
    pid_t m_peer = -1;
    ref_ptr<CSPS_Client> m_client;
};

CSPSDest Dest(const wchar_t* uid, const wchar_t* name) {
    CSPSDest dest;
    dest.m_uid = uid;
    dest.m_text1 = name;
    dest.m_text3 = L"DRYVIEW";
    dest.m_number1 = -7;
    dest.m_list1.Add(L"14INX17IN");
    dest.m_list1.Add(L"8INX10IN");
    dest.m_list4.Add(L"BLUE FILM");
    dest.m_number3 = PS_DS_Ready;
    dest.m_flag1 = true;
    dest.m_flag3 = true;
    dest.m_number4 = 0x7FFFFFFF;
    return dest;
}

void ExpectSameDest(const CSPSDest& a, const CSPSDest& b) {
    EXPECT_EQ(a.m_uid, b.m_uid);
    EXPECT_EQ(a.m_text1, b.m_text1);
    EXPECT_EQ(a.m_text3, b.m_text3);
    EXPECT_EQ(a.m_number1, b.m_number1);
    EXPECT_EQ(a.m_list1, b.m_list1);
    EXPECT_EQ(a.m_list2, b.m_list2);
    EXPECT_EQ(a.m_list4, b.m_list4);
    EXPECT_EQ(a.m_number3, b.m_number3);
    EXPECT_EQ(a.m_flag1, b.m_flag1);
    EXPECT_EQ(a.m_flag2, b.m_flag2);
    EXPECT_EQ(a.m_flag3, b.m_flag3);
    EXPECT_EQ(a.m_number4, b.m_number4);
}

TEST_F(PrintSession, AllThirteenOperations) {
    // Destinations.
    RGQ<CSPSDest> dests;
    dests.Add(std::make_unique<CSPSDest>(Dest(L"1.2.1", L"Ward")));
    dests.Add(std::make_unique<CSPSDest>(Dest(L"1.2.2", L"Theatre")));
    ASSERT_TRUE(m_client->UpdateDest(dests));
    RGQ<CSPSDest> all;
    ASSERT_TRUE(m_client->GetDestS(&all));
    ASSERT_EQ(all.GetSize(), 2);
    ExpectSameDest(*all[0], *dests[0]);
    ExpectSameDest(*all[1], *dests[1]);
    RG<CString> asked;
    asked.Add(L"1.2.2");
    RGQ<CSPSDest> found;
    found.Add(std::make_unique<CSPSDest>());
    ASSERT_TRUE(m_client->GetDest(asked, &found));
    ASSERT_EQ(found.GetSize(), 1);
    EXPECT_EQ(found[0]->m_text1, CString(L"Theatre"));
    ASSERT_TRUE(m_client->DelDest(CGUID(L"1.2.1")));
    ASSERT_TRUE(m_client->GetDestS(&all));
    ASSERT_EQ(all.GetSize(), 1);
    // Deleting it again: the double's code.
    EXPECT_FALSE(m_client->DelDest(CGUID(L"1.2.1")));
    EXPECT_EQ(m_client->GetError(), 2u);

    // Jobs, with their bytes, error and time; and their state.
    RGQ<CSPSQueue> jobs;
    auto job = std::make_unique<CSPSQueue>();
    job->m_uid = L"1.3.1";
    job->m_uid2 = L"1.2.2";
    job->m_list1.Add(CString(L"page ") + CString(std::wstring(250, L'x')));
    job->m_longText = CString::FromUtf8("Befund \xC3\xBC" + std::string(9000, '.'));
    job->m_flag2 = true;
    job->m_time1 = COleDateTime(2024, 5, 17, 9, 30, 15);
    job->m_number2 = 70000;
    job->m_number5 = -3;
    static const char film[] = "film bytes";
    auto* buffer = new CSharedBufNew(true, nullptr, sizeof film);
    std::memcpy(buffer->GetWritableData(), film, sizeof film);
    job->m_data = buffer;
    RG<CString> texts;
    texts.Add(L"Printer jammed");
    job->m_error = CSError(1234, texts);
    jobs.Add(std::move(job));
    ASSERT_TRUE(m_client->AddQueue(jobs));
    RGQ<CSPSQueue> queued;
    ASSERT_TRUE(m_client->GetQueue(CGUID(L"1.2.2"), &queued));
    ASSERT_EQ(queued.GetSize(), 1);
    const CSPSQueue& back = *queued[0];
    EXPECT_EQ(back.m_uid, CString(L"1.3.1"));
    EXPECT_EQ(back.m_list1, jobs[0]->m_list1);
    EXPECT_EQ(back.m_longText, jobs[0]->m_longText);
    EXPECT_TRUE(back.m_flag2);
    EXPECT_FALSE(back.m_flag1);
    EXPECT_EQ(back.m_time1, jobs[0]->m_time1);
    EXPECT_EQ(back.m_number2, 4464);
    EXPECT_EQ(back.m_number5, -3);
    ASSERT_TRUE(back.m_data);
    EXPECT_EQ(std::string(static_cast<const char*>(back.m_data->GetData()), back.m_data->GetLength()),
              std::string(film, sizeof film));
    EXPECT_EQ(back.m_error.GetCode(), 1234u);
    EXPECT_EQ(back.m_error.GetTexts(), texts);
    RGQ<CSPSQueueChange> changes;
    auto change = std::make_unique<CSPSQueueChange>();
    change->m_uid = L"1.3.1";
    change->m_number1 = PS_JS_Suspended;
    change->m_number2 = PS_JP_Highest;
    changes.Add(std::move(change));
    ASSERT_TRUE(m_client->UpdateQueueState(changes));
    ASSERT_TRUE(m_client->GetQueue(CGUID(L"1.2.2"), &queued));
    ASSERT_EQ(queued.GetSize(), 1);
    EXPECT_EQ(queued[0]->m_number1, PS_JS_Suspended);
    EXPECT_EQ(queued[0]->m_number3, PS_JP_Highest);
    // Nothing for another UID: the list is emptied.
    ASSERT_TRUE(m_client->GetQueue(CGUID(L"7.7"), &queued));
    EXPECT_EQ(queued.GetSize(), 0);

    // The log entry the job left, and its deletion.
    RGQ<CSPSLog> log;
    ASSERT_TRUE(m_client->GetLog(&log));
    ASSERT_EQ(log.GetSize(), 1);
    EXPECT_EQ(log[0]->m_uid2, CString(L"1.3.1"));
    EXPECT_EQ(log[0]->m_number1, 4464);
    EXPECT_EQ(log[0]->m_time1, jobs[0]->m_time1);
    EXPECT_EQ(log[0]->m_longText, jobs[0]->m_longText);
    RG<CString> entries;
    entries.Add(L"1.3.1.log");
    ASSERT_TRUE(m_client->DelLog(entries));
    ASSERT_TRUE(m_client->GetLog(&log));
    EXPECT_EQ(log.GetSize(), 0);

    // The pool, an empty name among them, in order.
    RG<CString> pools{CString(L"Chest"), CString(), CString::FromUtf8("Sch\xC3\xA4" "del")};
    ASSERT_TRUE(m_client->UpdatePool(pools));
    RG<CString> poolsBack{CString(L"stale")};
    ASSERT_TRUE(m_client->GetPool(&poolsBack));
    EXPECT_EQ(poolsBack, pools);

    // The running jobs.
    RG<CGUID> running;
    ASSERT_TRUE(m_client->GetOngoingS(&running));
    ASSERT_EQ(running.GetSize(), 1);
    EXPECT_EQ(running[0].ToString(), CString(L"1.3.1"));
    CSPSOngoingJob progress;
    ASSERT_TRUE(m_client->GetOngoing(CGUID(L"1.3.1"), &progress));
    EXPECT_EQ(progress.m_number2, 1);
    EXPECT_EQ(progress.m_number3, 4464);
    EXPECT_EQ(progress.m_number4, -5);
}

TEST_F(PrintSession, FailingHandlersAnswerTheirCode) {
    const struct {
        const wchar_t* name;
        unsigned long code;
    } cases[] = {{L"FAIL7", 7}, {L"NOCODE", 1}, {L"FAIL0", 31}};
    for (const auto& c : cases) {
        RGQ<CSPSDest> dests;
        dests.Add(std::make_unique<CSPSDest>(Dest(L"1.5", c.name)));
        EXPECT_FALSE(m_client->UpdateDest(dests));
        EXPECT_EQ(m_client->GetError(), c.code) << CString(c.name).ToUtf8();
    }
    // A failed data request answers "Retu" and leaves the output as it was.
    CSPSOngoingJob job;
    job.m_number4 = 99;
    EXPECT_FALSE(m_client->GetOngoing(CGUID(L"4.4"), &job));
    EXPECT_EQ(m_client->GetError(), 1168u);
    EXPECT_EQ(job.m_number4, 99);
    EXPECT_EQ(Raw(Bytes(CDMOD_PSReqOngoing_01())), 1168);
}

// Unknown codes and versions are logged and answered 1; a request cut short
// (a block shorter than its class, or a list, text or record that reaches
// past the block) is answered 1 too. Neither reaches a handler.
TEST_F(PrintSession, UnknownAndTruncatedRequestsReachNoHandler) {
    auto versioned = [](std::string block, std::uint32_t version) {
        NFieldKit::PutU32(block.data() + 8, version);
        return block;
    };
    auto cut = [](std::string block, std::size_t length) {
        block.resize(length);
        NFieldKit::PutU32(block.data() + 4, static_cast<std::uint32_t>(length));
        return block;
    };
    auto patched = [](std::string block, std::size_t at, std::uint32_t value) {
        NFieldKit::PutU32(block.data() + at, value);
        return block;
    };
    CDMOD_PSUpdatePool_01 pool;
    RG<CString> names{CString(L"abc"), CString()};
    NSvcBridge::ToWire(names, &pool.m_pools);
    CDMOD_PSDelDest_01 remove;
    remove.m_uid = CString(L"1.2.1");
    CDMOD_PSReqDest_02 ask;
    ask.m_uids.Add(std::make_unique<CD_OSTREL_UI>(CString(L"1.2.1")));
    CDMOD_PSUpdateQueueState_02 state;
    state.m_changes.Add(std::make_unique<CDSEQ_PSQueueChange_01>());

    const int before = Calls();
    const struct {
        const char* name;
        std::string block;
    } unknown[] = {
        {"PSPJ 0x20003", versioned(Bytes(CDMOD_PSAddQueue_04()), 0x20003)},
        {"PQDL 0x20000", versioned(Bytes(CDMOD_PSReqDestS_02()), 0x20000)},
        {"Clos 0x20001", versioned(Bytes(CDMOD_PSReqDestS_02()), 0x20001).replace(0, 4, "Clos")},
        {"XXXX", versioned(Bytes(CDMOD_PSReqDestS_02()), 0x20001).replace(0, 4, "XXXX")},
    };
    for (const auto& c : unknown) EXPECT_EQ(Raw(c.block), 1) << c.name;
    EXPECT_TRUE(WaitUntil([&] { return NTest::LoggedIn(m_peerLog, 11322).size() == 4; }));
    const auto lines = NTest::LoggedIn(m_peerLog, 11322);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].rfind("Unknown message: PSPJ", 0), 0u) << lines[0];

    const struct {
        const char* name;
        std::string block;
    } truncated[] = {
        {"PDPD of 75 bytes", cut(Bytes(remove), 75)},
        {"PQOP of 20 bytes", cut(Bytes(CDMOD_PSReqOngoing_01()), 20)},
        {"PQJL of 12 bytes", cut(Bytes(CDMOD_PSReqQueue_03()), 12)},
        {"PULP of 16 bytes", cut(Bytes(pool), 16)},
        {"PULP whose second text lies past the block", patched(Bytes(pool), 32, 64)},
        {"PULP with a thousand records", patched(Bytes(pool), 16, 1000)},
        {"PQPD whose UIDs lie past the block", patched(Bytes(ask), 12, 4096)},
        {"PDLE of 18 bytes", cut(Bytes(CDMOD_PSDelLog_01()), 18)},
        {"PCJS with its record cut off", cut(Bytes(state), 40)},
    };
    for (const auto& c : truncated) EXPECT_EQ(Raw(c.block), 1) << c.name;
    EXPECT_EQ(Calls(), before + 1);
    // The session goes on, and the pool was never emptied by a short request.
    RG<CString> pools;
    EXPECT_TRUE(m_client->GetPool(&pools));
    EXPECT_TRUE(m_client->UpdatePool(names));
    EXPECT_EQ(Raw(cut(Bytes(pool), 16)), 1);
    EXPECT_TRUE(m_client->GetPool(&pools));
    EXPECT_EQ(pools, names);
}

} // namespace
