// The viewer's viewing-area window: the application's seven picture
// buttons ahead of the framework's own.
#include "common/desktop/lvviewport.h"

#include "widgetry/bitmapbutton.h"
#include "widgetry/wndmove.h"

// Previous and next series, the same a page on, previous and next worklist
// item, and the button that closes the viewer.
const CLVViewingAreaWnd::CButtonDef CLVViewingAreaWnd::BUTTONS[BUTTON_COUNT] = {
    {30133, 30024}, {30134, 30023}, {30135, 30026}, {30136, 30025}, {30118, 30004}, {30117, 30006}, {30514, 30008}};

CLVViewingAreaWnd::CLVViewingAreaWnd() = default;

CLVViewingAreaWnd::~CLVViewingAreaWnd() = default;

void CLVViewingAreaWnd::CreateButtons() {
    for (const CButtonDef& def : BUTTONS) {
        auto button = std::make_unique<CUIControl<CUIBitmapButton>>();
        if (button->Create(L"", WS_CHILD | BS_BITMAP | BS_OWNERDRAW, CRect(0, 0, 10, 10), this, def.commandId)) {
            button->PerformRescale();
            button->LoadBitmapW(def.bitmapId);
        }
        m_buttons.Add(button.get());
        m_ownedButtons.push_back(std::move(button));
    }
    CUIViewingAreaWnd::CreateButtons();
}
