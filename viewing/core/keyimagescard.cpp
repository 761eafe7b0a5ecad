#include "viewing/core/keyimagescard.h"

#include "common/desktop/lvaccessors.h"
#include "paneforge/viewing/viewingmgr.h"

CViewKeyImagesDlg::CViewKeyImagesDlg() = default;

CViewKeyImagesDlg::~CViewKeyImagesDlg() = default;

bool CViewKeyImagesDlg::Create(CLVTabCtrl* tabCtrl) { return CreateImpl(tabCtrl, kTemplate, kDefaultBitmap); }

void CViewKeyImagesDlg::DoDataExchange(CDataExchange* dx) {
    CLVTabCard::DoDataExchange(dx);
    DDX_Control(dx, kComboKeyNotes, m_combo);
    DDX_Control(dx, kCmdCreate, m_create);
    DDX_Control(dx, kCmdDelete, m_delete);
    DDX_Control(dx, kCmdEdit, m_edit);
    DDX_Control(dx, kCmdKeyImagesOnly, m_keyImagesOnly);
    DDX_Control(dx, kFrame, m_frame);
}

BOOL CViewKeyImagesDlg::OnInitDialog() {
    CLVTabCard::OnInitDialog();
    CUIViewingMgr* manager = NLVAccessors::GetViewingMgr();
    if (!manager || !manager->IsAllowedToMarkImages()) {
        // Without marking only the combo box and the show button stay: the
        // button moves up into the room of the hidden ones and the frame shrinks by it.
        m_create.ShowWindow(SW_HIDE);
        m_delete.ShowWindow(SW_HIDE);
        m_edit.ShowWindow(SW_HIDE);
        // The room of the hidden rows, from the first row's top to the show
        // button's (the combo box's window spans its dropped list, so its
        // bottom says nothing of where the rows begin).
        CRect create, button, frame;
        m_create.GetWindowRect(&create);
        m_keyImagesOnly.GetWindowRect(&button);
        const int height = button.top - create.top;
        ScreenToClient(&button);
        button.OffsetRect(0, -height);
        m_keyImagesOnly.MoveWindow(&button, FALSE);
        m_frame.GetWindowRect(&frame);
        ScreenToClient(&frame);
        frame.bottom -= height;
        m_frame.MoveWindow(&frame, FALSE);
    }
    m_combo.InitSizing(0, 0, 100, 0);
    m_create.InitSizing(0, 0, 50, 0);
    m_delete.InitSizing(50, 0, 100, 0);
    m_edit.InitSizing(0, 0, 100, 0);
    m_keyImagesOnly.InitSizing(0, 0, 0, 0);
    m_frame.InitSizing(0, 0, 100, 0);
    return TRUE;
}

void CViewKeyImagesDlg::UpdateFromViewport(CUIViewport*) { UpdateDialogControls(this, FALSE); }
