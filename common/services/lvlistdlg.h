// CLVListDlg: a child dialog that holds one worklist control showing one
// view. It registers the control with the worklist-control manager, makes it
// the active control whenever the control is activated, and hands the
// manager back its default control when the control goes. Modules derive
// their list dialogs from it.
#pragma once

#include "basecraft/messages.h"
#include "basecraft/refobject.h"
#include "orderlink/risenums.h"
#include "widgetry/childwndex.h"

class CUIQueueGrid;
class IRisMetaListItem;
class IUIWLView;
struct CUIWLEvent;

class CLVListDlg : public CUIChildWndEx, public TIObserver<CUIWLEvent> {
public:
    // The dialog's template and its worklist control's id.
    static constexpr UINT kTemplateId = 30408;
    static constexpr UINT kQueueGridId = 30513;

    // Without a view the dialog shows a new default study view. No window yet.
    explicit CLVListDlg(ref_ptr<IUIWLView> view);
    ~CLVListDlg() override;
    CLVListDlg(const CLVListDlg&) = delete;
    CLVListDlg& operator=(const CLVListDlg&) = delete;

    // Null until the dialog's window was initialised; no reference added.
    CUIQueueGrid* GetQueueGrid() const { return m_queueGrid.get(); }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    // Makes the control and activates it.
    BOOL OnInitDialog() override;

    // Makes the control when there is none; activates it either way.
    virtual void CreateQueueGrid();
    // Unregisters the control and lets it go; when it was the active one the
    // default control takes over and the dialog's parent owner the focus.
    virtual void RemoveQueueGrid();

    // The first view of the view manager with the description (any letter
    // case) becomes the dialog's view; false when there is none. A control
    // that exists keeps its view.
    bool SetInitialView(const CString& description);
    // The RIS meta-list item of the type whose UID is the view's list UID; null when there is none.
    ref_ptr<IRisMetaListItem> GetRisMetaListItem(ERisListType type) const;
    // The same of any type.
    ref_ptr<IRisMetaListItem> GetRisMetaListItem() const;

    // The control's activation makes it the manager's active control.
    void OnNotify(const CUIWLEvent& event) override;

private:
    ref_ptr<IRisMetaListItem> FindMetaListItem(const ERisListType* type) const;

    ref_ptr<CUIQueueGrid> m_queueGrid;
    ref_ptr<IUIWLView> m_view;
};
