// A template dialog shown modally on a real display, for the screenshot
// test: the standard controls of a template and a window that paints
// itself through CDC. The test grabs the dialog and then presses Escape,
// which must end the dialog with IDCANCEL (exit code 0).
#include "platform/ui/controls.h"
#include "platform/ui/dc.h"
#include "platform/ui/dialog.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/winapp.h"

#include <cstdio>

namespace {

// Shows one modal dialog and turns the way it ended into an exit code: 0 for IDCANCEL, 1 for
// another result, 2 when no display can be opened. The template supplies the standard controls,
// and OnInitDialog then fills them by id and adds the self-painting swatch, which has no template
// item.
constexpr UINT IDC_PATIENT = 1001;
constexpr UINT IDC_ANONYMISE = 1002;
constexpr UINT IDC_LOSSLESS = 1003;
constexpr UINT IDC_LOSSY = 1004;
constexpr UINT IDC_TARGETS = 1005;
constexpr UINT IDC_SWATCH = 1006;

CDialogTemplate Template() {
    CDialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    // Template rectangles are in dialog units and CRect takes edges, so the size is added to the
    // origin.
    t.rect = CRect(10, 10, 10 + 200, 10 + 120);
    t.caption = L"Study transfer";
    t.fontFace = L"DejaVu Sans";
    // The order is also the tab order. WS_GROUP on the first radio button opens the group that the
    // second one joins, so checking one clears the other.
    t.items = {
        {WC_STATIC, 0xFFFF, L"Patient:", SS_LEFT, 0, CRect(7, 9, 47, 19)},
        {WC_EDIT, IDC_PATIENT, L"", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, CRect(50, 7, 193, 19)},
        {WC_BUTTON, IDC_ANONYMISE, L"Anonymise", BS_AUTOCHECKBOX | WS_TABSTOP, 0, CRect(7, 25, 90, 35)},
        {WC_BUTTON, 0xFFFF, L"Compression", BS_GROUPBOX, 0, CRect(7, 40, 100, 80)},
        {WC_BUTTON, IDC_LOSSLESS, L"Lossless", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, CRect(14, 52, 90, 62)},
        {WC_BUTTON, IDC_LOSSY, L"Lossy", BS_AUTORADIOBUTTON, 0, CRect(14, 65, 90, 75)},
        {WC_LISTBOX, IDC_TARGETS, L"", LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 0, CRect(107, 25, 193, 80)},
        {WC_BUTTON, IDOK, L"Send", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, CRect(89, 99, 139, 113)},
        {WC_BUTTON, IDCANCEL, L"Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, CRect(143, 99, 193, 113)},
    };
    return t;
}

// Paints a level bar and a marker, as owner-drawn image controls do.
class CSwatch : public CWnd {
protected:
    void OnPaint() {
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        const int steps = 16;
        for (int i = 0; i < steps; ++i) {
            const int grey = i * 255 / (steps - 1);
            // Multiplying before dividing makes neighbouring bars share an edge, with no gap from
            // rounding: at width 100 the bars run 0 to 6, 6 to 12 and at last 93 to 100.
            const int x0 = client.Width() * i / steps, x1 = client.Width() * (i + 1) / steps;
            dc.FillSolidRect(x0, 0, x1 - x0, client.Height(), RGB(grey, grey, grey));
        }
        CPen pen(PS_SOLID, 2, RGB(220, 40, 40));
        CPen* old = dc.SelectObject(&pen);
        // Without a brush the ellipse is only an outline and the bars stay visible inside it.
        dc.SelectNullBrush();
        dc.Ellipse(client.Width() / 2 - 6, 2, client.Width() / 2 + 6, client.Height() - 2);
        // The pen is destroyed before the device context, so it must not stay selected.
        dc.SelectObject(old);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSwatch, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

class CTransferDialog : public CDialog {
public:
    CSwatch swatch;

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        SetDlgItemText(IDC_PATIENT, L"DOE^JANE");
        CheckDlgButton(IDC_ANONYMISE, BST_CHECKED);
        CheckDlgButton(IDC_LOSSLESS, BST_CHECKED);
        if (CWnd* list = GetDlgItem(IDC_TARGETS)) {
            for (const wchar_t* ae : {L"PACS_MAIN", L"ARCHIVE", L"CARDIO_WS"})
                list->SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ae));
            // The index counts from 0 and the list is unsorted, so this selects ARCHIVE.
            list->SendMessage(LB_SETCURSEL, 1);
        }
        CRect band(7, 84, 193, 93);
        // The band is given in dialog units like the template's items, but Create wants pixels.
        MapDialogRect(&band);
        swatch.Create(WC_WND, L"", WS_CHILD | WS_VISIBLE, band, this, IDC_SWATCH);
        return TRUE;
    }
};

} // namespace

int main() {
    CWinApp app(L"Lumivue screenshot");
    if (!NUi::InstallQtBackend(&app)) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    INT_PTR result = -1;
    {
        // The block destroys the dialog and its swatch before the backend is removed.
        CTransferDialog dialog;
        dialog.InitModalIndirect(Template());
        result = dialog.DoModal();
    }
    NUi::RemoveQtBackend();
    std::printf("dialog result %d\n", static_cast<int>(result));
    std::fflush(stdout);
    return result == IDCANCEL ? 0 : 1;
}
