// CLVTooltabsInfo: the information pane above the tool tabs' cards. It
// shows the studies on screen formatted by the user's "InfoFormat" lines:
// one display for a single study, one page per study when there are more,
// the page following the study of the active viewport. CLVInfoDisplay is
// one such read-only display.
#pragma once

#include "widgetry/childwndex.h"
#include "widgetry/tabctrlex.h"

#include "basecraft/messages.h"
#include "basecraft/rg.h"
#include "paneforge/viewing/viewingmsgs.h"
#include "pixelvane/viewmessages.h"
#include "platform/ui/controls.h"

#include <memory>
#include <vector>

class CDStudy;
class CLVTooltabs;
class CUIViewingMgr;
class CVImageContext;

class CLVInfoDisplay : public CUIControl<CEdit> {
public:
    static constexpr UINT kPageId = 576;
    // A read-only multi-line edit over parent's client area.
    BOOL Create(CWnd* parent, const RG<CString>* formatLines);
    void SetFormatLines(const RG<CString>* formatLines) { m_formatLines = formatLines; }
    // Nothing when study is already shown, unless forced.
    void SetStudy(CDStudy* study, bool force);
    CDStudy* GetStudy() const { return m_study; }
    void Refresh();

private:
    CDStudy* m_study = nullptr;
    const RG<CString>* m_formatLines = nullptr;
};

class CLVTooltabsInfo : public CUIChildWndEx,
                        public TIObserver<CVMsgActiveViewingContext>,
                        public TIObserver<CUIMsgStudyChanged>,
                        public TIObserver<CUIMsgSelectStudy> {
public:
    CLVTooltabsInfo();
    ~CLVTooltabsInfo() override;

    BOOL Create(CLVTooltabs* tooltabs);
    void SetStudies(const RG<CDStudy*>& studies);

    void OnNotify(const CUIMsgSelectStudy& message) override;
    void OnNotify(const CVMsgActiveViewingContext& message) override;
    void OnNotify(const CUIMsgStudyChanged& message) override;

    // The single display, the page control and the studies with pages.
    CLVInfoDisplay& GetSingleDisplay() { return m_single; }
    CUITabCtrlEx& GetPages() { return m_pages; }
    const RG<CDStudy*>& GetStudyList() const { return m_studies; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;

private:
    void SwitchToMultiReport();
    void SwitchToSingleReport();
    void SetStudyList(const RG<CDStudy*>& studies);
    void SelectTab(CVImageContext* context);
    void ReleasePages();
    void AttachSelectStudy(CUIViewingMgr* manager);
    void DetachSelectStudy();

    RG<CString> m_formatLines;
    CLVInfoDisplay m_single;
    CUITabCtrlEx m_pages;
    std::vector<std::unique_ptr<CLVInfoDisplay>> m_displays;
    RG<CDStudy*> m_studies;
    CDStudy* m_current = nullptr;
    CUIViewingMgr* m_selectSubject = nullptr;
    bool m_contextAttached = false;
};
