// The association test dialog on a real X display (Xvfb) against DCMTK's
// storescp, wlmscpfs and dcmqrscp, and against a peer that accepts the
// connection and never answers, cancelled by an xdotool click.
#include "tagwidgets/dlgping.h"

#include "basecraft/winappbase.h"
#include "platform/module.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/resources.h"
#include "tagstream/net/tests/netpeer.h"
#include "tagstream/servicetable.h"
#include "testsupport/dcmqrscp.h"
#include "testsupport/tempdir.h"
#include "langbundles.h"
#include "widgetry/resourcemanager.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <sstream>
#include <sys/socket.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
using NNetTest::CProcess;

// The tests run the dialog's association test against real peer programs and compare its result
// text with what the peers logged. Most call PingImpl through CTestPing and get the text at once;
// two call Ping, which blocks in its dialogs while a timer slot on the same thread finds the
// windows and has xdotool click them. Block cuts the context lines out of a result, and ReadScpLog
// counts requests, releases and aborts in a log. The user-interface backend, the text bundles and
// the listening peer have to be in place before a ping starts, and the timer has to stop before
// the locals its slot refers to go away.
const char kExplicitLE[] = "1.2.840.10008.1.2.1";

std::string OutDir() {
    const char* out = std::getenv("LV_XVFB_OUT");
    return out ? out : ".";
}

std::string ReadText(const std::string& path) { return NTest::ReadFile(path); }

// Exposes the test itself, without the modal display of its result.
class CTestPing : public NVevavAzo::CDlgPing {
public:
    // Key is static because it is called while the base class is still to be constructed.
    CTestPing(CString host, int port, CString called, CString calling)
        : CDlgPing(nullptr, Key(), std::move(host), port, std::move(called), std::move(calling)) {}
    std::string Run() { return PingImpl().ToUtf8(); }
    // Counts the contexts that the added areas translate to, without connecting, so a test can
    // check the proposal before any peer sees it. This is the total before it is split over
    // associations.
    int ProposedCount() const {
        RG<NDcm::CPresCtxt> contexts;
        TranslatePingAreas(&contexts);
        return contexts.GetSize();
    }

private:
    static CGKey Key() {
        CGKey key;
        key.OpenVestral(L"DICOM", true);
        return key;
    }
};

// The lines of one block of the result: after its heading, each begins with a tab.
std::vector<std::string> Block(const std::string& text, const std::string& heading) {
    // A missing heading and a heading without lines both give an empty list, so callers that need
    // the heading itself search the text for it.
    std::vector<std::string> lines;
    const auto at = text.find(heading);
    if (at == std::string::npos) return lines;
    std::istringstream in(text.substr(at + heading.size()));
    std::string line;
    // Drops the rest of the heading line. Callers pass the heading up to "(", and the count and
    // colon after it are skipped here, so they need not know the count beforehand.
    std::getline(in, line);
    while (std::getline(in, line) && !line.empty() && line[0] == '\t') {
        // The result text ends its lines with CR LF and getline removes only the LF.
        if (line.back() == '\r') line.pop_back();
        lines.push_back(line.substr(1));
    }
    return lines;
}

// storescp's -d log: the number of contexts of each A-ASSOCIATE-RQ, and how each association ended.
struct SScpLog {
    // One entry for each association request, in the order of the log, holding its number of
    // proposed contexts.
    std::vector<int> requests;
    int releases = 0;
    int aborts = 0;
};
SScpLog ReadScpLog(const std::string& text) {
    SScpLog log;
    std::istringstream in(text);
    bool inRQ = false;
    for (std::string line; std::getline(in, line);) {
        // Proposed contexts are counted only between the BEGIN and END lines of a request. The
        // call of back() has an entry to work on because inRQ becomes true only together with a
        // push_back.
        if (line.find("BEGIN A-ASSOCIATE-RQ") != std::string::npos) {
            inRQ = true;
            log.requests.push_back(0);
        } else if (line.find("END A-ASSOCIATE-RQ") != std::string::npos) {
            inRQ = false;
        } else if (inRQ && line.find("(Proposed)") != std::string::npos) {
            ++log.requests.back();
        }
        // These two are looked for on every line, inside a request or not. A log that is still
        // being written gives lower counts, so a test waits for the expected releases before it
        // relies on the rest.
        if (line.find("Association Release") != std::string::npos) ++log.releases;
        if (line.find("Abort") != std::string::npos) ++log.aborts;
    }
    return log;
}

class PingOnX : public testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(NTest::Run("command -v storescp wlmscpfs dcmqrscp xdotool >/dev/null"), 0)
            << "storescp, wlmscpfs, dcmqrscp and xdotool are needed: scripts/deps.sh installs them";
    }
    void SetUp() override {
        ASSERT_TRUE(NUi::InstallQtBackend(&m_app));
        NTagWidgetsTest::AddEnUsBundles(m_bundles);
    }
    void TearDown() override {
        // The timer stops first, so that no slot looks for windows while the backend is being
        // removed. The bundles are then unregistered while m_bundles still keeps them alive.
        m_timer.stop();
        for (auto& bundle : m_bundles) NUi::RemoveResourceBundle(bundle.get());
        NUi::RemoveQtBackend();
    }
    // A DCMTK program on a free port, listening when this returns.
    std::unique_ptr<CProcess> Start(std::vector<std::string> argv, unsigned* port, const std::string& log) {
        *port = NNetTest::FreePort();
        // The port goes last because storescp and wlmscpfs take it as their final argument. A
        // program that reads its port from a configuration file cannot be started this way.
        argv.push_back(std::to_string(*port));
        auto process = std::make_unique<CProcess>(argv, log);
        // This does not end the test, since a fatal assertion cannot be used in a function that
        // returns a value; the caller gets the process even when it does not listen.
        EXPECT_TRUE(NNetTest::WaitListening(*port)) << argv[0] << " does not listen";
        return process;
    }

    // Declared before the timer and the bundles, so that it is destroyed after them.
    CGWinAppBase m_app{L"Lumivue"};
    std::vector<std::shared_ptr<const NUi::CResourceBundle>> m_bundles;
    QTimer m_timer;
};

TEST_F(PingOnX, StorescpAnswersEveryContextOverAssociationsOf128AtMost) {
    unsigned port = 0;
    const std::string log = OutDir() + "/storescp.log";
    fs::create_directories(OutDir() + "/received");
    auto scp = Start({"storescp", "-d", "-aet", "STORESCP", "-od", OutDir() + "/received"}, &port, log);

    CTestPing ping(L"127.0.0.1", int(port), L"STORESCP", L"LUMIVUE");
    ping.AddPingArea(NVevavAzo::PA_STORAGE);
    const int classes = NDcm::GetStorageSopClassTable().GetSize();
    // Verification comes first, then one context for each storage class, then storage commitment.
    ASSERT_EQ(ping.ProposedCount(), 1 + classes + 1);
    const std::string text = ping.Run();
    EXPECT_EQ(text.rfind("The DICOM node STORESCP at 127.0.0.1, port " + std::to_string(port) +
                             " accepted the association with LUMIVUE.",
                         0),
              0u)
        << text;
    const auto accepted = Block(text, "Accepted presentation contexts (");
    const auto rejected = Block(text, "Rejected presentation contexts (");
    // Each proposed context has to appear in exactly one of the two blocks; one dropped between
    // two associations would make the sum too small.
    EXPECT_EQ(int(accepted.size() + rejected.size()), 1 + classes + 1) << text;
    // The count in each heading is that of its lines.
    EXPECT_NE(text.find("Accepted presentation contexts (" + std::to_string(accepted.size()) + "):"), std::string::npos);
    EXPECT_NE(text.find("Rejected presentation contexts (" + std::to_string(rejected.size()) + "):"), std::string::npos);
    ASSERT_FALSE(accepted.empty());
    EXPECT_EQ(accepted[0], "1.2.840.10008.1.1 (Verification SOP Class)");
    EXPECT_NE(std::find(accepted.begin(), accepted.end(), "1.2.840.10008.5.1.4.1.1.2 (CT Image Storage)"),
              accepted.end());
    // Classes it lacks, storage commitment among them, are not supported; with
    // one transfer syntax none is shown.
    EXPECT_NE(std::find(rejected.begin(), rejected.end(),
                        "1.2.840.10008.1.20.1 (Storage Commitment Push Model SOP Class), abstract syntax not supported"),
              rejected.end());
    for (const std::string& line : rejected) EXPECT_NE(line.find(", abstract syntax not supported"), std::string::npos) << line;
    for (const std::string& line : accepted) EXPECT_EQ(line.find("transfer syntax"), std::string::npos) << line;

    // The peer's own account: no request over 128 contexts, every one released.
    ASSERT_TRUE(NTest::WaitUntil([&] { return ReadScpLog(ReadText(log)).releases == 2; })) << ReadText(log);
    SScpLog seen = ReadScpLog(ReadText(log));
    // Context identifiers are the odd numbers from 1 to 255, so an association holds at most 128.
    // With 150 storage classes, for example, the 152 contexts would go out as 128 and 24. The two
    // entries expected here hold as long as the total lies between 129 and 256.
    EXPECT_EQ(seen.requests, (std::vector<int>{128, 1 + classes + 1 - 128}));
    EXPECT_EQ(seen.aborts, 0);
    // The peer rejected just the lines shown as rejected.
    const std::string peer = ReadText(log);
    // The count runs over both associations of the first run. The log was copied into peer before
    // the second run below, whose contexts would otherwise be added.
    int peerAccepted = 0;
    for (auto at = peer.find("(Accepted)"); at != std::string::npos; at = peer.find("(Accepted)", at + 1)) ++peerAccepted;
    EXPECT_EQ(peerAccepted, int(accepted.size()));

    // A second transfer syntax: accepted lines show the one agreed.
    ping.AddPreferredTransferSyntax(CGUID(CString::FromUtf8(kExplicitLE)));
    // The same object is run again: the areas added earlier still apply, and only the transfer
    // syntaxes differ.
    const auto withTS = Block(ping.Run(), "Accepted presentation contexts (");
    ASSERT_FALSE(withTS.empty());
    // The text is a prefix of both the implicit and the explicit little endian identifiers, so
    // whichever of the two the peer chose passes.
    for (const std::string& line : withTS) EXPECT_NE(line.find(", transfer syntax 1.2.840.10008.1.2"), std::string::npos) << line;
}

TEST_F(PingOnX, WorklistAndQueryRetrieveNodesAcceptOnlyTheirContexts) {
    const std::string worklists = OutDir() + "/worklists";
    // wlmscpfs takes the called AE title as the name of a directory below its -dfp path, so this
    // name has to equal the title given to CTestPing.
    fs::create_directories(worklists + "/WLMSCP");
    unsigned wlmPort = 0;
    auto wlm = Start({"wlmscpfs", "-dfp", worklists}, &wlmPort, OutDir() + "/wlmscpfs.log");
    CTestPing worklist(L"127.0.0.1", int(wlmPort), L"WLMSCP", L"LUMIVUE");
    for (auto area : {NVevavAzo::PA_WORKLIST, NVevavAzo::PA_MPPS, NVevavAzo::PA_DETACHED_MANAGEMENT, NVevavAzo::PA_PRINT})
        worklist.AddPingArea(area);
    const std::string wl = worklist.Run();
    // The whole list is compared, so one more accepted context or another order would fail as
    // well.
    EXPECT_EQ(Block(wl, "Accepted presentation contexts ("),
              (std::vector<std::string>{"1.2.840.10008.1.1 (Verification SOP Class)",
                                        "1.2.840.10008.5.1.4.31 (Modality Worklist Information Model - FIND)"}))
        << wl;
    // MPPS, the four detached management classes and the sixteen of print.
    EXPECT_EQ(Block(wl, "Rejected presentation contexts (").size(), 1u + 4u + 16u) << wl;

    const std::string storage = OutDir() + "/archive";
    fs::create_directories(storage);
    // dcmqrscp reads its port from the configuration file, so the port is chosen first and written
    // there before the process starts.
    const unsigned qrPort = NNetTest::FreePort();
    const std::string config = OutDir() + "/dcmqrscp.cfg";
    // The unnamed stream is closed at the end of this statement, so the file is complete when
    // dcmqrscp opens it.
    std::ofstream(config) << NTest::DcmqrscpConfig(qrPort, storage);
    CProcess qr({"dcmqrscp", "-c", config}, OutDir() + "/dcmqrscp.log");
    ASSERT_TRUE(NNetTest::WaitListening(qrPort));
    CTestPing query(L"127.0.0.1", int(qrPort), L"QRSCP", L"LUMIVUE");
    query.AddPingArea(NVevavAzo::PA_QUERY);
    query.AddPingArea(NVevavAzo::PA_RETRIEVE);
    query.AddPingArea(NVevavAzo::PA_MPPS);
    const std::string qrText = query.Run();
    const auto qrAccepted = Block(qrText, "Accepted presentation contexts (");
    // Verification, and find and move for each of the patient root and study root models.
    ASSERT_EQ(qrAccepted.size(), 5u) << qrText;
    // The blank at the end makes the whole identifier match, not just the beginning of a longer
    // one. The search covers the entire text, but the check below leaves MPPS as the single
    // rejected context, so these four must be among the accepted.
    for (const char* uid : {"1.2.840.10008.5.1.4.1.2.1.1 ", "1.2.840.10008.5.1.4.1.2.2.1 ", "1.2.840.10008.5.1.4.1.2.1.2 ",
                            "1.2.840.10008.5.1.4.1.2.2.2 "})
        EXPECT_NE(qrText.find(std::string("\t") + uid), std::string::npos) << uid;
    // A block with a single context has a heading in the singular and without a count, so Block
    // with the plural heading would not find it.
    EXPECT_NE(qrText.find("\r\nRejected presentation context:\r\n\t1.2.840.10008.3.1.2.3.3"), std::string::npos) << qrText;
}

TEST_F(PingOnX, SettingsAndRefusalsTable) {
    unsigned refusing = 0;
    fs::create_directories(OutDir() + "/refused");
    auto scp = Start({"storescp", "-v", "--refuse", "-od", OutDir() + "/refused"}, &refusing, OutDir() + "/refuse.log");
    // Nothing is started on this port, so a connection to it is turned down at once.
    const unsigned closed = NNetTest::FreePort();
    const std::string host = "127.0.0.1";
    const struct {
        const wchar_t* host;
        // A plain int, so that the rows can hold values that no 16-bit port can. If the refusing
        // peer were on 40000, its row would pass 105536, whose low 16 bits are 40000 again.
        int port;
        const wchar_t* called;
        const wchar_t* calling;
        std::string text;
    } cases[] = {
        {L"", 0, L"", L"", "Cannot retrieve AE-Title Self"},
        {L"127.0.0.1", 104, L"", L"LUMIVUE", "The AE title of the DICOM node is missing."},
        {L"", 104, L"NODE", L"LUMIVUE", "The host of the DICOM node is missing."},
        {L"127.0.0.1", 0, L"NODE", L"LUMIVUE", "The port 0 is no TCP port (1 to 65535)."},
        {L"127.0.0.1", -5, L"NODE", L"LUMIVUE", "The port -5 is no TCP port (1 to 65535)."},
        {L"127.0.0.1", int(refusing) + 65536, L"NODE", L"LUMIVUE",
         "The port " + std::to_string(refusing + 65536) + " is no TCP port (1 to 65535)."},
        {L"127.0.0.1", int(closed), L"NODE", L"LUMIVUE",
         "No connection could be made to the DICOM node NODE at 127.0.0.1, port " + std::to_string(closed) + "."},
        {L"127.0.0.1", int(refusing), L"NODE", L"LUMIVUE",
         "The DICOM node NODE at 127.0.0.1, port " + std::to_string(refusing) +
             " refused the association with LUMIVUE."},
    };
    // The text has to match as a whole. The first row lacks both titles, the host and a valid
    // port, yet only the calling title is reported: the test stops at the first setting it finds
    // wanting.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CTestPing ping(c.host, c.port, c.called, c.calling);
        EXPECT_EQ(ping.Run(), c.text);
    }
    // As the callers use it: the result shows in the dialog until Close is clicked.
    std::string shown;
    // The slot runs inside the modal loop of Ping, so it has to be connected and the timer started
    // before that call. Windows without the result field are passed over.
    QObject::connect(&m_timer, &QTimer::timeout, [&] {
        for (CWnd* w : NUi::GetTopLevelWindows()) {
            if (!w->IsWindowVisible() || !w->GetDlgItem(NVevavAzo::CDlgPing::kResultEdit)) continue;
            CString text;
            w->GetDlgItem(NVevavAzo::CDlgPing::kResultEdit)->GetWindowText(text);
            shown = text.ToUtf8();
            CRect r;
            // The Close button carries IDOK. GetWindowRect gives screen coordinates, which is what
            // xdotool needs.
            w->GetDlgItem(IDOK)->GetWindowRect(&r);
            const CPoint c = r.CenterPoint();
            NTest::Run("xdotool mousemove " + std::to_string(c.x) + " " + std::to_string(c.y) + " click 1 2>&1");
        }
    });
    m_timer.start(50);
    CTestPing(L"127.0.0.1", 0, L"NODE", L"LUMIVUE").Ping();
    // The slot writes to the local variable shown, so it must not fire once this test has
    // returned.
    m_timer.stop();
    EXPECT_EQ(shown, "The port 0 is no TCP port (1 to 65535).");

    // The port beyond 16 bits, which would have wrapped to the refusing
    // storescp, never reached it: it saw just the one association refused above.
    EXPECT_EQ(NTest::Run("grep -c 'Refusing Association' '" + OutDir() + "/refuse.log' | grep -qx 1"), 0)
        << ReadText(OutDir() + "/refuse.log");
}

// A peer that accepts the connection and never answers: the wait dialog
// stays live, and Cancel ends the test at once with no result shown.
TEST_F(PingOnX, CancelAbortsAnAssociationThatIsNeverAnswered) {
    unsigned port = 0;
    const int listener = [&] {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        // The port in the address is still zero, so bind picks a free one and getsockname reports
        // which. Listening begins before the peer thread exists, so a connection is queued even if
        // accept comes later.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) != 0)
            return -1;
        port = ntohs(a.sin_port);
        return fd;
    }();
    // This has to come before the thread starts: leaving the test with a thread that is not joined
    // would end the whole program.
    ASSERT_GE(listener, 0);
    // The silent peer: takes the connection and reads what comes, PDU by PDU.
    std::atomic<bool> requestSeen{false};
    // Filled by the peer thread without a lock, so it may be read only after the join. The flag
    // that the timer slot polls meanwhile is atomic for the same reason.
    std::vector<int> pduTypes;
    std::thread peer([&] {
        const int fd = ::accept(listener, nullptr, nullptr);
        if (fd < 0) return;
        NNetTest::CRawPeer raw(fd);
        for (;;) {
            const NNetTest::Bytes pdu = raw.ReadPdu(NTest::kDeadlineMs);
            // An empty result ends the loop, and so lets the join at the end of the test return.
            if (pdu.empty()) break;
            pduTypes.push_back(pdu[0]);
            // The first byte of a PDU is its type; 0x01 is an association request.
            if (pdu[0] == 0x01) requestSeen = true;
        }
    });

    int ticksWhileWaiting = 0;
    bool clicked = false;
    bool resultShown = false;
    std::chrono::steady_clock::time_point clickedAt;
    QObject::connect(&m_timer, &QTimer::timeout, [&] {
        // Looked for on every tick, before the early returns below, so that a result dialog
        // opening after the click is noticed too.
        for (CWnd* w : NUi::GetTopLevelWindows())
            if (w->IsWindowVisible() && w->GetDlgItem(NVevavAzo::CDlgPing::kResultEdit)) resultShown = true;
        CWnd* wait = nullptr;
        for (CWnd* w : NUi::GetTopLevelWindows()) {
            CString text;
            w->GetWindowText(text);
            if (w->IsWindowVisible() && text.ToUtf8().rfind("Testing the DICOM node SILENT", 0) == 0 &&
                w->GetDlgItem(IDCANCEL))
                wait = w;
        }
        // No click before the peer has read the request, so that Cancel meets an association
        // already waiting for its answer. Once a click has succeeded, later ticks do nothing more
        // here.
        if (!wait || !requestSeen || clicked) return;
        // The user-interface thread goes on while the association waits.
        if (++ticksWhileWaiting < 10) {
            // The first nine ticks only repaint the wait dialog and the tenth clicks, about half a
            // second later at 50 ms a tick.
            wait->Invalidate();
            wait->UpdateWindow();
            return;
        }
        CRect r;
        wait->GetDlgItem(IDCANCEL)->GetWindowRect(&r);
        const CPoint c = r.CenterPoint();
        clickedAt = std::chrono::steady_clock::now();
        // If xdotool fails, clicked stays false and the next tick tries again with a new start
        // time.
        clicked = NTest::Run("xdotool mousemove " + std::to_string(c.x) + " " + std::to_string(c.y) + " click 1 2>&1") == 0;
    });
    m_timer.start(50);

    CTestPing ping(L"127.0.0.1", int(port), L"SILENT", L"LUMIVUE");
    // Ping as the callers use it: a cancelled test opens no result dialog.
    ping.Ping();
    // Taken before the join, so that the peer's own winding up does not count. It does include the
    // run of xdotool, as clickedAt is set just before it.
    const auto cancelTook = std::chrono::steady_clock::now() - clickedAt;
    m_timer.stop();
    peer.join();
    ::close(listener);
    EXPECT_TRUE(clicked);
    // The ticks come from the thread that called Ping, so reaching ten shows that its events were
    // handled during the wait.
    EXPECT_GE(ticksWhileWaiting, 10);
    EXPECT_FALSE(resultShown);
    EXPECT_LT(cancelTook, std::chrono::seconds(10));
    // Fatal, because front and back of an empty list are undefined.
    ASSERT_FALSE(pduTypes.empty());
    EXPECT_EQ(pduTypes.front(), 0x01);
    EXPECT_EQ(pduTypes.back(), 0x07) << "the association ends in an A-ABORT";
}

} // namespace
