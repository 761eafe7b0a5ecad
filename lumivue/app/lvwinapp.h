// CLV_WinApp: the workstation program's application object. It runs the
// start (one instance per user, folders, logging, the per-user installer,
// the host's services, the modules behind a splash, the main window, the
// automation class objects) and the exit behind a splash, in a fixed order.
#pragma once

#include "paneforge/framework/uiwinapp.h"
#include "platform/cstring.h"

#include <memory>

class CCDRomHandler;
class CLVAtlMfcModule;
namespace NPlat {
class CSingleInstance;
}
namespace NLVEmbeddedConfig {
class CLocalStoreService;
class CConnectionService;
}

class CLV_WinApp : public CUIWinApp {
public:
    // rawCommandLine: the whole command line, the program's name first.
    CLV_WinApp(const CString& rawCommandLine, CLVAtlMfcModule* automation);
    ~CLV_WinApp() override;

    bool InitInstance() override;
    int ExitInstance() override;
    // The start step the base calls: the modules, then the main window;
    // null when the start must stop.
    CWnd* CreateMainWindow() override;

    // False when the start must not go on (a registration switch, a refused
    // or unknown switch).
    bool ParseCommandLine(const CString& parameters);
    bool InitFolders();
    bool CheckInstanceAndUser();
    bool CheckMonitorConfiguration();
    bool IsViewerConfiguration() const { return m_bViewer; }

private:
    // The start's steps; false when the start must stop.
    bool StartInstance();
    // Runs the per-user settings installer and waits for it.
    void RunUserInstaller();
    // Waits for the store's service that the start set going, tells of the
    // study list it found damaged and starts the connection service beside
    // it; false, told (the splash hidden first), when the store's service
    // does not answer.
    bool AwaitServices(CWnd* splash);
    // The main window of the configuration; null, logged and told, when
    // no module gives one.
    CWnd* FindMainWindow();

    CLVAtlMfcModule* m_automation;
    std::unique_ptr<NPlat::CSingleInstance> m_instance;
    std::unique_ptr<NLVEmbeddedConfig::CLocalStoreService> m_store;
    // Started after the store, whose database service it fills.
    std::unique_ptr<NLVEmbeddedConfig::CConnectionService> m_connection;
    std::unique_ptr<CCDRomHandler> m_pCDRomHandler;
    CString m_strDrive;
    bool m_bViewer = false;
    bool m_bStarted = false;
    bool m_bAutomation = false;
    bool m_bEmbedding = false;
    bool m_bInitCounted = false;
};
