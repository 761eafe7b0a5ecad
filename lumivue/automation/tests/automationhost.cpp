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
// "--objects" serves the program's own automation objects in place of the
// test objects, over doubles of the modules' command handlers registered
// under their service ids ("--without=14,18,21" leaves those ids empty;
// "--no-com-user" logs on a user without the "ComInterfaceUser" role). Its
// commands: "app <event> [origin|state]" dispatches an Application event
// ("UserClickedExit" prints "-> true" or "-> false"), "worklist" has the
// data-selector module report a query from a worker thread, "integration
// <command> <context>" and "viewing <event>" have those modules call their
// objects back, "calls viewing" prints what the viewer's double was called
// with, a line each.
#include "comdoubles.h"
#include "testobjects.h"

#include "lumivue/automation/comapplication.h"
#include "lumivue/automation/comclasses.h"
#include "common/services/systeminfo.h"

#include "lumivue/automation/atlmfcmodule.h"
#include "lumivue/hostsysteminfo.h"

#include "basecraft/gkey.h"
#include "basecraft/guserinfo.h"
#include "basecraft/messages.h"
#include "paneforge/framework/desktop.h"
#include "paneforge/framework/desktopwnd.h"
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
    // With windows, the desktop has a frame window on its monitor window.
    CHostDeskTop(bool refuse, bool windows) : m_refuse(refuse), m_windows(windows) {}
    ~CHostDeskTop() override {
        if (CHostSystemInfo::Instance()->GetActiveDeskTop() == this) CHostSystemInfo::Instance()->SetActiveDeskTop(nullptr);
    }
    CUIDeskTopWnd* NewDeskTopWnd(CUIMonitorWnd* monitorWnd) override {
        if (!m_windows) return nullptr;
        auto* wnd = new CUIDeskTopWnd;
        if (!wnd->Create(this, monitorWnd)) {
            wnd->DestroyWindow();
            return nullptr;
        }
        return wnd;
    }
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
    bool m_windows;
};

// The modules' handlers in "--objects" mode.
struct SModules {
    NTest::CSelHandlerDouble selector;
    NTest::CViewHandlerDouble viewer;
    NTest::CIntegrationHandlerDouble integration;
    NTest::CVerdoHandlerDouble verdo;
};
SModules* g_modules = nullptr;

void RunModuleCommand(const std::string& verb, const std::string& event, const std::vector<std::wstring>& args) {
    const auto arg = [&](std::size_t i) { return i < args.size() ? args[i] : std::wstring(); };
    if (verb == "app") {
        ILVComApplicationEventDispatcher* events = CComApplicationEventDispatcher::Instance();
        const int number = args.empty() ? 0 : std::stoi(arg(0));
        if (event == "UserEnteredModule") events->UserEnteredModule(number);
        else if (event == "ComEnteredModule") events->ComEnteredModule(number);
        else if (event == "ToTop") events->ToTop();
        else if (event == "ToBack") events->ToBack();
        else if (event == "WindowStateChanged") events->WindowStateChanged(number);
        else if (event == "UserClickedExit") std::printf("UserClickedExit -> %s\n", events->UserClickedExit() ? "true" : "false");
    } else if (verb == "worklist") {
        // The module reports one query to one of the objects it was advised with.
        std::thread worker([] {
            if (!g_modules->selector.advised.empty()) g_modules->selector.advised.front()->WorklistQueried();
        });
        worker.join();
    } else if (verb == "integration") {
        BSTR command = SysAllocString(CString::FromUtf8(event).GetString());
        BSTR context = SysAllocString(arg(0).c_str());
        for (ILVComIntegrationEventDispatcher* d : std::vector(g_modules->integration.advised))
            d->UserIssuedCommand(command, context);
        SysFreeString(command);
        SysFreeString(context);
    } else if (verb == "viewing") {
        for (ILVComViewEventDispatcher* d : std::vector(g_modules->viewer.advised)) {
            if (event == "UserNavigated") d->UserNavigated();
            else if (event == "UserClickedNext") std::printf("UserClickedNext -> %s\n", d->UserClickedNext() ? "true" : "false");
            else if (event == "ComNavigated") d->ComNavigated();
            else if (event == "StudyChanged") d->StudyChanged({1, CGUID(L"1.2"), CGUID(L"1.2.3"), CGUID(L"1.2.4"), CGUID(L"1.2.5")});
        }
    } else if (verb == "calls" && event == "viewing") {
        for (const std::wstring& call : g_modules->viewer.calls) std::printf("%s\n", CString(call.c_str()).ToUtf8().c_str());
    }
}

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
        else if (g_modules)
            RunModuleCommand(verb, event, args);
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
        // The services the program's start registers for the modules.
        CHostSystemInfo* host = CHostSystemInfo::Instance();
        host->RegisterInterface(QI_SYSTEM_INFO, host->GetInfo());
        host->RegisterInterface(QI_SET_SYSTEM_INFO, host->GetSetter());
        CSystemInfo::Init(host->AsHost());
        if (HasSwitch(m_args, "-objects")) {
            NTest::LogOnWithRoles(HasSwitch(m_args, "-no-com-user") ? std::vector<CString>{}
                                                                   : std::vector<CString>{L"ComInterfaceUser"});
            RegisterModules();
            LVSetAutomationClassCreators(*m_module);
        } else {
            m_module->SetClassCreator(CLSID_Application, &NTest::CreateTestApplication);
            m_module->SetClassCreator(CLSID_DataSelector, &NTest::CreateTestDataSelector);
            m_module->SetClassCreator(CLSID_Viewing, &NTest::CreateTestViewing);
        }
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

    // The doubles under their ids, but those "--without=" names.
    void RegisterModules() {
        static SModules modules;
        g_modules = &modules;
        std::string without;
        for (const std::string& a : m_args)
            if (a.rfind("--without=", 0) == 0) without = "," + a.substr(10) + ",";
        const auto add = [&](EQueryInterface id, IGUnknown* service) {
            if (without.find("," + std::to_string(static_cast<int>(id)) + ",") == std::string::npos)
                CHostSystemInfo::Instance()->RegisterInterface(id, service);
        };
        add(QI_COM_SEL_COMMAND_HANDLER, &modules.selector);
        add(QI_COM_VIEW_COMMAND_HANDLER, &modules.viewer);
        add(QI_COM_VIEW_COMMAND_HANDLER_2, &modules.viewer);
        add(QI_COM_INTEGRATION_COMMAND_HANDLER, &modules.integration);
        add(QI_COM_VERDO_COMMAND_HANDLER, &modules.verdo);
    }

    CWnd* CreateMainWindow() override {
        CGKey key;
        key.OpenApp(L"Desk", true);
        // The program's objects on a display get windows to work on.
        const bool windows = HasSwitch(m_args, "-objects") && HasSwitch(m_args, "-qt");
        m_root = new CHostDeskTop(false, windows);
        m_root->CreatePopup(key, key, key, L"Lumivue", nullptr);
        auto* module = new CHostDeskTop(HasSwitch(m_args, "-refuse-close"), windows);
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
