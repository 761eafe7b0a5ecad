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

// For a test whose private registry is set up: the application data
// folder, the data folder emptied, the installed JDK named and no answers.
inline void PrepareStandin() {
    NGUserInfo::SetApplicationDataURL(CString::FromUtf8(StandinAppData()));
    // The first folder registered stays: one for the process, emptied per test.
    static const bool registered = CGKey::AddExpand(L"DATADIR", CString::FromUtf8(StandinAppData() + "/data"));
    (void)registered;
    Run("rm -rf '" + StandinAppData() + "/data'");
    CGKey runtime;
    ASSERT_TRUE(runtime.OpenRemote(HKEY_LOCAL_MACHINE, L"SOFTWARE\\JavaSoft\\Java Runtime Environment\\17", true));
    runtime.SetTagCString(L"RuntimeLib", CString::FromUtf8(LV_JVM_LIB));
    CGKey application;
    ASSERT_TRUE(application.OpenApp(CString(), true));
    application.SetTagCString(L"JvmVersion", L"17");
    CGKey pacs;
    ASSERT_TRUE(pacs.OpenApp(L"PACS", true));
    pacs.SetTagCString(L"ProductNamespace", L"http://pacs.example/Drevant");
    Run("rm -f '" + StandinAppData() + "'/kelvfixtures/*");
}

// What the bean answers to requests of a kind (the request element's name).
inline void StandinAnswer(const std::string& kind, const std::string& text) {
    WriteFile(StandinAppData() + "/kelvfixtures/" + kind + ".xml", text);
}

// The same, a nexdata response of the body.
inline void StandinAnswerResponse(const std::string& kind, const std::string& body) {
    StandinAnswer(kind, "<?xml version=\"1.0\"?><nexdataresponse xmlns=\"x-schema:NexdataSchema.xml\" "
                        "xmlns:dx=\"http://pacs.example/Drevant\">" +
                            body + "</nexdataresponse>");
}

// The bean's records "<bean>\t<call>\t<text>" of one call, in order.
inline std::vector<std::string> StandinCalls(const std::string& call) {
    std::vector<std::string> out;
    for (const std::string& line : ReadLines(StandinAppData() + "/data/log/kelvstandin.log")) {
        const auto tab = line.find('\t');
        if (tab != std::string::npos && line.compare(tab + 1, call.size() + 1, call + "\t") == 0)
            out.push_back(line.substr(0, tab) + " " + line.substr(tab + call.size() + 2));
    }
    return out;
}

class CStandinTest : public CRegistryTest {
protected:
    void SetUp() override {
        CRegistryTest::SetUp();
        m_log = std::make_unique<CLogCapture>(m_dir / "log.txt");
        PrepareStandin();
    }
    void TearDown() override {
        m_log.reset();
        CRegistryTest::TearDown();
    }

    static void Answer(const std::string& kind, const std::string& text) { StandinAnswer(kind, text); }
    static void AnswerResponse(const std::string& kind, const std::string& body) { StandinAnswerResponse(kind, body); }
    static void AnswerFault(const std::string& kind, int hise) {
        AnswerResponse(kind, "<errorresponse hise=\"" + std::to_string(hise) +
                                 "\"><log level=\"ERROR\">no</log>"
                                 "</errorresponse>");
    }
    std::vector<std::string> Calls(const std::string& call) const { return StandinCalls(call); }

    std::unique_ptr<CLogCapture> m_log;
};

} // namespace NTest
