// The program's stand-in in the automation server's tests: it takes the
// program's switches and does what the program's start and end do with the
// automation server. "-RegServer", "-SilentRegServer", "-UnregServer" and
// "-SilentUnregServer" register or unregister the server and end (0 on
// success, 1 on failure). Otherwise it makes a root desktop with a module
// desktop over it (the active one), sets server mode and signal exit from
// "-Embedding" and "-Automation", serves the test objects of
// testobjects.h on the session bus, prints "ready" and runs until the
// exit rule or a signal ends it.
// Test options: "--refuse-close" (the module desktop refuses to close),
// "--silent-register" (sets "SilentRegister" in the application key first),
// "--commands" (lines on standard input, run on the user-interface thread:
// "fire <event> [arguments...]" prints what firing it on the live test
// objects gave, then "done"), "--qt" (windows and message boxes are shown
// with Qt, on the display of the environment).
#include "testobjects.h"

#include "lumivue/automation/atlmfcmodule.h"
#include "lumivue/hostsysteminfo.h"

#include "basecraft/gkey.h"
#include "basecraft/guserinfo.h"
#include "basecraft/messages.h"
#include "paneforge/framework/desktop.h"
#include "paneforge/framework/monitormgr.h"
#include "paneforge/framework/monitorwnd.h"
#include "paneforge/framework/uiwinapp.h"
#include "platform/module.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/resources.h"
#include "platform/winthread.h"
#include "tagwidgets/username.h"
#include "widgetry/resourcemanager.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

class CHostDeskTop : public CUIDeskTop {
public:
    explicit CHostDeskTop(bool refuse) : m_refuse(refuse) {}
    ~CHostDeskTop() override {
        if (CHostSystemInfo::Instance()->GetActiveDeskTop() == this) CHostSystemInfo::Instance()->SetActiveDeskTop(nullptr);
    }
    CUIDeskTopWnd* NewDeskTopWnd(CUIMonitorWnd*) override { return nullptr; }
    BOOL OnViewportCmdMsg(UINT, int, void*, AFX_CMDHANDLERINFO*) override { return FALSE; }

protected:
    bool HandleLeaveDeskTop(bool flag, ESaveProtocol protocol) override {
        if (m_refuse) {
            std::printf("close refused\n");
            std::fflush(stdout);
            return false;
        }
        return CUIDeskTop::HandleLeaveDeskTop(flag, protocol);
    }

private:
    bool m_refuse;
};

// One line of standard input, run on the user-interface thread.
class CMsgCommand : public CGMsgBase {
public:
    explicit CMsgCommand(std::string line) : m_line(std::move(line)) {}
    void Send() override {
        std::unique_ptr<CMsgCommand> self(this);
        std::istringstream words(m_line);
        std::string verb, event, word;
        words >> verb >> event;
        std::vector<std::wstring> args;
        while (words >> word) args.push_back(CString::FromUtf8(word).GetString());
        if (verb == "fire")
            for (const std::string& line : NTest::FireOnLiveObjects(CString::FromUtf8(event).GetString(), args))
                std::printf("%s\n", line.c_str());
        std::printf("done\n");
        std::fflush(stdout);
    }

private:
    std::string m_line;
};

bool HasSwitch(const std::vector<std::string>& args, const char* name) {
    for (const std::string& a : args)
        if (a.size() > 1 && (a[0] == '-' || a[0] == '/') && CString::FromUtf8(a.substr(1)).CompareNoCase(CString::FromUtf8(name)) == 0)
            return true;
    return false;
}

class CHostApp : public CUIWinApp {
public:
    CHostApp(std::vector<std::string> args, CLVAtlMfcModule* module) : m_args(std::move(args)), m_module(module) {}

    bool InitInstance() override {
        m_module->SetUIThreadId(NPlat::GetCurrentThreadId());
        CHostSystemInfo::Instance()->SetCOMApp(m_module);
        if (!CUIWinApp::InitInstance()) return false;
        const bool embedding = HasSwitch(m_args, "Embedding");
        m_module->SetServerMode(embedding);
        m_module->SetSignalExit(embedding || HasSwitch(m_args, "Automation"));
        m_module->SetClassCreator(CLSID_Application, &NTest::CreateTestApplication);
        m_module->SetClassCreator(CLSID_DataSelector, &NTest::CreateTestDataSelector);
        m_module->SetClassCreator(CLSID_Viewing, &NTest::CreateTestViewing);
        if (FAILED(m_module->RegisterClassObjects())) return false;
        m_module->Lock();
        std::printf("ready\n");
        std::fflush(stdout);
        if (HasSwitch(m_args, "-commands")) {
            std::thread([] {
                for (std::string line; std::getline(std::cin, line);) (new CMsgCommand(line))->Post();
            }).detach();
        }
        return true;
    }

    CWnd* CreateMainWindow() override {
        CGKey key;
        key.OpenApp(L"Desk", true);
        m_root = new CHostDeskTop(false);
        m_root->CreatePopup(key, key, key, L"Lumivue", nullptr);
        auto* module = new CHostDeskTop(HasSwitch(m_args, "-refuse-close"));
        module->Create(m_root, key, key);
        CHostSystemInfo::Instance()->SetActiveDeskTop(module);
        return CUIMonitorMgr::Instance()->GetMainMonitorWnd();
    }

    int ExitInstance() override {
        m_module->RevokeClassObjects();
        CHostSystemInfo::Instance()->SetActiveDeskTop(nullptr);
        // The root desktop closes what is left over it, then itself.
        if (m_root) m_root->CloseDeskTop(false, CUIDeskTop::SaveOnClose);
        m_root = nullptr;
        return CUIWinApp::ExitInstance();
    }

private:
    std::vector<std::string> m_args;
    CLVAtlMfcModule* m_module;
    CUIDeskTop* m_root = nullptr;
};

// The program's bundle beside the libraries: a test program is not the program.
std::shared_ptr<const NUi::CResourceBundle> LoadLumivueBundle() {
    const std::filesystem::path lib =
        NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&CUIResourceManager::IsLanguageCode)).ToUtf8();
    CString error;
    auto bundle =
        NUi::CResourceBundle::Load(CString::FromUtf8((lib.parent_path() / "Lumivue_en-us.lvlang").string()), &error);
    if (bundle) NUi::AddResourceBundle(bundle);
    return bundle;
}

// Lines about this run for the tests, where LV_AUTOMATION_HOST_LOG names a file.
void Note(const std::string& line) {
    if (const char* file = std::getenv("LV_AUTOMATION_HOST_LOG")) {
        if (FILE* f = std::fopen(file, "a")) {
            std::fprintf(f, "%s\n", line.c_str());
            std::fclose(f);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string started = "started";
    for (const std::string& a : args) started += " " + a;
    Note(started);
    CGKey::SetAppBaseKeyName(L"Lumivue", L"8.0", L"8.0");
    // A user the program knows, so that the start asks nobody for a name.
    NVevavAzo::SetUserName(L"Automation Test");
    NVevavAzo::SetUserOrganization(L"Lumivue");
    CGUserInfo::Instance()->SetLanguage(L"en-us");
    const auto bundle = LoadLumivueBundle();

    CLVAtlMfcModule module;
    CString commandLine;
    for (const std::string& a : args) commandLine += CString::FromUtf8(a) + L" ";
    CHostApp app(args, &module);
    app.m_lpCmdLine = commandLine;
    if (HasSwitch(args, "-qt") && !NUi::InstallQtBackend(&app)) return 2;

    if (HasSwitch(args, "-silent-register")) {
        CGKey key;
        if (!key.OpenApp(CString(), true) || !key.SetTagBool(L"SilentRegister", true)) return 4;
    }
    int code;
    if (HasSwitch(args, "RegServer") || HasSwitch(args, "SilentRegServer"))
        code = module.RegisterComServer(HasSwitch(args, "SilentRegServer")) ? 0 : 1;
    else if (HasSwitch(args, "UnregServer") || HasSwitch(args, "SilentUnregServer"))
        code = module.UnregisterComServer(HasSwitch(args, "SilentUnregServer")) ? 0 : 1;
    else
        code = app.InitInstance() ? app.Run() : (app.ExitInstance(), 3);
    if (HasSwitch(args, "-qt")) NUi::RemoveQtBackend();
    if (bundle) NUi::RemoveResourceBundle(bundle.get());
    Note("ended " + std::to_string(code));
    return code;
}
