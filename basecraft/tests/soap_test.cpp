#include "basecraft/gkey.h"
#include "basecraft/soap.h"
#include "basecraft/xmlutil.h"
#include "registry_fixture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <algorithm>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace {

using NTest::CTempDir;

const char kEnvelopeOpen[] =
    "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"><soapenv:Body>";
const char kEnvelopeClose[] = "</soapenv:Body></soapenv:Envelope>";

// A one-shot HTTP server on the loopback: answers each connection with the
// next canned reply and keeps what the client sent.
class CTestServer {
public:
    explicit CTestServer(std::vector<std::string> replies) : m_replies(std::move(replies)) {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        ::listen(m_fd, 4);
        m_thread = std::thread([this] { Serve(); });
    }
    ~CTestServer() {
        m_thread.join();
        ::close(m_fd);
    }
    CString Url() const { return CString::FromUtf8("http://127.0.0.1:" + std::to_string(m_port) + "/service"); }
    std::vector<std::string> requests;

private:
    void Serve() {
        for (const auto& reply : m_replies) {
            const int c = ::accept(m_fd, nullptr, nullptr);
            if (c < 0) return;
            std::string in;
            char buf[4096];
            std::size_t need = std::string::npos;
            while (in.size() < need) {
                const ssize_t n = ::read(c, buf, sizeof buf);
                if (n <= 0) break;
                in.append(buf, static_cast<std::size_t>(n));
                const auto end = in.find("\r\n\r\n");
                if (end != std::string::npos && need == std::string::npos) {
                    const auto cl = in.find("Content-Length: ");
                    need = end + 4 + (cl != std::string::npos ? std::stoul(in.substr(cl + 16)) : 0);
                }
            }
            requests.push_back(in);
            const std::string out = reply;
            if (::write(c, out.data(), out.size()) < 0) {}
            ::close(c);
        }
    }

    std::vector<std::string> m_replies;
    int m_fd = -1;
    int m_port = 0;
    std::thread m_thread;
};

std::string Reply(int status, const std::string& body, const std::string& type = "text/xml; charset=utf-8") {
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

IXMLDOMDocument2Ptr Request(const wchar_t* text) {
    IXMLDOMDocument2Ptr doc = NGXml::CreateDocumentX(CString(), false, true, false);
    EXPECT_TRUE(doc->loadXML(CString(L"<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                                     L"<soapenv:Body><login><user>") +
                             text + L"</user></login></soapenv:Body></soapenv:Envelope>"));
    return doc;
}

std::string BodyOf(const std::string& request) { return request.substr(request.find("\r\n\r\n") + 4); }

class SoapTest : public NTest::CRegistryTest {};

TEST_F(SoapTest, FaultMultipartAndStatusErrors) {
    const std::string fault =
        std::string(kEnvelopeOpen) +
        "<soapenv:Fault><faultcode>soapenv:Server</faultcode><faultstring>Locked by Ärzte</faultstring>"
        "</soapenv:Fault>" +
        kEnvelopeClose;
    const std::string multipart = "--b1\r\nContent-Type: text/xml\r\n\r\n" + std::string(kEnvelopeOpen) + "<r>ok</r>" +
                                  kEnvelopeClose +
                                  "\r\n--b1\r\nContent-Type: application/octet-stream\r\nContent-ID: <a1>\r\n\r\n"
                                  "BINARY\r\n--b1--\r\n";
    const std::string otherPrefix =
        "<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Body><r/></e:Body></e:Envelope>";
    CTestServer server({Reply(500, fault), Reply(200, multipart, "multipart/related; boundary=b1"),
                        Reply(200, otherPrefix), Reply(404, "no"), Reply(200, "not xml <"), Reply(200, "<a/>")});
    CTempDir logs;
    CGSoapServer soap(server.Url(), true, CString::FromUtf8(logs.Path()));
    soap.InitX(L"Jürgen", L"密码", 5000);
    CString fs, fc;

    IXMLDOMDocument2Ptr r = soap.DoRequestX(Request(L"Ёлка 東京"), &fs, &fc);
    EXPECT_EQ(fs, CString(L"Locked by Ärzte"));
    EXPECT_EQ(fc, CString(L"soapenv:Server"));
    const std::string first = server.requests.size() > 0 ? server.requests[0] : "";
    EXPECT_NE(first.find("Content-Type: text/xml\r\n"), std::string::npos);
    EXPECT_NE(first.find("SOAPAction: \"\"\r\n"), std::string::npos);
    EXPECT_NE(first.find("Authorization: Basic "), std::string::npos);
    EXPECT_NE(BodyOf(first).find("<user>\xd0\x81\xd0\xbb\xd0\xba\xd0\xb0 \xe6\x9d\xb1\xe4\xba\xac</user>"),
              std::string::npos);
    EXPECT_EQ(NTest::ReadFile(logs / "soap_request.log"), BodyOf(first));

    // Attachments go with one request: three parts and the closing line.
    soap.SetMimeBoundary("XB");
    soap.AddAttachment(
        std::make_unique<CGSoapServer::SAttachment>(CGSoapServer::SAttachment{"text/plain", "id1", "one"}));
    soap.AddAttachment(
        std::make_unique<CGSoapServer::SAttachment>(CGSoapServer::SAttachment{"image/png", "id2", "two"}));
    r = soap.DoRequestX(Request(L"a"), &fs, &fc);
    EXPECT_TRUE(fs.IsEmpty() && fc.IsEmpty());
    ASSERT_TRUE(r->selectSingleNode(L"/soapenv:Envelope/soapenv:Body/r"));
    const std::string second = server.requests.size() > 1 ? server.requests[1] : "";
    EXPECT_NE(second.find("Content-Type: multipart/related; boundary=XB; type=\"text/xml\"\r\n"), std::string::npos);
    const std::string body = BodyOf(second);
    EXPECT_EQ(body.rfind("\r\n--XB\r\nContent-Type: text/xml\r\n\r\n<", 0), 0u) << body;
    EXPECT_NE(body.find("--XB\r\nContent-Type: image/png\r\nContent-ID: <id2>\r\n\r\ntwo\r\n--XB--\r\n"),
              std::string::npos);
    EXPECT_EQ(body.size() - body.find("--XB--\r\n"), 8u);

    r = soap.DoRequestX(Request(L"b"), &fs, &fc); // plain again; another prefix is found through the bindings
    EXPECT_NE(server.requests.back().find("Content-Type: text/xml\r\n"), std::string::npos);
    EXPECT_TRUE(r->selectSingleNode(L"/soapenv:Envelope/soapenv:Body/r"));

    try {
        soap.DoRequestX(Request(L"c"), &fs, &fc);
        ADD_FAILURE() << "404 accepted";
    } catch (const CGSoapRequestFailed& e) {
        EXPECT_EQ(e.GetMessage(), CString(L"SOAP request failed: 404"));
    }
    EXPECT_THROW(soap.DoRequestX(Request(L"d"), &fs, &fc), CGSoapInvalidResponse);
    try {
        soap.DoRequestX(Request(L"e"), &fs, &fc);
        ADD_FAILURE() << "no body accepted";
    } catch (const CGSoapInvalidResponse& e) {
        EXPECT_EQ(e.GetMessage(), CString(L"SOAP response does not contain a body"));
    }
}

TEST_F(SoapTest, UnknownHostAndMissingInit) {
    CString fs, fc;
    CGSoapServer soap(L"http://no-such-host.invalid/x", false, CString());
    EXPECT_THROW(soap.DoRequestX(Request(L"x"), &fs, &fc), CGSoapServerException); // before InitX
    soap.InitX(L"", L"", 5000);
    try {
        soap.DoRequestX(Request(L"x"), &fs, &fc);
        ADD_FAILURE() << "unknown host reached";
    } catch (const CGSoapConnectionFailed& e) {
        EXPECT_EQ(e.GetMessage(),
                  CString(L"Unable to connect to soap server http://no-such-host.invalid/x: did you run ProxyCfg?"));
    }
}

TEST_F(SoapTest, MultiRefsAreInlined) {
    const std::string encoded =
        std::string(kEnvelopeOpen) +
        "<ns:getResponse xmlns:ns=\"urn:x\"><result href=\"#id0\"/></ns:getResponse>"
        "<multiRef id=\"id0\" soapenc:root=\"0\" xmlns:soapenc=\"http://schemas.xmlsoap.org/soap/encoding/\">"
        "<name>Study</name><item href=\"#id1\"/></multiRef><multiRef id=\"id1\"><v>7</v></multiRef>" +
        kEnvelopeClose;
    CTestServer server({Reply(200, encoded)});
    CGSoapServer soap(server.Url(), false, CString());
    soap.InitX(L"", L"", 5000);
    CString fs, fc;
    IXMLDOMDocument2Ptr r = soap.DoRequestX(Request(L"x"), &fs, &fc);
    IXMLDOMNodePtr resolved = soap.ResolveMultiRefsX(r.GetInterfacePtr());
    ASSERT_TRUE(resolved);
    const std::string xml = resolved->get_xml().ToUtf8();
    EXPECT_NE(xml.find("<result><name>Study</name><item><v>7</v></item></result>"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("multiRef"), std::string::npos) << xml;
}

// References that never end, or that would multiply an answer beyond any
// real one, are refused before the transform starts.
TEST_F(SoapTest, EndlessAndExplodingReferencesAreRefused) {
    auto answer = [](const std::string& values) {
        IXMLDOMDocument2Ptr doc = NGXml::CreateDocumentX(CString(), false, true, true);
        CGSoapServer::AddSoapNamespacesX(doc);
        EXPECT_TRUE(doc->loadXML(CString::FromUtf8(std::string(kEnvelopeOpen) + "<r href=\"#a0\"/>" + values +
                                                   kEnvelopeClose)));
        return doc;
    };
    // Each value names the next one twice: 2^40 copies of the last.
    std::string exploding;
    for (int i = 0; i < 40; ++i)
        exploding += "<multiRef id=\"a" + std::to_string(i) + "\"><x href=\"#a" + std::to_string(i + 1) +
                     "\"/><y href=\"#a" + std::to_string(i + 1) + "\"/></multiRef>";
    exploding += "<multiRef id=\"a40\">leaf</multiRef>";
    std::string chain;
    for (int i = 0; i < 600; ++i)
        chain += "<multiRef id=\"a" + std::to_string(i) + "\"><x href=\"#a" + std::to_string(i + 1) + "\"/></multiRef>";
    const std::string cases[] = {
        "<multiRef id=\"a0\"><self href=\"#a0\"/></multiRef>",
        "<multiRef id=\"a0\"><x href=\"#b\"/></multiRef><multiRef id=\"b\"><y href=\"#a0\"/></multiRef>",
        exploding,
        chain,
    };
    CGSoapServer soap(L"http://127.0.0.1:9/x", false, CString());
    for (const std::string& values : cases) {
        try {
            soap.ResolveMultiRefsX(answer(values));
            ADD_FAILURE() << values.substr(0, 200);
        } catch (const CGSoapServerException& e) {
            EXPECT_EQ(e.GetMessage(), CString(L"Failed to resolve multi references in SOAP server response"));
        }
    }
    // A value named from several places is still inlined at each.
    IXMLDOMNodePtr resolved = soap.ResolveMultiRefsX(
        answer("<multiRef id=\"a0\"><x href=\"#b\"/><y href=\"#b\"/></multiRef><multiRef id=\"b\">7</multiRef>"));
    EXPECT_NE(resolved->get_xml().Find(L"<r><x>7</x><y>7</y></r>"), -1) << resolved->get_xml().ToUtf8();
}

TEST_F(SoapTest, ServerCertificatesAreVerified) {
    CTempDir dir;
    const std::string key = dir / "k.pem", cert = dir / "c.pem";
    ASSERT_EQ(NTest::Run("openssl req -x509 -newkey rsa:2048 -nodes -keyout " + key + " -out " + cert +
                         " -days 1 -subj /CN=localhost -addext subjectAltName=IP:127.0.0.1 2>/dev/null"),
              0);
    const std::string envelope = std::string(kEnvelopeOpen) + "<ok/>" + kEnvelopeClose;
    const std::string reply = Reply(200, envelope);
    ASSERT_EQ(NTest::Run("printf '%s' '" + reply + "' > " + (dir / "reply")), 0);
    auto serve = [&](int port) {
        // s_server sends its standard input to the client that connects; the
        // sleep keeps it open until the exchange is over.
        NTest::Run("(cat " + (dir / "reply") + "; sleep 5) | timeout 8 openssl s_server -quiet -naccept 1 -accept " +
                   std::to_string(port) + " -cert " + cert + " -key " + key + " >/dev/null 2>&1 &");
    };
    auto freePort = [] {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        ::close(fd);
        return static_cast<int>(ntohs(addr.sin_port));
    };
    auto waitListening = [](int port) {
        for (int i = 0; i < 100; ++i) {
            // Probing would use up the one accept; look at the listening table instead.
            char hex[8];
            std::snprintf(hex, sizeof hex, ":%04X", port);
            if (NTest::Run("grep -q '" + std::string(hex) + " 0*:0000 0A' /proc/net/tcp /proc/net/tcp6") == 0)
                return true;
            ::usleep(50000);
        }
        return false;
    };
    CString fs, fc;
    CGKey lib;
    ASSERT_TRUE(lib.OpenVestral(CString(), true));
    // Relaxing names one host; the same server under another name is checked.
    ASSERT_TRUE(lib.SetTagCString(L"SoapInsecureHost", L"localhost"));
    const int p1 = freePort();
    serve(p1);
    ASSERT_TRUE(waitListening(p1));
    {
        CGSoapServer soap(CString::FromUtf8("https://127.0.0.1:" + std::to_string(p1) + "/"), false, CString());
        soap.InitX(L"", L"", 5000);
        try {
            soap.DoRequestX(Request(L"x"), &fs, &fc);
            ADD_FAILURE() << "untrusted certificate accepted";
        } catch (const CGSoapServerException& e) {
            EXPECT_GE(e.GetMessage().Find(L"certificate"), 0) << e.GetMessage().ToUtf8();
        }
    }
    ASSERT_TRUE(lib.SetTagCString(L"SoapInsecureHost", L""));
    ASSERT_TRUE(lib.SetTagCString(L"SoapCAFile", CString::FromUtf8(cert)));
    const int p2 = freePort();
    serve(p2);
    ASSERT_TRUE(waitListening(p2));
    {
        CGSoapServer soap(CString::FromUtf8("https://127.0.0.1:" + std::to_string(p2) + "/"), false, CString());
        soap.InitX(L"", L"", 5000);
        IXMLDOMDocument2Ptr r = soap.DoRequestX(Request(L"x"), &fs, &fc);
        EXPECT_TRUE(r->selectSingleNode(L"/soapenv:Envelope/soapenv:Body/ok"));
    }
    // The named test host goes unchecked even without its CA.
    ASSERT_TRUE(lib.SetTagCString(L"SoapCAFile", L""));
    ASSERT_TRUE(lib.SetTagCString(L"SoapInsecureHost", L"127.0.0.1"));
    const int p3 = freePort();
    serve(p3);
    ASSERT_TRUE(waitListening(p3));
    CGSoapServer soap(CString::FromUtf8("https://127.0.0.1:" + std::to_string(p3) + "/"), false, CString());
    soap.InitX(L"", L"", 5000);
    IXMLDOMDocument2Ptr r = soap.DoRequestX(Request(L"x"), &fs, &fc);
    EXPECT_TRUE(r->selectSingleNode(L"/soapenv:Envelope/soapenv:Body/ok"));
}

} // namespace

// A server that streams `total` bytes of body after its head and counts what
// the client took before it hung up.
class CFloodServer {
public:
    CFloodServer(std::string head, std::size_t total) : m_head(std::move(head)), m_total(total) {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        ::listen(m_fd, 1);
        m_thread = std::thread([this] { Serve(); });
    }
    ~CFloodServer() {
        Sent();
        ::close(m_fd);
    }
    CString Url() const { return CString::FromUtf8("http://127.0.0.1:" + std::to_string(m_port) + "/service"); }
    // The bytes of body that left before the client hung up, once it has.
    std::size_t Sent() {
        if (m_thread.joinable()) m_thread.join();
        return m_sent;
    }

private:
    void Serve() {
        const int c = ::accept(m_fd, nullptr, nullptr);
        if (c < 0) return;
        char buf[65536];
        if (::read(c, buf, sizeof buf) <= 0) {} // the request; its content does not matter here
        ::send(c, m_head.data(), m_head.size(), MSG_NOSIGNAL);
        std::memset(buf, '<', sizeof buf);
        while (m_sent < m_total) {
            const ssize_t n = ::send(c, buf, std::min(sizeof buf, m_total - m_sent), MSG_NOSIGNAL);
            if (n <= 0) break;
            m_sent += static_cast<std::size_t>(n);
        }
        ::close(c);
    }

    std::string m_head;
    std::size_t m_total;
    std::size_t m_sent = 0;
    int m_fd = -1;
    int m_port = 0;
    std::thread m_thread;
};

TEST_F(SoapTest, RepliesOverTheBoundAreRefusedEarly) {
    CGKey lib;
    ASSERT_TRUE(lib.OpenVestral(CString(), true));
    ASSERT_TRUE(lib.SetTagDWORD(L"SoapMaxReplyBytes", 1u << 20));
    constexpr std::size_t kHalfGig = std::size_t{512} << 20;
    // A declared length over the bound, and a body that only ends with the connection.
    const std::string heads[] = {
        "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(kHalfGig) + "\r\n\r\n",
        "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\n\r\n"};
    for (const auto& head : heads) {
        SCOPED_TRACE(head);
        CFloodServer server(head, kHalfGig);
        CGSoapServer soap(server.Url(), false, CString());
        soap.InitX(L"", L"", 20000);
        CString fs, fc;
        try {
            soap.DoRequestX(Request(L"x"), &fs, &fc);
            ADD_FAILURE() << "a reply over the bound was taken";
        } catch (const CGSoapServerException& e) {
            EXPECT_NE(e.GetMessage().Find(L"larger than 1048576 bytes"), -1) << e.GetMessage().ToUtf8();
        }
        // Socket buffers hold a few megabytes at most: the client stopped reading long before the end.
        EXPECT_LT(server.Sent(), std::size_t{64} << 20);
    }
}

TEST_F(SoapTest, AReplyThatIsNotXmlIsShownCut) {
    const std::string junk(100000, 'x');
    CTestServer server({Reply(200, junk)});
    CGSoapServer soap(server.Url(), false, CString());
    soap.InitX(L"", L"", 5000);
    CString fs, fc;
    try {
        soap.DoRequestX(Request(L"x"), &fs, &fc);
        ADD_FAILURE() << "junk taken for a response";
    } catch (const CGSoapInvalidResponse& e) {
        const CString message = e.GetMessage();
        EXPECT_LT(message.GetLength(), 400);
        EXPECT_NE(message.Find(L"(100000 bytes in all)"), -1) << message.ToUtf8();
    }
}
