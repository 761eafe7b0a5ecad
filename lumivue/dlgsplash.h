// CDlgSplash: the small window that shows the product's picture and one
// line of what the program is doing while it starts and while it exits.
// It is modeless, takes no input, sits in the middle of the monitor that
// holds the program's start-up position and grows with a picture larger
// than its template's place for it, never shrinking.
#pragma once

#include "platform/cstring.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "widgetry/staticbitmap.h"

class CDlgSplash : public CDialog {
public:
    CDlgSplash() = default;
    // Destroys the window when it is still there.
    ~CDlgSplash() override;
    CDlgSplash(const CDlgSplash&) = delete;
    CDlgSplash& operator=(const CDlgSplash&) = delete;

    // Creates and shows the window with the bitmap of the id, painted at
    // once: the start keeps the user-interface thread busy afterwards.
    // False when the window cannot be made.
    bool Show(UINT bitmapId);
    // Shown at once when the window is there, else once it is.
    void SetText(const CString& text);
    const CString& GetText() const { return m_text; }

protected:
    void DoDataExchange(CDataExchange* dx) override;

private:
    CStatic m_textCtrl;
    CUIStaticBitmap m_bitmapCtrl;
    CString m_text;
};
