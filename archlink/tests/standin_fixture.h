// The client's tests against the stand-in integration bean through the real
// JNI: a private registry naming the installed JDK, the application data
// folder holding "kelvintegration.jar" and the bean's fixtures, the log
// folder where the bean records every call.
#pragma once

#include "archlink/session/kelvi.h"
#include "basecraft/gkey.h"
#include "basecraft/userinfo.h"
#include "registry_fixture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace NTest {

// The application-data folder for the whole process: the VM keeps its class
// path until the process ends.
inline const std::string& StandinAppData() {
    static CTempDir* dir = new CTempDir;
    static const std::string path = [] {
        const std::string p = *dir / "appdata";
        Run("mkdir -p '" + p + "/kelvfixtures' && cp '" LV_STANDIN_JAR "' '" + p + "/'");
        return p;
    }();
    return path;
}

class CStandinTest : public CRegistryTest {
protected:
    void SetUp() override {
        CRegistryTest::SetUp();
        m_log = std::make_unique<CLogCapture>(m_dir / "log.txt");
        NGUserInfo::SetApplicationDataURL(CString::FromUtf8(StandinAppData()));
        // The first folder registered stays: one for the process, emptied per test.
        static const bool registered = CGKey::AddExpand(L"DATADIR", CString::FromUtf8(StandinAppData() + "/data"));
        (void)registered;
        NTest::Run("rm -rf '" + StandinAppData() + "/data'");
        CGKey runtime;
        ASSERT_TRUE(runtime.OpenRemote(HKEY_LOCAL_MACHINE, L"SOFTWARE\\JavaSoft\\Java Runtime Environment\\17", true));
        runtime.SetTagCString(L"RuntimeLib", CString::FromUtf8(LV_JVM_LIB));
        MachineKey().SetTagCString(L"JvmVersion", L"17");
        MachineKey(L"PACS").SetTagCString(L"ProductNamespace", L"http://pacs.example/Drevant");
        NTest::Run("rm -f '" + StandinAppData() + "'/kelvfixtures/*");
    }
    void TearDown() override {
        m_log.reset();
        CRegistryTest::TearDown();
    }

    // What the bean answers to requests of a kind (the request element's name).
    static void Answer(const std::string& kind, const std::string& text) {
        WriteFile(StandinAppData() + "/kelvfixtures/" + kind + ".xml", text);
    }
    static void AnswerResponse(const std::string& kind, const std::string& body) {
        Answer(kind, "<?xml version=\"1.0\"?><nexdataresponse xmlns=\"x-schema:NexdataSchema.xml\" "
                     "xmlns:dx=\"http://pacs.example/Drevant\">" +
                         body + "</nexdataresponse>");
    }
    static void AnswerFault(const std::string& kind, int hise) {
        AnswerResponse(kind, "<errorresponse hise=\"" + std::to_string(hise) +
                                 "\"><log level=\"ERROR\">no</log>"
                                 "</errorresponse>");
    }

    // The bean's records "<bean>\t<call>\t<text>" of one call, in order.
    std::vector<std::string> Calls(const std::string& call) const {
        std::vector<std::string> out;
        for (const std::string& line : ReadLines(StandinAppData() + "/data/log/kelvstandin.log")) {
            const auto tab = line.find('\t');
            if (tab != std::string::npos && line.compare(tab + 1, call.size() + 1, call + "\t") == 0)
                out.push_back(line.substr(0, tab) + " " + line.substr(tab + call.size() + 2));
        }
        return out;
    }

    std::unique_ptr<CLogCapture> m_log;
};

} // namespace NTest
