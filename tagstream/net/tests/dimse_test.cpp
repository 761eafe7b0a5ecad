// DIMSE messages over an association, with a raw peer at the other end of
// a socket pair: the packing of written bytes into PDVs and PDUs, the
// reading of a message across PDVs with its spool file, the choice of the
// presentation context, Message IDs and data set types, the peer's maximum
// PDU length, one request with its response, and the messages that cannot
// be sent or received whole.
#include "basecraft/guidts.h"
#include "basecraft/memfile.h"
#include "platform/exception.h"
#include "tagstream/net/assocfile.h"
#include "tagstream/net/command.h"
#include "tagstream/other.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"
#include "tagstream/tags.h"

#include "tagstream/net/tests/netpeer.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>

// Named: the unity build joins the tests' anonymous namespaces.
namespace dimse_test {

using namespace NNetTest;
using namespace NDcm;
using namespace std::chrono_literals;

const char kCT[] = "1.2.840.10008.5.1.4.1.1.2";
const char kMR[] = "1.2.840.10008.5.1.4.1.1.4";
const char kJpeg[] = "1.2.840.10008.1.2.4.50";
constexpr CTag kEncapsulatedDocument{0x0042, 0x0011}; // OB
constexpr CTag kRedPaletteData{0x0028, 0x1201}; // OW

Bytes Pattern(std::size_t n) {
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = BYTE(i * 7 + i / 251);
    return bytes;
}

// The set encoded as a data set (no meta information) in the syntax.
Bytes Encode(const CSet& set, const CGUID& syntax) {
    auto file = std::make_shared<CMemFile2>();
    CStrm strm(CStrm::modeWrite, file);
    strm.SetTransferSyntax(syntax);
    EXPECT_TRUE(strm.WriteSet(set));
    return Bytes(file->GetData(), file->GetData() + file->GetLength());
}

// A message sent by the peer, cut into PDVs of at most pdvLength bytes,
// one PDV a PDU; without last the last PDV lacks its last-fragment bit.
bool SendMessage(CRawPeer& peer, int contextId, bool command, const Bytes& bytes, std::size_t pdvLength = 16000,
                 bool last = true) {
    std::size_t at = 0;
    do {
        const std::size_t n = std::min(pdvLength, bytes.size() - at);
        const bool end = at + n == bytes.size();
        const BYTE control = BYTE((command ? 1 : 0) | (end && last ? 2 : 0));
        if (!peer.Send(PData(contextId, control, Bytes(bytes.begin() + long(at), bytes.begin() + long(at + n)))))
            return false;
        at += n;
    } while (at < bytes.size());
    return true;
}

// A command set of our own making, encoded.
Bytes Command(CCommand& command) { return Encode(command.GetSet(), uidTSImplicitLittleEndian); }

unsigned Value(const Bytes& set, WORD element) {
    const Bytes v = CommandValue(set, element);
    return v.size() >= 2 ? unsigned(v[0] | v[1] << 8) : 0xFFFFFFFFu;
}

CCommandRQ Echo() { return CCommandRQ(msgCEcho, CGUID(kVerification), CGUID()); }

// A file whose reads fail after the first bytes, as a disk can.
class CFailingFile : public CMemFile2 {
public:
    CFailingFile(const Bytes& bytes, ULONGLONG failAt) : m_failAt(failAt) {
        Write(bytes.data(), UINT(bytes.size()));
        SeekToBegin();
    }
    UINT Read(void* data, UINT count) override {
        if (GetPosition() >= m_failAt) throw new CFileException(CFileException::hardIO, EIO, L"failing.dcm");
        return CMemFile2::Read(data, UINT(std::min<ULONGLONG>(count, m_failAt - GetPosition())));
    }

private:
    ULONGLONG m_failAt;
};

// The writer fills each PDU to the peer's maximum and marks the last PDV
// of a message part; an empty part still goes out as one empty PDV.
TEST(AssocStreams, WriterCutsMessagesIntoPdusOfThePeersMaximum) {
    CPair pair = Established({{1, kCT, {kExplicitLE}}});
    ASSERT_TRUE(pair.m_assoc);
    CAssocFileWrite writer(pair.m_assoc.get(), 16384);
    const Bytes data = Pattern(40000);
    writer.BeginMessage(1, false);
    writer.Write(data.data(), UINT(data.size()));
    writer.Close();
    Bytes received;
    const std::pair<std::size_t, BYTE> expected[] = {{16378, 0}, {16378, 0}, {7244, 2}};
    for (const auto& [length, control] : expected) {
        Bytes pdu;
        const std::vector<CRawPdv> pdvs = ReadPdvs(pair.m_peer, &pdu);
        ASSERT_EQ(pdvs.size(), 1u);
        EXPECT_EQ(pdu.size(), 6 + 6 + length);
        EXPECT_EQ(pdvs[0].m_data.size(), length);
        EXPECT_EQ(pdvs[0].m_control, control);
        EXPECT_EQ(pdvs[0].m_contextId, 1);
        received.insert(received.end(), pdvs[0].m_data.begin(), pdvs[0].m_data.end());
    }
    EXPECT_EQ(received, data);

    writer.BeginMessage(1, true);
    writer.Close();
    Bytes pdu;
    const std::vector<CRawPdv> pdvs = ReadPdvs(pair.m_peer, &pdu);
    ASSERT_EQ(pdvs.size(), 1u);
    EXPECT_EQ(GetU32(pdu.data() + 6), 2u);
    EXPECT_EQ(pdvs[0].m_control, 3);

    // Once this side aborted, the writer stops quietly when asked to, and
    // throws otherwise.
    pair.m_assoc->Abort();
    writer.BeginMessage(1, false);
    EXPECT_FALSE(writer.SendBuffer(true));
    bool threw = false;
    try {
        writer.SendBuffer(false);
    } catch (CFileException* e) {
        e->Delete();
        threw = true;
    }
    EXPECT_TRUE(threw);
}

// The reader sees the PDVs of a message as one byte sequence, skips to the
// kind it is asked for, and spools at the position of its file.
TEST(AssocStreams, ReaderJoinsThePdvsOfAMessage) {
    CPair pair = Established({{1, kCT, {kExplicitLE}}});
    ASSERT_TRUE(pair.m_assoc);
    const Bytes data = Pattern(250);
    Bytes first = PData(1, 0, Bytes(data.begin(), data.begin() + 100));
    // Two PDVs in one PDU, the third in another.
    const Bytes second = PData(1, 0, Bytes(data.begin() + 100, data.begin() + 200));
    first.insert(first.end(), second.begin() + 6, second.end());
    PutU32Into(&first, 2, DWORD(first.size() - 6));
    ASSERT_TRUE(pair.m_peer.Send(first));
    ASSERT_TRUE(pair.m_peer.Send(PData(1, 2, Bytes(data.begin() + 200, data.end()))));

    CAssocFileRead reader(pair.m_assoc.get());
    EXPECT_TRUE(reader.IsMessageEnd());
    ASSERT_TRUE(reader.SkipToPdv(false));
    Bytes read(300);
    EXPECT_EQ(reader.Read(read.data(), 300), 250u);
    read.resize(250);
    EXPECT_EQ(read, data);
    EXPECT_TRUE(reader.IsMessageEnd());
    EXPECT_EQ(reader.Read(read.data(), 10), 0u);

    // Data PDVs before a command are skipped when a command is wanted.
    ASSERT_TRUE(pair.m_peer.Send(PData(1, 0, Pattern(30))));
    ASSERT_TRUE(pair.m_peer.Send(PData(1, 2, Pattern(20))));
    ASSERT_TRUE(pair.m_peer.Send(PData(1, 3, Bytes{1, 2, 3})));
    ASSERT_TRUE(reader.SkipToPdv(true));
    EXPECT_TRUE(reader.IsCommand());
    BYTE three[3];
    EXPECT_EQ(reader.Read(three, 3), 3u);
    EXPECT_EQ(Bytes(three, three + 3), (Bytes{1, 2, 3}));

    // With a spool file, every byte read lands at the file's position, and
    // the reader's position is the file's.
    NTest::CTempDir dir;
    auto spool = std::make_shared<CFile>();
    ASSERT_TRUE(spool->Open(CString::FromUtf8(dir / "spool"), CFile::modeCreate | CFile::modeReadWrite));
    spool->Write("head", 4);
    ASSERT_TRUE(pair.m_peer.Send(PData(1, 2, data)));
    ASSERT_TRUE(reader.SkipToPdv(false));
    reader.SetFileStore(spool);
    EXPECT_EQ(reader.GetPosition(), 4u);
    EXPECT_EQ(reader.Seek(10, CFile::current), 14u);
    EXPECT_EQ(reader.Read(read.data(), 5), 5u);
    EXPECT_EQ(reader.Seek(0, CFile::end), 254u);
    reader.SetFileStore(nullptr);
    spool->Flush();
    EXPECT_EQ(NTest::ReadFile(dir / "spool"), "head" + std::string(data.begin(), data.end()));
}

// A PDV longer than its PDU ends the association: what follows it cannot be
// told from data.
TEST(AssocStreams, PdvLongerThanItsPduAborts) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    CPair pair = Established({{1, kCT, {kExplicitLE}}});
    ASSERT_TRUE(pair.m_assoc);
    Bytes pdu = PData(1, 2, Pattern(20));
    PutU32Into(&pdu, 6, 1000);
    ASSERT_TRUE(pair.m_peer.Send(pdu));
    CSet set;
    EXPECT_FALSE(pair.m_assoc->ReceiveDataSet(&set, nullptr));
    EXPECT_EQ(log.Logged(10284).size(), 1u);
    EXPECT_EQ(pair.m_peer.ReadPdu(), (Bytes{7, 0, 0, 0, 0, 4, 0, 0, 2, 0}));
    EXPECT_FALSE(pair.m_assoc->IsEstablished());
}

// Requests get the next Message ID unless they have one; C-CANCEL and
// responses get none. Command Data Set Type tells whether a data set follows.
TEST(Dimse, MessageIdsAndDataSetTypes) {
    CPair pair = Established({{1, kVerification, {kImplicitLE}}, {3, kCT, {kExplicitLE}}});
    ASSERT_TRUE(pair.m_assoc);
    IDcmAssoc& assoc = *pair.m_assoc;
    CSet empty;
    CSet data;
    data.InsertValue(tagPatientID, L"ID-1");
    CCommandRQ store(msgCStore, CGUID(kCT), CGUID(L"1.2.3.4"));
    CCommandRQ keeps = Echo();
    keeps.GetSet().InsertValue(tagMessageID, 77u);
    CCommandRQ cancel(msgCCancel, CGUID(), CGUID());
    cancel.GetSet().InsertValue(tagMessageIDBeingRespondedTo, 5u);
    CCommandRSP response(msgCEcho);
    response.GetSet().InsertValue(tagAffectedSOPClassUID, CGUID(kVerification));
    CCommandRQ first = Echo(), second = Echo();
    struct Case {
        const char* name;
        CCommand* command;
        const CSet* data;
        CGUID sopClass;
        unsigned id; // 0xFFFFFFFF: none
        unsigned dataType;
        int contextId;
    } cases[] = {
        {"first request", &first, nullptr, CGUID(), 1, 0x0101, 1},
        {"next request, empty set", &second, &empty, CGUID(), 2, 0x0101, 1},
        {"request with data", &store, &data, CGUID(), 3, 0x0102, 3},
        {"own Message ID", &keeps, nullptr, CGUID(), 77, 0x0101, 1},
        {"C-CANCEL", &cancel, nullptr, CGUID(kCT), 0xFFFFFFFFu, 0x0101, 3},
        {"response", &response, nullptr, CGUID(), 0xFFFFFFFFu, 0x0101, 1},
    };
    CRawMessages messages(pair.m_peer);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(assoc.SendCommand(c.command, c.data, true, c.sopClass));
        Bytes message;
        int contextId = 0;
        ASSERT_TRUE(messages.Read(true, &message, &contextId));
        EXPECT_EQ(Value(message, 0x0110), c.id);
        EXPECT_EQ(Value(message, 0x0800), c.dataType);
        EXPECT_EQ(contextId, c.contextId);
        if (c.dataType == 0x0102) {
            ASSERT_TRUE(messages.Read(false, &message));
            EXPECT_EQ(message, Encode(data, uidTSExplicitLittleEndian));
        }
    }
}

// The writer takes the peer's maximum PDU length: 0 (no limit) as 16378,
// below 512 it refuses to send.
TEST(Dimse, PeersMaximumPduLength) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    CSet data;
    data.InsertValue(tagPatientID, L"ID-1");
    data.InsertValue(kEncapsulatedDocument, std::make_unique<COther>(40000, Pattern(40000).data()));
    const struct {
        DWORD peerMax;
        bool sent;
        std::size_t largestPdu;
    } cases[] = {{0, true, 16384}, {511, false, 0}, {512, true, 512}, {65536, true, 65536}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.peerMax);
        CPair pair = Established({{1, kCT, {kExplicitLE}}}, c.peerMax);
        if (!c.sent) {
            // Such a peer could not be answered: it is refused at once.
            EXPECT_FALSE(pair.m_assoc);
            EXPECT_EQ(log.Logged(10297).back(),
                      "maximum PDU length is too small, received: 511 should be at least: 512");
            continue;
        }
        ASSERT_TRUE(pair.m_assoc);
        CCommandRQ store(msgCStore, CGUID(kCT), CGUID(L"1.2.3.4"));
        auto sent = std::async(std::launch::async, [&] { return pair.m_assoc->SendCommand(&store, &data); });
        std::size_t largest = 0;
        Bytes received;
        for (bool last = false; c.sent && !last;) {
            Bytes pdu;
            for (const CRawPdv& pdv : ReadPdvs(pair.m_peer, &pdu)) {
                if (pdv.m_control & 1) continue;
                received.insert(received.end(), pdv.m_data.begin(), pdv.m_data.end());
                last = (pdv.m_control & 2) != 0;
            }
            ASSERT_FALSE(pdu.empty());
            largest = std::max(largest, pdu.size() - 6);
        }
        EXPECT_EQ(sent.get(), c.sent);
        if (!c.sent) {
            EXPECT_EQ(log.Logged(10297).back(),
                      "maximum PDU length is too small, received: 511 should be at least: 512");
            continue;
        }
        EXPECT_LE(largest, c.largestPdu);
        EXPECT_GE(largest, std::min<std::size_t>(c.largestPdu, 40000) - 100);
        EXPECT_EQ(received, Encode(data, uidTSExplicitLittleEndian));
    }
}

// A context is chosen by id, by abstract syntax (the first accepted one of
// that syntax) or by abstract and transfer syntax; misses are logged except
// for the last form.
TEST(Dimse, ContextSelection) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    CPair pair = Established({{1, kCT, {kJpeg}}, {3, kCT, {kImplicitLE}}, {5, kCT, {kExplicitLE}}, {7, kMR, {kJpeg}}});
    ASSERT_TRUE(pair.m_assoc);
    IDcmAssoc& assoc = *pair.m_assoc;
    EXPECT_EQ(assoc.GetSelectedPresCtxt(), nullptr);
    EXPECT_TRUE(assoc.SelectPresCtxt(CGUID(kCT)));
    EXPECT_EQ(assoc.GetSelectedPresCtxt(), assoc.GetPresCtxt(1));
    EXPECT_TRUE(assoc.SelectPresCtxt(CGUID(kCT), {CGUID(kJpeg), CGUID(kExplicitLE)}));
    EXPECT_EQ(assoc.GetSelectedPresCtxt(), assoc.GetPresCtxt(2));
    EXPECT_TRUE(assoc.SelectPresCtxt(3));
    EXPECT_EQ(assoc.GetSelectedPresCtxt(), assoc.GetPresCtxt(1));
    const std::string before = log.Text();
    EXPECT_FALSE(assoc.SelectPresCtxt(CGUID(kCT), RG<CGUID>()));
    EXPECT_FALSE(assoc.SelectPresCtxt(CGUID(kMR), {CGUID(kExplicitLE)}));
    EXPECT_EQ(log.Text(), before);
    EXPECT_FALSE(assoc.SelectPresCtxt(1));
    EXPECT_EQ(log.Logged(10281).size(), 1u);
    EXPECT_FALSE(assoc.SelectPresCtxt(9));
    EXPECT_EQ(log.Logged(10280), std::vector<std::string>{"9: presentation context was not found"});
    EXPECT_FALSE(assoc.SelectPresCtxt(CGUID(kMR)));
    EXPECT_EQ(log.Logged(10283).size(), 1u);
    EXPECT_FALSE(assoc.SelectPresCtxt(CGUID(L"1.2.3")));
    EXPECT_EQ(log.Logged(10282), std::vector<std::string>{"1.2.3: presentation context for SOP class not found"});
    EXPECT_EQ(assoc.GetSelectedPresCtxt(), assoc.GetPresCtxt(1));

    // A command whose SOP class has no accepted context goes nowhere.
    CCommandRQ store(msgCStore, CGUID(kMR), CGUID(L"1.2.3.4"));
    EXPECT_FALSE(assoc.SendCommand(&store, nullptr));
    EXPECT_EQ(store.GetStatus().GetValue(), 0x0110);
    EXPECT_EQ(store.GetStatus().GetComment(), CString(L"could not select abstract syntax"));
}

// One request and its single response: anything but success fails, a data
// set where none was wanted is logged, a missing one empties the caller's.
TEST(Dimse, PerformRequest) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    CPair pair = Established({{1, kVerification, {kImplicitLE}}});
    ASSERT_TRUE(pair.m_assoc);
    IDcmAssocRQ& assoc = *pair.m_assoc;
    CSet answer;
    answer.InsertValue(tagPatientID, L"ANSWER");
    const struct {
        unsigned status;
        bool withData;
        bool wantData;
        bool result;
        int logId;
    } cases[] = {
        {0x0000, false, false, true, 0},    {0xFF00, false, false, false, 10294}, {0xB000, false, false, false, 10294},
        {0x0000, true, false, true, 10296}, {0x0000, false, true, true, 10295},   {0x0000, true, true, true, 0},
    };
    CRawMessages messages(pair.m_peer);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        auto peer = std::async(std::launch::async, [&] {
            Bytes request;
            int contextId = 0;
            if (!messages.Read(true, &request, &contextId)) return false;
            const Bytes response = CommandSet({{0x0002, Text(kVerification)},
                                               {0x0100, US(0x8030)},
                                               {0x0120, CommandValue(request, 0x0110)},
                                               {0x0800, US(c.withData ? 0x0102 : 0x0101)},
                                               {0x0900, US(WORD(c.status))}});
            return SendMessage(pair.m_peer, contextId, true, response) &&
                   (!c.withData ||
                    SendMessage(pair.m_peer, contextId, false, Encode(answer, uidTSImplicitLittleEndian)));
        });
        CCommandRQ rq = Echo();
        CCommandRSP rsp;
        CSet data;
        data.InsertValue(tagPatientID, L"STALE");
        const std::size_t logged = c.logId ? log.Logged(c.logId).size() : 0;
        EXPECT_EQ(assoc.PerformRequest(&rsp, c.wantData ? &data : nullptr, &rq, nullptr), c.result);
        EXPECT_TRUE(peer.get());
        EXPECT_EQ(rsp.GetStatus().GetValue(), int(c.status));
        if (c.logId) {
            EXPECT_EQ(log.Logged(c.logId).size(), logged + 1);
        }
        if (c.wantData) {
            EXPECT_EQ(data.GetString(tagPatientID), CString(c.withData ? L"ANSWER" : L""));
        }
    }
    EXPECT_EQ(log.Logged(10294).front(),
              "1.2.840.10008.1.1: C_ECHO-RSP: status: 0xFF00: pending - sub-operations are continuing");
}

// A received data set keeps the caller's Specific Character Set when it
// has none; an empty command set is no command; a message that stops
// between two elements, without its last PDV, is no data set.
TEST(Dimse, ReceivingCommandsAndDataSets) {
    CPair pair = Established({{1, kCT, {kExplicitLE}}});
    ASSERT_TRUE(pair.m_assoc);
    IDcmAssoc& assoc = *pair.m_assoc;
    CCommandRQ store(msgCStore, CGUID(kCT), CGUID(L"1.2.3.4"));
    store.GetSet().InsertValue(tagMessageID, 3u);
    store.GetSet().InsertValue(tagCommandDataSetType, 0x0102u);
    CSet sent;
    sent.InsertValue(tagPatientID, L"ID-1");
    sent.InsertValue(tagPatientName, L"Doe^John");
    ASSERT_TRUE(SendMessage(pair.m_peer, 1, true, Command(store), 20));
    ASSERT_TRUE(SendMessage(pair.m_peer, 1, false, Encode(sent, uidTSExplicitLittleEndian), 7));
    CCommandRQ received;
    ASSERT_TRUE(assoc.ReceiveCommand(&received));
    EXPECT_EQ(received.GetMsg(), msgCStore);
    EXPECT_TRUE(received.IsRequest());
    EXPECT_EQ(received.GetMessageIndex(), 3);
    EXPECT_TRUE(received.HasData());
    CSet set;
    set.InsertValue(tagSpecificCharacterSet, L"ISO_IR 100");
    set.InsertValue(tagStudyDate, L"20240101");
    ASSERT_TRUE(assoc.ReceiveDataSet(&set, nullptr));
    EXPECT_EQ(set.GetSize(), 3);
    EXPECT_EQ(set.GetString(tagSpecificCharacterSet), CString(L"ISO_IR 100"));
    EXPECT_EQ(set.GetString(tagPatientName), CString(L"Doe^John"));

    // An empty command set.
    ASSERT_TRUE(pair.m_peer.Send(PData(1, 3, Bytes())));
    EXPECT_FALSE(assoc.ReceiveCommand(&received));

    // A data set whose last PDV never comes: the association closes after
    // the first element.
    ASSERT_TRUE(SendMessage(pair.m_peer, 1, true, Command(store)));
    const Bytes bytes = Encode(sent, uidTSExplicitLittleEndian);
    ASSERT_TRUE(SendMessage(pair.m_peer, 1, false, Bytes(bytes.begin(), bytes.begin() + 16), 16000, false));
    ASSERT_TRUE(assoc.ReceiveCommand(&received));
    pair.m_peer.Close();
    EXPECT_FALSE(assoc.ReceiveDataSet(&set, nullptr));
    EXPECT_FALSE(assoc.IsEstablished());
}

// The peak memory of the process in KiB since the last reset (VmHWM).
long PeakKiB(bool reset) {
    if (reset) std::ofstream("/proc/self/clear_refs") << "5";
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// A value's declared length is the peer's word, not memory to set aside:
// an element or a pixel data fragment that claims 512 MiB and brings 100
// bytes costs no more than what arrived, in a command set and in a data
// set read into memory.
TEST(Dimse, DeclaredValueLengthsAllocateNothing) {
    constexpr DWORD kClaimed = 0x20000000;
    auto claimed = [](Bytes bytes) {
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(BYTE(kClaimed >> shift));
        return bytes;
    };
    struct CCase {
        const char* m_name;
        bool m_command;
        const char* m_syntax;
        Bytes m_message;
    };
    const CCase cases[] = {
        // (0000,0902) Error Comment, implicit VR, after the group length.
        {"command set", true, kImplicitLE, claimed({0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0x20, 0, 0, 0x02, 0x09})},
        // (0042,0011) OB after a patient ID.
        {"binary value", false, kExplicitLE,
         claimed({0x10, 0, 0x20, 0, 'L', 'O', 4, 0, 'I', 'D', '-', '1', 0x42, 0, 0x11, 0, 'O', 'B', 0, 0})},
        // Encapsulated pixel data: an empty offset table, then the fragment.
        {"fragment", false, kJpeg,
         claimed({0x28, 0,    0,    1,    'U',  'S',  2,    0, 8,    0, 0xE0, 0x7F, 0x10, 0,    'O',  'B', 0,
                  0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0, 0xE0, 0, 0,    0,    0,    0xFE, 0xFF, 0,   0xE0})},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_name);
        CPair pair = Established({{1, kCT, {c.m_syntax}}}, 16384, RG<CGUID>{CGUID(CString::FromUtf8(c.m_syntax))});
        ASSERT_TRUE(pair.m_assoc);
        const bool isCommand = c.m_command;
        Bytes message = c.m_message;
        message.resize(message.size() + 100, 'x');
        ASSERT_TRUE(pair.m_peer.Send(PData(1, isCommand ? 3 : 2, message)));
        const long before = PeakKiB(true);
        ASSERT_GT(before, 0);
        CCommandRQ received;
        CSet set;
        EXPECT_FALSE(isCommand ? pair.m_assoc->ReceiveCommand(&received) : pair.m_assoc->ReceiveDataSet(&set, nullptr));
        EXPECT_LT(PeakKiB(false) - before, 64 * 1024);
    }
}

// Received with a spool file, a large binary value stays in the file (the
// bytes of the message written after the file's own start) and reads back
// from there.
TEST(Dimse, LargeValuesStayInTheSpoolFile) {
    NTest::CTempDir dir;
    CPair pair = Established({{1, kCT, {kExplicitLE}}});
    ASSERT_TRUE(pair.m_assoc);
    CSet sent;
    sent.InsertValue(tagPatientID, L"ID-1");
    const Bytes large = Pattern(0x30000);
    sent.InsertValue(kEncapsulatedDocument, std::make_unique<COther>(UINT(large.size()), large.data()));
    sent.InsertValue(kRedPaletteData, std::make_unique<COther>(16, large.data()));
    const Bytes bytes = Encode(sent, uidTSExplicitLittleEndian);
    auto peer = std::async(std::launch::async, [&] { return SendMessage(pair.m_peer, 1, false, bytes); });
    auto spool = std::make_shared<CFile>();
    ASSERT_TRUE(spool->Open(CString::FromUtf8(dir / "spool"), CFile::modeCreate | CFile::modeReadWrite));
    spool->Write("preamble", 8);
    CSet set;
    // The data set of a command: the reader starts at a message end.
    ASSERT_TRUE(pair.m_assoc->ReceiveDataSet(&set, spool));
    EXPECT_TRUE(peer.get());
    const COther* big = set.GetOther(kEncapsulatedDocument);
    const COther* small = set.GetOther(kRedPaletteData);
    ASSERT_TRUE(big && small);
    EXPECT_FALSE(big->IsReadIntoMemory());
    EXPECT_TRUE(small->IsReadIntoMemory());
    const CFileStore store = big->GetLittleEndianFileStore(false);
    EXPECT_EQ(Bytes(store.GetData(), store.GetData() + store.GetLength()), large);
    spool->Flush();
    EXPECT_EQ(NTest::ReadFile(dir / "spool"), "preamble" + std::string(bytes.begin(), bytes.end()));
}

// A data set that cannot be sent whole after its command went out ends the
// association with an A-ABORT: the peer never sees a last PDV of it.
TEST(Dimse, DataSetThatCannotBeSentWholeAborts) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    CPair pair = Established({{1, kCT, {kExplicitLE}}});
    ASSERT_TRUE(pair.m_assoc);
    auto file = std::make_shared<CFailingFile>(Pattern(100000), 50000);
    CCommandRQ store(msgCStore, CGUID(kCT), CGUID(L"1.2.3.4"));
    auto peer = std::async(std::launch::async, [&] {
        std::size_t dataBytes = 0;
        bool lastData = false;
        for (;;) {
            Bytes pdu;
            for (const CRawPdv& pdv : ReadPdvs(pair.m_peer, &pdu))
                if (!(pdv.m_control & 1)) {
                    dataBytes += pdv.m_data.size();
                    lastData = lastData || (pdv.m_control & 2);
                }
            if (pdu.empty() || pdu[0] != 0x04) return std::make_tuple(pdu, dataBytes, lastData);
        }
    });
    EXPECT_FALSE(pair.m_assoc->SendCommandFile(&store, file, uidTSExplicitLittleEndian));
    const auto [end, dataBytes, lastData] = peer.get();
    EXPECT_EQ(end, (Bytes{7, 0, 0, 0, 0, 4, 0, 0, 0, 0}));
    EXPECT_GT(dataBytes, 0u);
    EXPECT_LT(dataBytes, 50000u);
    EXPECT_FALSE(lastData);
    EXPECT_EQ(store.GetStatus().GetValue(), 0x0110);
    EXPECT_EQ(store.GetStatus().GetComment(), CString(L"failed to send command data"));
    EXPECT_EQ(log.Logged(10290).size(), 1u);
    EXPECT_FALSE(pair.m_assoc->IsEstablished());
}

// Bytes sent as they are must be in the transfer syntax that a context of
// their SOP class accepted: that context is chosen, and without one nothing
// goes out.
TEST(Dimse, EncodedFileGoesOnlyWhereItsSyntaxWasAccepted) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    CPair pair = Established({{1, kCT, {kImplicitLE}}, {3, kCT, {kExplicitLE}}});
    ASSERT_TRUE(pair.m_assoc);
    CSet data;
    data.InsertValue(tagPatientID, L"ID-1");
    const Bytes explicitBytes = Encode(data, uidTSExplicitLittleEndian);
    auto file = std::make_shared<CMemFile2>();
    file->Write(explicitBytes.data(), UINT(explicitBytes.size()));
    file->SeekToBegin();
    CCommandRQ store(msgCStore, CGUID(kCT), CGUID(L"1.2.3.4"));
    ASSERT_TRUE(pair.m_assoc->SelectPresCtxt(1));
    ASSERT_TRUE(pair.m_assoc->SendCommandFile(&store, file, uidTSExplicitLittleEndian));
    Bytes message;
    int contextId = 0;
    CRawMessages messages(pair.m_peer);
    ASSERT_TRUE(messages.Read(true, &message, &contextId));
    EXPECT_EQ(contextId, 3);
    ASSERT_TRUE(messages.Read(false, &message, &contextId));
    EXPECT_EQ(contextId, 3);
    EXPECT_EQ(message, explicitBytes);

    CCommandRQ other(msgCStore, CGUID(kCT), CGUID(L"1.2.3.5"));
    file->SeekToBegin();
    EXPECT_FALSE(pair.m_assoc->SendCommandFile(&other, file, uidTSExplicitBigEndian));
    EXPECT_EQ(other.GetStatus().GetValue(), 0x0110);
    EXPECT_EQ(log.Logged(10365).size(), 1u);
    EXPECT_TRUE(pair.m_peer.ReadPdu(300).empty());
    EXPECT_TRUE(pair.m_assoc->IsEstablished());
}

// Counts the A-ABORT PDUs that the association read.
class CAbortsRead : public IDcmFeedback {
public:
    bool OnPduReceived(IDcmAssoc*, int type, DWORD) override {
        if (type == 0x07) ++m_aborts;
        return true;
    }
    std::atomic<int> m_aborts{0};
};

// A peer that aborts while a large data set goes out stops the sending
// early, whatever it does after its A-ABORT: goes on reading what still
// comes, closes the connection, or reads nothing more. The A-ABORT itself is
// read, not taken for a broken connection.
TEST(Dimse, AbortArrivingWhileADataSetGoesOutEndsTheSending) {
    enum EAfter { drains, closes, stalls };
    constexpr std::size_t kTotal = 16 << 20;
    for (const EAfter after : {drains, closes, stalls}) {
        SCOPED_TRACE(after);
        CPair pair = Established({{1, kCT, {kExplicitLE}}});
        ASSERT_TRUE(pair.m_assoc);
        // A sending that waits for room in vain ends in this time, not never.
        pair.m_assoc->SetTimeout(10);
        auto* feedback = new CAbortsRead;
        pair.m_assoc->SetFeedback(ref_ptr<IDcmFeedback>(feedback));
        auto file = std::make_shared<CMemFile2>();
        const Bytes data = Pattern(kTotal);
        file->Write(data.data(), UINT(data.size()));
        file->SeekToBegin();
        CCommandRQ store(msgCStore, CGUID(kCT), CGUID(L"1.2.3.4"));
        std::promise<void> sent;
        auto peer = std::async(std::launch::async, [&] {
            std::size_t received = 0;
            Bytes pdu = pair.m_peer.ReadPdu();
            received += pdu.size();
            pair.m_peer.Send(Bytes{7, 0, 0, 0, 0, 4, 0, 0, 0, 0});
            if (after == closes) pair.m_peer.Close();
            if (after == stalls) sent.get_future().wait();
            while (after == drains && !(pdu = pair.m_peer.ReadPdu()).empty()) received += pdu.size();
            return received;
        });
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(pair.m_assoc->SendCommandFile(&store, file, uidTSExplicitLittleEndian));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(NTest::kDeadlineMs));
        sent.set_value();
        EXPECT_EQ(feedback->m_aborts.load(), 1);
        EXPECT_FALSE(pair.m_assoc->IsEstablished());
        // Little of the data set went out after the peer's A-ABORT.
        EXPECT_LT(peer.get(), kTotal / 4);
    }
}

} // namespace dimse_test
