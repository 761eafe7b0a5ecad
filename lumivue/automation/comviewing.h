// The Viewing automation object, a forwarder to the viewer module's command
// handler (service id 14) whose calls on the object's event dispatcher
// become the Viewing events, and the Viewport objects that stand for the
// viewports of the active viewing area.
#pragma once

#include "lumivue/automation/commoduleobjects.h"

class CLVMsgViewportDestroy;
class CUIViewport;

// ComNavigated, sent by a Viewing object to itself.
class CMsgComNavigated {};

class CComViewing final : public TLVComObject<IViewing4>,
                          public CLVComChild,
                          public ILVComViewEventDispatcher,
                          public TIObserver<CMsgComNavigated>,
                          public TSubject<CMsgComNavigated> {
public:
    CComViewing();
    ~CComViewing() override;

    HRESULT get_Application(IDispatch** out) override;
    HRESULT get_LastError(BSTR* out) override;
    HRESULT get_CurrentlyViewedItems(VARIANT* uids) override;
    HRESULT GoBack(ESaveBehavior save, BSTR studyStatus) override;
    HRESULT View(VARIANT uids, BSTR hangingProtocol, ESaveBehavior save, BSTR studyStatus) override;
    HRESULT get_Viewports(EViewportState state, VARIANT* viewports) override;
    HRESULT PreviousItem(BSTR hangingProtocol, ESaveBehavior save, BSTR studyStatus) override;
    HRESULT NextItem(BSTR hangingProtocol, ESaveBehavior save, BSTR studyStatus) override;
    HRESULT Query(BSTR level, VARIANT tags, VARIANT values, VARIANT* uids) override;
    HRESULT GetInfo(BSTR uids, VARIANT tags, VARIANT* info) override;

    void UserNavigated() override;
    bool UserClickedNext() override;
    bool UserClickedPrev() override;
    bool UserClickedBack() override;
    void StudyChanged(SLVComStudyChange change) override;
    void ComNavigated() override;
    void OnNotify(const CMsgComNavigated& message) override;

private:
    // E_ABORT with the member's text during an event in non-server mode.
    HRESULT Refused(const wchar_t* member);
    HRESULT NoHandler();

    TLVComModuleHandler<ILVComViewCommandHandler> m_module{QI_COM_VIEW_COMMAND_HANDLER};
};

class CComViewport final : public TLVComObject<IViewport>, public TIObserver<CLVMsgViewportDestroy> {
public:
    // Stands for the viewport (null for none).
    explicit CComViewport(CUIViewport* viewport);
    ~CComViewport() override;

    HRESULT get_LastError(BSTR* out) override;
    HRESULT GetInfo(VARIANT tags, VARIANT* info) override;
    // Only inside the export folder (ExportFolder()); any other path fails
    // and nothing is written.
    HRESULT SaveImageAsBitmap(BSTR fileName, LONG fullSize) override;

    void OnNotify(const CLVMsgViewportDestroy& message) override;

    // The application key's "AutomationExportFolder", default
    // "%DATADIR%\export", macros expanded.
    static CString ExportFolder();
    // The file a client named, inside the folder: relative names are taken
    // from the folder, and nothing that leaves it ("..", a link out) is
    // accepted. Empty when the name is refused.
    static CString FileInExportFolder(const CString& folder, const CString& name);

private:
    void Bind(CUIViewport* viewport);

    CUIViewport* m_viewport = nullptr;
    TLVComModuleHandler<ILVComViewCommandHandler> m_module{QI_COM_VIEW_COMMAND_HANDLER_2};
};
