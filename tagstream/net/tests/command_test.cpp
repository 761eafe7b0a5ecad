// DIMSE command sets: what requests and responses hold when built, their
// texts, the checks of a received command and of a response against its
// request, and responses and cancels sent for a request.
#include "tagstream/net/command.h"

#include "tagstream/tags.h"

#include "tagstream/net/tests/netpeer.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <sstream>

// Named: the unity build joins the tests' anonymous namespaces.
namespace command_test {

using namespace NDcm;
using namespace NNetTest;

const char kCT[] = "1.2.840.10008.5.1.4.1.1.2";
const char kPrinter[] = "1.2.840.10008.5.1.1.16";

std::vector<unsigned> Elements(const CCommand& command) {
    std::vector<unsigned> elements;
    for (const CElement& e : command.GetSet()) elements.push_back(e.GetTag().GetElem());
    return elements;
}

template <class T>
std::wstring Str(const T& value) {
    std::wostringstream os;
    os << value;
    return os.str();
}

using CNumbers = std::vector<std::pair<unsigned, unsigned>>;

// A command as a peer sends it: the command set read back.
void Fill(CCommand* command, const CNumbers& numbers, const wchar_t* sopClass = nullptr) {
    command->GetSet().InsertValue(tagCommandGroupLength, 0u);
    if (sopClass) command->GetSet().InsertValue(tagAffectedSOPClassUID, CGUID(sopClass));
    for (const auto& [element, value] : numbers) command->GetSet().InsertValue(CTag(0x0000, WORD(element)), value);
    command->TakeCommandField();
}

// A UI value as it stands in a command set: padded to an even length.
Bytes Uid(const std::string& uid) {
    Bytes bytes = Text(uid);
    if (bytes.size() % 2) bytes.push_back(0);
    return bytes;
}

TEST(Command, BuiltRequestsAndResponses) {
    const struct {
        const char* name;
        CCommand* command;
        std::vector<unsigned> elements;
        bool request;
    } cases[] = {
        {"N-SET", new CCommandRQ(msgNSet, CGUID(kPrinter), CGUID(L"1.2.3")), {0x0000, 0x0003, 0x0100, 0x1001}, true},
        {"C-FIND",
         new CCommandRQ(msgCFind, CGUID(kCT), CGUID(), CCommandRQ::priorityHigh),
         {0x0000, 0x0002, 0x0100, 0x0700},
         true},
        {"C-STORE",
         new CCommandRQ(msgCStore, CGUID(kCT), CGUID(L"1.2.3")),
         {0x0000, 0x0002, 0x0100, 0x0700, 0x1000},
         true},
        {"N-CREATE",
         new CCommandRQ(msgNCreate, CGUID(kPrinter), CGUID(L"1.2.3")),
         {0x0000, 0x0002, 0x0100, 0x1000},
         true},
        {"N-EVENT-REPORT",
         new CCommandRQ(msgNEventReport, CGUID(kPrinter), CGUID(L"1.2.3")),
         {0x0000, 0x0002, 0x0100, 0x1000},
         true},
        {"C-CANCEL", new CCommandRQ(msgCCancel, CGUID(kCT), CGUID(L"1.2.3")), {0x0000, 0x0100}, true},
        {"C-ECHO-RSP", new CCommandRSP(msgCEcho), {0x0000, 0x0100}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CCommand> command(c.command);
        EXPECT_EQ(Elements(*command), c.elements);
        EXPECT_EQ(command->IsRequest(), c.request);
        EXPECT_FALSE(command->HasData());
        EXPECT_EQ(command->GetMessageIndex(), 0);
    }
    CCommandRQ find(msgCFind, CGUID(kCT), CGUID(), CCommandRQ::priorityLow);
    unsigned priority = 0;
    EXPECT_TRUE(find.GetSet().GetValue(tagPriority, &priority));
    EXPECT_EQ(priority, 2u);
    EXPECT_EQ(find.GetUIDSopClass(), CGUID(kCT));
    CCommandRQ set(msgNSet, CGUID(kPrinter), CGUID(L"1.2.3"));
    EXPECT_EQ(set.GetUIDSopInstance(), CGUID(L"1.2.3"));
    set.SetUIDSopInstance(CGUID(L"1.2.4"));
    EXPECT_EQ(set.GetSet().GetUID(tagRequestedSOPInstanceUID), CGUID(L"1.2.4"));
    CCommandRSP echo(msgCEcho);
    unsigned field = 0;
    EXPECT_TRUE(echo.GetSet().GetValue(tagCommandField, &field));
    EXPECT_EQ(field, 0x8030u);
    for (const CString& text : {STR_AVAILABLE_ONLINE, STR_AVAILABLE_NEARLINE, STR_AVAILABLE_OFFLINE})
        EXPECT_FALSE(text.IsEmpty());
}

TEST(Command, Texts) {
    const std::pair<int, const wchar_t*> names[] = {
        {0x0001, L"C_STORE"},
        {0x0010, L"C_GET"},
        {0x0020, L"C_FIND"},
        {0x0021, L"C_MOVE"},
        {0x0030, L"C_ECHO"},
        {0x0100, L"N_EVENT_REPORT"},
        {0x0110, L"N_GET"},
        {0x0120, L"N_SET"},
        {0x0130, L"N_ACTION"},
        {0x0140, L"N_CREATE"},
        {0x0150, L"N_DELETE"},
        {0x0FFF, L"unknown command field: 0FFFH"},
        {0x0000, L"unknown command field: 0000H"},
    };
    for (const auto& [value, name] : names) EXPECT_EQ(Str(EMsg(value)), name);
    CCommandRQ cancel(msgCCancel, CGUID(), CGUID());
    cancel.GetSet().InsertValue(tagMessageIDBeingRespondedTo, 5u);
    EXPECT_EQ(Str(cancel), L"unknown command field: 0FFFH request, index: 5, status: 0x0000: success");
    CCommandRSP store(msgCStore);
    CStatus status;
    status.SetValue(0xA700, L"disk full");
    store.SetStatus(status);
    EXPECT_EQ(Str(store), L"C_STORE response, index: 0, status: 0xA700: out of resources: disk full");
}

// A received request is checked against the elements of its message; an
// unknown Command Field is an unrecognised operation, a missing one a
// missing attribute; responses pass here.
TEST(Command, ReceivedCommandChecks) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    const struct {
        const char* name;
        CNumbers numbers;
        const wchar_t* sopClass;
        int status;
        unsigned attribute;
        int logId;
    } cases[] = {
        {"complete C-ECHO",
         {{0x0100, 0x0030}, {0x0110, 1}, {0x0800, 0x0101}},
         L"1.2.840.10008.1.1",
         0,
         CTag::kUndefined,
         0},
        {"no Message ID", {{0x0100, 0x0030}, {0x0800, 0x0101}}, L"1.2.840.10008.1.1", 0x0120, 0x00000110, 10398},
        {"unknown 0x0FFE", {{0x0100, 0x0FFE}, {0x0110, 1}}, nullptr, 0x0211, CTag::kUndefined, 10449},
        {"no Command Field", {{0x0110, 1}}, nullptr, 0x0120, CTag::kUndefined, 10447},
        {"a response", {{0x0100, 0x8030}}, nullptr, 0, CTag::kUndefined, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCommandRQ command;
        Fill(&command, c.numbers, c.sopClass);
        const std::size_t logged = c.logId ? log.Logged(c.logId).size() : 0;
        CStatus status;
        status.SetValue(0x0110, L"stale");
        EXPECT_EQ(command.IsValid(&status, nullptr), c.status == 0);
        EXPECT_EQ(status.GetValue(), c.status);
        EXPECT_EQ(status.GetAttribute().GetValue(), c.attribute);
        EXPECT_TRUE(status.GetComment().IsEmpty());
        if (c.logId) {
            EXPECT_EQ(log.Logged(c.logId).size(), logged + 1);
        }
        if (c.status == 0x0211) {
            EXPECT_EQ(command.GetMsg(), EMsg(0x0FFE));
            EXPECT_TRUE(command.IsRequest());
        }
    }
    EXPECT_EQ(log.Logged(10449).back(), "(0000, 0100): value: 0FFE: unrecognized operation");
}

// A response must repeat what the table asks of its request, carry the
// same message type and answer the same message.
TEST(Command, ResponseAgainstItsRequest) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    CCommandRQ rq;
    Fill(&rq, {{0x0100, 0x0001}, {0x0110, 7}, {0x0700, 0}, {0x0800, 0x0102}}, L"1.2.840.10008.5.1.4.1.1.2");
    rq.GetSet().InsertValue(tagAffectedSOPInstanceUID, CGUID(L"1.2.3"));
    const struct {
        const char* name;
        unsigned field, answered;
        const wchar_t* sopClass;
        bool valid;
        int logId;
    } cases[] = {
        {"right", 0x8001, 7, L"1.2.840.10008.5.1.4.1.1.2", true, 0},
        {"other message", 0x8001, 8, L"1.2.840.10008.5.1.4.1.1.2", false, 10452},
        {"other type", 0x8030, 7, L"1.2.840.10008.5.1.4.1.1.2", false, 10451},
        {"other SOP class", 0x8001, 7, L"1.2.840.10008.5.1.4.1.1.4", false, 10400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t logged = c.logId ? log.Logged(c.logId).size() : 0;
        CCommandRSP rsp;
        Fill(&rsp, {{0x0100, c.field}, {0x0120, c.answered}, {0x0800, 0x0101}, {0x0900, 0}}, c.sopClass);
        EXPECT_EQ(rsp.IsValid(rq, nullptr), c.valid);
        if (c.logId) {
            EXPECT_EQ(log.Logged(c.logId).size(), logged + 1);
        }
    }
}

// A response reads its status once from its set; SetStatus writes it there.
TEST(Command, StatusOfAResponse) {
    CCommandRSP rsp(msgCFind);
    rsp.GetSet().InsertValue(tagStatus, 0xFF00u);
    EXPECT_EQ(rsp.GetStatus().GetValue(), 0xFF00);
    rsp.GetSet().InsertValue(tagStatus, 0u);
    EXPECT_EQ(rsp.GetStatus().GetValue(), 0xFF00);
    CStatus failure;
    failure.SetValue(0xC001, L"no");
    rsp.SetStatus(failure);
    unsigned code = 0;
    EXPECT_TRUE(rsp.GetSet().GetValue(tagStatus, &code));
    EXPECT_EQ(code, 0xC001u);
    EXPECT_EQ(rsp.GetSet().GetString(tagErrorComment), CString(L"no"));
    CCommandRQ rq(msgCFind, CGUID(kCT), CGUID());
    rq.SetProcessingFailure(L"kept here");
    EXPECT_EQ(rq.GetStatus().GetValue(), 0x0110);
    EXPECT_FALSE(rq.GetSet().FindValue(tagStatus));
}

// The response of a request takes what its table names from the request
// (the Requested SOP class of an N-GET as Affected), and a command this side
// does not know is answered too; a cancel names the request it cancels.
TEST(Command, ResponsesAndCancelsOnTheWire) {
    CPair pair = Established({{1, kPrinter, {kImplicitLE}}, {3, kCT, {kImplicitLE}}});
    ASSERT_TRUE(pair.m_assoc);
    CRawMessages messages(pair.m_peer);
    Bytes message;
    int contextId = 0;

    CCommandRQ get;
    Fill(&get, {{0x0100, 0x0110}, {0x0110, 9}, {0x0800, 0x0101}});
    get.GetSet().InsertValue(tagRequestedSOPClassUID, CGUID(kPrinter));
    get.GetSet().InsertValue(tagRequestedSOPInstanceUID, CGUID(L"1.2.3"));
    CStatus status;
    status.SetValue(0x0211, L"not sent");
    get.SetStatus(status);
    ASSERT_TRUE(pair.m_assoc->SelectPresCtxt(1));
    ASSERT_TRUE(get.SendResponse(pair.m_assoc.get(), nullptr));
    ASSERT_TRUE(messages.Read(true, &message, &contextId));
    EXPECT_EQ(contextId, 1);
    EXPECT_EQ(CommandValue(message, 0x0002), Uid(kPrinter));
    EXPECT_EQ(CommandValue(message, 0x1000), Uid("1.2.3"));
    EXPECT_EQ(CommandValue(message, 0x0100), US(0x8110));
    EXPECT_EQ(CommandValue(message, 0x0120), US(9));
    EXPECT_EQ(CommandValue(message, 0x0900), US(0x0211));
    EXPECT_TRUE(CommandValue(message, 0x0902).empty());

    // An unknown operation on the CT context is answered there.
    CCommandRQ unknown;
    Fill(&unknown, {{0x0100, 0x0FFE}, {0x0110, 4}});
    status.SetValue(0x0211, CString());
    unknown.SetStatus(status);
    ASSERT_TRUE(pair.m_assoc->SelectPresCtxt(3));
    ASSERT_TRUE(unknown.SendResponse(pair.m_assoc.get(), nullptr));
    ASSERT_TRUE(messages.Read(true, &message, &contextId));
    EXPECT_EQ(contextId, 3);
    EXPECT_EQ(CommandValue(message, 0x0100), US(0x8FFE));
    EXPECT_EQ(CommandValue(message, 0x0120), US(4));
    EXPECT_EQ(CommandValue(message, 0x0900), US(0x0211));

    CCommandRQ find;
    Fill(&find, {{0x0100, 0x0020}, {0x0110, 12}, {0x0700, 0}, {0x0800, 0x0102}}, L"1.2.840.10008.5.1.4.1.1.2");
    ASSERT_TRUE(pair.m_assoc->SelectPresCtxt(1));
    ASSERT_TRUE(find.SendCancel(pair.m_assoc.get()));
    ASSERT_TRUE(messages.Read(true, &message, &contextId));
    EXPECT_EQ(contextId, 3);
    EXPECT_EQ(CommandValue(message, 0x0100), US(0x0FFF));
    EXPECT_EQ(CommandValue(message, 0x0120), US(12));
    EXPECT_TRUE(CommandValue(message, 0x0110).empty());
    EXPECT_TRUE(CommandValue(message, 0x0700).empty());
}

} // namespace command_test
