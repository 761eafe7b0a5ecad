// The heavy backends of the platform layer are modules: a process that links
// the platform library maps none of their libraries until it first uses
// one, and then only that one's. A module that cannot be found fails its
// calls with ELIBACC.
#include "platform/collator.h"
#include "platform/crypto.h"
#include "platform/cstring.h"
#include "platform/http.h"
#include "platform/lasterror.h"
#include "platform/module.h"
#include "platform/platformmodule.h"
#include "platform/sdbus.h"
#include "platform/smb.h"
#include "platform/sqlitedb.h"
#include "platform/stackwalk.h"
#include "platform/xmldom.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

bool Mapped(const std::string& library) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find("/" + library) != std::string::npos) return true;
    return false;
}

// Runs the check in a child process, whose mappings no other test has
// touched; the child's exit code is the number of the first failed step.
int InChild(const std::function<int()>& check) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(check());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// Runs one test of this program in a process of its own (a new image, not
// a fork): its exit code.
int RunAlone(const char* test) {
    const std::string filter = std::string("--gtest_filter=") + test;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl("/proc/self/exe", "platform_tests", filter.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

struct SBackend {
    const char* name;
    const char* module;
    const char* library; // what the module brings into the process (the start of its file name)
    std::function<void()> use;
};

TEST(PlatformModules, EachBackendIsMappedOnlyOnceUsed) {
    const SBackend backends[] = {
        {"SMB", "libLvPlatformSmb.so", "libsmbclient.so", [] { NPlat::ShareBackend(); }},
        {"HTTP", "libLvPlatformHttp.so", "libcurl.so",
         [] {
             NPlat::SHttpPost request;
             request.url = "http://127.0.0.1:1/";
             request.timeoutMs = 2000;
             NPlat::SHttpReply reply;
             long error = 0;
             std::string text;
             NPlat::HttpPost(request, reply, &error, &text);
         }},
        {"services", "libLvPlatformSdBus.so", "libsystemd.so", [] { NPlat::ServiceManager(); }},
        {"symbols", "libLvPlatformSymbols.so", "libdw", [] { NPlat::InitSymbols(nullptr); }},
        {"crypto", "libLvPlatformCrypto.so", "libcrypto.so",
         [] {
             HCRYPTPROV prov = 0;
             if (NPlat::CryptAcquireContextW(&prov, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT))
                 NPlat::CryptReleaseContext(prov, 0);
         }},
        {"XML", "libLvPlatformXml.so", "libxml2.so",
         [] {
             IXMLDOMDocument2Ptr document;
             NPlat::CreateDOMDocument(false, &document);
         }},
        {"ICU", "libLvPlatformIcu.so", "libicui18n.so", [] { NPlat::CollateIgnoringCase(L"a", L"B"); }},
        {"SQLite", "libLvPlatformSqlite.so", "libsqlite3.so", [] { NPlat::CSqliteDb memory{CString()}; }},
    };
    // Earlier tests of this program may have used a backend (dates, XML):
    // the check then runs where nothing has.
    for (const SBackend& b : backends)
        if (Mapped(b.module)) {
            EXPECT_EQ(RunAlone("PlatformModules.EachBackendIsMappedOnlyOnceUsed"), 0);
            return;
        }
    EXPECT_EQ(InChild([&] {
                  for (const SBackend& b : backends)
                      if (Mapped(b.module) || Mapped(b.library)) return 1;
                  return 0;
              }),
              0)
        << "a backend's library is mapped before any use";
    for (const SBackend& b : backends) {
        SCOPED_TRACE(b.name);
        EXPECT_EQ(InChild([&] {
                      b.use();
                      if (!Mapped(b.module)) return 1;
                      if (!Mapped(b.library)) return 2;
                      // Only its own: the other backends stay unmapped.
                      for (const SBackend& other : backends)
                          if (&other != &b && Mapped(other.module)) return 3;
                      return 0;
                  }),
                  0);
    }
}

TEST(PlatformModules, AMissingModuleFailsItsCallsWithELIBACC) {
    NPlat::SetLastError(0);
    EXPECT_EQ(NPlat::PlatformModuleEntry("libLvPlatformNoSuchModule.so", "Anything"), nullptr);
    EXPECT_EQ(NPlat::GetLastError(), DWORD(ELIBACC));
    // A module that exists but lacks the entry point.
    NPlat::SetLastError(0);
    EXPECT_EQ(NPlat::PlatformModuleEntry("libLvPlatformSmb.so", "NoSuchEntry"), nullptr);
    EXPECT_EQ(NPlat::GetLastError(), DWORD(ELIBACC));
    EXPECT_NE(NPlat::PlatformModuleEntry("libLvPlatformSmb.so", "LvSmbShareBackend"), nullptr);
}

// The modules a workstation starts loading at once: the SQLite and XML
// modules come in on a thread of their own, and nothing else with them.
TEST(PlatformModules, TheFirstModulesLoadOnAThreadOfTheirOwn) {
    const char* const others[] = {"libLvPlatformSmb.so", "libLvPlatformHttp.so", "libLvPlatformSdBus.so",
                                  "libLvPlatformCrypto.so", "libLvPlatformIcu.so"};
    // Earlier tests of this program may have used them: the check then runs where nothing has.
    bool used = Mapped("libLvPlatformSqlite.so") || Mapped("libLvPlatformXml.so");
    for (const char* other : others) used = used || Mapped(other);
    if (used) {
        EXPECT_EQ(RunAlone("PlatformModules.TheFirstModulesLoadOnAThreadOfTheirOwn"), 0);
        return;
    }
    EXPECT_EQ(InChild([&] {
                  NPlat::StartFirstModules();
                  NPlat::StartFirstModules(); // once a process: a second start does nothing
                  for (int i = 0; i < 1000 && !(Mapped("libsqlite3.so") && Mapped("libxml2.so")); ++i)
                      std::this_thread::sleep_for(std::chrono::milliseconds(10));
                  if (!Mapped("libsqlite3.so") || !Mapped("libxml2.so")) return 1;
                  for (const char* other : others)
                      if (Mapped(other)) return 2;
                  return 0;
              }),
              0);
}

// Threads that load different modules at once each get their module's
// entry point, the same one as every other thread asking for it.
TEST(PlatformModules, ThreadsLoadDifferentModulesAtOnce) {
    constexpr int kThreads = 8;
    const char* const modules[][2] = {{"libLvPlatformSmb.so", "LvSmbShareBackend"},
                                      {"libLvPlatformHttp.so", "LvHttpPost"}};
    void* found[kThreads] = {};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            ++ready;
            while (ready.load() < kThreads) std::this_thread::yield();
            found[t] = NPlat::PlatformModuleEntry(modules[t % 2][0], modules[t % 2][1]);
        });
    for (std::thread& t : threads) t.join();
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(t);
        EXPECT_NE(found[t], nullptr);
        EXPECT_EQ(found[t], found[t % 2]);
    }
    EXPECT_NE(found[0], found[1]);
}

} // namespace

// The next definition of an interposed symbol is looked up while another
// thread loads and unloads a library, as the first throw of a process does
// while a module is being loaded: neither waits for the other for ever.
TEST(PlatformModules, NextDefinitionBesideALoadingThread) {
    EXPECT_EQ(InChild([] {
                  // A lookup and a load that wait for each other end the child here.
                  ::alarm(20);
                  const CString folder =
                      NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&NPlat::NextDefinition));
                  const CString module = folder.Left(folder.ReverseFind(L'/') + 1) + L"libLvPlatformSymbols.so";
                  std::atomic<bool> done{false};
                  std::atomic<int> loads{0};
                  std::thread loader([&] {
                      while (!done.load()) {
                          if (HINSTANCE handle = NPlat::LoadLibrary(module)) {
                              NPlat::FreeLibrary(handle);
                              ++loads;
                          }
                      }
                  });
                  int result = 0;
                  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
                  while (result == 0 && std::chrono::steady_clock::now() < end)
                      if (!NPlat::NextDefinition(reinterpret_cast<const void*>(&NPlat::NextDefinition), "__cxa_throw",
                                                 "CXXABI_1.3"))
                          result = 1;
                  done = true;
                  loader.join();
                  return result != 0 ? result : loads.load() > 0 ? 0 : 2;
              }),
              0);
}
