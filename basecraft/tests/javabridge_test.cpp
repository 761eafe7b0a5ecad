// The Java bridge against the installed JDK: start-up failures, the VM's
// options (heap, class path, debug agent on the loopback address only),
// String and boolean calls, Java exceptions and a missing class.
#include "basecraft/javabridge.h"

#include "basecraft/gkey.h"
#include "basecraft/userinfo.h"
#include "registry_fixture.h"
#include "testsupport/freshprocess.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

// The Java VM's threads guard their stacks in ways that LeakSanitizer's
// exit scan cannot walk, and its runtime library allocates for good when it
// loads: a process that may start the VM runs without the leak check. CTest
// runs every test alone, so the other tests of this program keep it.
// Called while the sanitizer starts, before its own interceptors work:
// raw system calls, a static buffer and no library string functions.
namespace {
__attribute__((no_sanitize("address", "undefined"))) bool Contains(const char* text, const char* part) {
    for (; *text; ++text) {
        int i = 0;
        while (part[i] && text[i] == part[i]) ++i;
        if (!part[i]) return true;
    }
    return false;
}
__attribute__((no_sanitize("address", "undefined"))) const char* After(const char* text, const char* part) {
    for (; *text; ++text) {
        int i = 0;
        while (part[i] && text[i] == part[i]) ++i;
        if (!part[i]) return text + i;
    }
    return nullptr;
}
} // namespace

extern "C" __attribute__((no_sanitize("address", "undefined"))) const char* __lsan_default_options() {
    static char cmdline[4096];
    const long fd = ::syscall(SYS_openat, AT_FDCWD, "/proc/self/cmdline", O_RDONLY);
    long size = fd >= 0 ? ::syscall(SYS_read, fd, cmdline, sizeof cmdline - 1) : -1;
    if (fd >= 0) ::syscall(SYS_close, fd);
    if (size < 0) size = 0;
    cmdline[size] = '\0';
    for (long i = 0; i < size; ++i)
        if (cmdline[i] == '\0') cmdline[i] = ' ';
    const char* filter = After(cmdline, "--gtest_filter=");
    const bool onlyOthers = filter && !Contains(filter, "JavaBridge");
    return onlyOthers ? "" : "detect_leaks=0";
}

namespace {

using NTest::CLogCapture;

// The application-data folder with the test archive, for the whole process:
// the VM keeps its class path until the process ends.
const std::string& AppData() {
    static NTest::CTempDir* dir = new NTest::CTempDir;
    static const std::string path = [] {
        const std::string p = *dir / "appdata";
        NTest::Run("mkdir -p '" + p + "' && cp '" LV_JAVA_TEST_JAR "' '" + p + "/bridge.jar'");
        return p;
    }();
    return path;
}

// A port that nobody listens on at the moment.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// The local addresses ("0100007F:0414") on which sockets listen.
std::string Listening() {
    std::string out;
    for (const auto& line : NTest::ReadLines("/proc/net/tcp")) {
        char local[64], remote[64];
        unsigned state = 0;
        if (std::sscanf(line.c_str(), " %*d: %63s %63s %x", local, remote, &state) == 3 && state == 0x0A)
            out += std::string(local) + " ";
    }
    for (const auto& line : NTest::ReadLines("/proc/net/tcp6")) {
        char local[64], remote[64];
        unsigned state = 0;
        if (std::sscanf(line.c_str(), " %*d: %63s %63s %x", local, remote, &state) == 3 && state == 0x0A)
            out += std::string(local) + " ";
    }
    return out;
}

class JavaBridgeTest : public NTest::CRegistryTest {
protected:
    void SetUp() override {
        CRegistryTest::SetUp();
        m_log = std::make_unique<CLogCapture>(m_dir / "log.txt");
        NGUserInfo::SetApplicationDataURL(CString::FromUtf8(AppData()));
        SetRuntimeLib(CString::FromUtf8(LV_JVM_LIB));
        CGKey app = MachineKey();
        app.SetTagCString(L"JvmVersion", L"17");
        app.SetTagInt(L"KelviHeapSize", 64);
        app.SetTagBool(L"UseDebugger", true);
        app.SetTagInt(L"DebuggerPort", s_port);
    }
    void TearDown() override {
        m_log.reset();
        CRegistryTest::TearDown();
    }
    static void SetRuntimeLib(const CString& lib) {
        CGKey runtime;
        ASSERT_TRUE(runtime.OpenRemote(HKEY_LOCAL_MACHINE, L"SOFTWARE\\JavaSoft\\Java Runtime Environment\\17", true));
        runtime.SetTagCString(L"RuntimeLib", lib);
    }
    static std::unique_ptr<CGJavaObject> NewBridge() {
        RG<CString> classPath;
        classPath.Add(L"/opt/extra/one.jar");
        classPath.Add(L"/opt/extra/two");
        return std::make_unique<CGJavaObject>(L"", L"17", L"bridge.jar", &classPath, L"lumivue/test/Bridge");
    }
    static CString StartError() {
        try {
            NewBridge();
        } catch (const CGJavaException& e) {
            return e.GetMessage();
        }
        return L"<no error>";
    }

    // The VM starts once in a process and keeps the options it started
    // with: a test that needs it not started yet runs in a fresh process.
    template <class F>
    static void BeforeTheVmStarts(F body) {
        NTest::InFreshProcess(body);
    }

    static inline int s_port = FreePort();
    std::unique_ptr<CLogCapture> m_log;
};

// A failed start leaves nothing loaded.
TEST_F(JavaBridgeTest, StartFailuresRaiseAndLeaveNothingLoaded) {
    BeforeTheVmStarts([&] {
        const char* home = std::getenv("JAVA_HOME");
        const std::string savedHome = home ? home : "";
        ::unsetenv("JAVA_HOME");
        SetRuntimeLib(L"");
        EXPECT_EQ(CString(L"Cannot initialize JVM: registry key SOFTWARE\\JavaSoft\\Java Runtime "
                          L"Environment-RuntimeLib is empty"),
                  StartError());
        SetRuntimeLib(CString::FromUtf8(m_dir / "nowhere/libjvm.so"));
        EXPECT_EQ(CString(L"Cannot initialize JVM: failed to load jvm.dll"), StartError());
        SetRuntimeLib(CString::FromUtf8(LV_JVM_LIB));
        NGUserInfo::SetApplicationDataURL(CString::FromUtf8(m_dir / "empty"));
        EXPECT_EQ(CString::FromUtf8("Cannot initialize JVM: could not locate " + (m_dir / "empty") + "/bridge.jar"),
                  StartError());
        EXPECT_EQ(nullptr, CGJvm::Instance()->GetJavaVM());
        if (home) ::setenv("JAVA_HOME", savedHome.c_str(), 1);
    });
}

// The debug agent opens a port on the loopback address in a debug build; a
// release build ignores "UseDebugger" with a warning and opens none.
TEST_F(JavaBridgeTest, VmOptionsComeFromTheSettingsAndTheDebugPortIsLocal) {
    BeforeTheVmStarts([&] {
        char hexPort[8];
        std::snprintf(hexPort, sizeof hexPort, "%04X", s_port);
        const std::string portText = ":" + std::to_string(s_port) + " ";
        std::string before;
        ASSERT_EQ(0, NTest::Run("ss -ltnH", &before));
        EXPECT_EQ(std::string::npos, before.find(portText)) << before;

        auto bridge = NewBridge();
        EXPECT_EQ(CString::FromUtf8(AppData() + "/bridge.jar:" + AppData() + ":/opt/extra/one.jar:/opt/extra/two"),
                  bridge->CallMethodX(L"property", L"java.class.path"));
        const std::string args = bridge->CallMethodX(L"vmArguments", L" ").ToUtf8();
        EXPECT_EQ(CString(L"64"), bridge->CallMethodX(L"maxHeapMB", L""));
        const std::string listening = Listening();
        std::string after;
        ASSERT_EQ(0, NTest::Run("ss -ltnH", &after));
#ifdef NDEBUG
        EXPECT_NE(std::string::npos, args.find("-Xms64M -Xmx64M")) << args;
        EXPECT_EQ(std::string::npos, args.find("-Xdebug")) << args;
        EXPECT_EQ(std::string::npos, args.find("jdwp")) << args;
        EXPECT_EQ(std::string::npos, listening.find(std::string(":") + hexPort)) << listening;
        EXPECT_EQ(std::string::npos, after.find(portText)) << after;
        EXPECT_EQ(1, m_log->Count({"UseDebugger ignored: the Java VM is debugged in debug builds only"}));
#else
        EXPECT_NE(std::string::npos, args.find("-Xms64M -Xmx64M -Xdebug")) << args;
        EXPECT_NE(std::string::npos, args.find("-Xrunjdwp:transport=dt_socket,server=y,suspend=n,address=127.0.0.1:" +
                                               std::to_string(s_port)))
            << args;
        EXPECT_NE(std::string::npos, listening.find(std::string("0100007F:") + hexPort)) << listening;
        EXPECT_EQ(std::string::npos, listening.find(std::string("00000000:") + hexPort)) << listening;
        // ss names the one new listening socket: on 127.0.0.1 only.
        EXPECT_NE(std::string::npos, after.find("127.0.0.1" + portText)) << after;
        EXPECT_EQ(after.find(portText), after.rfind(portText)) << after;
#endif
    });
}

TEST_F(JavaBridgeTest, CallsFromAnyThreadReuseTheRunningVm) {
    auto bridge = NewBridge();
    JavaVM* vm = CGJvm::Instance()->GetJavaVM();
    ASSERT_NE(nullptr, vm);
    const CString text = CString::FromUtf8("Grüße 漢字 \xF0\x9F\x98\x80 \"<&>\"");
    EXPECT_EQ(L"[" + text + L"]", bridge->CallMethodX(L"echo", text));
    EXPECT_EQ(CString(L"[]"), bridge->CallMethodX(L"echo", L""));
    EXPECT_TRUE(bridge->CallBooleanMethodX(L"isReady"));
    EXPECT_FALSE(bridge->CallBooleanMethodX(L"isBroken"));

    const int before = std::stoi(bridge->CallMethodX(L"instanceCount", L"").ToUtf8());
    auto second = NewBridge();
    EXPECT_EQ(vm, CGJvm::Instance()->GetJavaVM());
    EXPECT_EQ(before + 1, std::stoi(second->CallMethodX(L"instanceCount", L"").ToUtf8()));

    CString fromThread;
    std::thread([&] { fromThread = second->CallMethodX(L"echo", L"t"); }).join();
    EXPECT_EQ(CString(L"[t]"), fromThread);
}

TEST_F(JavaBridgeTest, JavaExceptionsMissingMethodsAndMissingClasses) {
    auto bridge = NewBridge();
    EXPECT_EQ(CString(), bridge->CallMethodX(L"fail", L"x"));
    EXPECT_EQ(1, m_log->Count({"13359", "JNI exception occurred when calling Java class: "
                                        "java.lang.IllegalStateException: refused x"}));
    EXPECT_THROW(bridge->CallBooleanMethodX(L"explode"), CGJavaException);
    EXPECT_EQ(1, m_log->Count({"13359", "java.lang.UnsupportedOperationException: no"}));
    EXPECT_THROW(bridge->CallMethodX(L"noSuchMethod", L""), CGJavaException);
    EXPECT_THROW(bridge->CallBooleanMethodX(L"echo"), CGJavaException);
    // The bridge still works after each of these.
    EXPECT_EQ(CString(L"[ok]"), bridge->CallMethodX(L"echo", L"ok"));

    try {
        CGJavaObject missing(L"", L"17", L"bridge.jar", nullptr, L"lumivue/test/Missing");
        ADD_FAILURE() << "a missing class was created";
    } catch (const CGJavaException& e) {
        EXPECT_EQ(CString(L"Cannot initialise Java object: could not locate bean (verify if jar is correct)"),
                  e.GetMessage());
    }
    EXPECT_EQ(1, m_log->Count({"13358", "Could not find class. Error message: java.lang.NoClassDefFoundError: "
                                        "lumivue/test/Missing"}));
}

} // namespace
