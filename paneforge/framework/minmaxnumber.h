// CMinMaxNumber: a pair of numbers, a minimum and a maximum, each in an
// edit with its up-down control; its host exchanges them as "min max".
#pragma once

#include "paneforge/framework/setgetdialog.h"

#include "platform/ui/controls.h"
#include "platform/ui/updown.h"

class CMinMaxNumber : public CSetGetDialog {
public:
    // Made from its template as the parent's child with the id over the
    // rectangle (the parent's dialog units), each edit editWidth dialog
    // units wide; both ranges 0 to 32767. The style is not used.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, int editWidth);
    void SetRange(int low, int high);
    void SetPos(int minimum, int maximum);

    // "%d %d": the smaller of the two positions, then the maximum.
    void GetWindowTextW(CString& text) const override;
    // Two numbers set the positions; a text of which no number reads empties both edits.
    void SetWindowTextW(const wchar_t* text) override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    // The minimum never passes the maximum, nor the maximum the minimum.
    void OnMinSpin(NMUPDOWN* step);
    void OnMaxSpin(NMUPDOWN* step);
    void OnEditChange() { SendEnChange(); }
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }

    CSpinButtonCtrl m_minSpin;
    CSpinButtonCtrl m_maxSpin;
    CEdit m_minEdit;
    CEdit m_maxEdit;
    DECLARE_MESSAGE_MAP()
};
