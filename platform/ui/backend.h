// The seam between the window layer and a window toolkit. The layer keeps
// every window's state (handle, tree, id, style, place, text, font, the
// controls' contents); a backend gives each window a peer that shows it
// and reports the user's input back as window messages. Without a backend
// the layer runs headless: windows, dialogs, routing and layout work, and
// nothing is shown.
#pragma once

#include "platform/cstring.h"
#include "platform/ui/dc.h"
#include "platform/ui/uitypes.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class COleDataSource;
class COleDropTarget;
class CWinApp;
class CWnd;
class IGMessagePump;

struct CHOOSEFONTW;

namespace NUi {

// What of a window's state changed, for its peer to show.
enum class ESync {
    Text, // window text
    Font,
    Check, // a button's check state
    Items, // a list's or combo box's items
    Selection, // a list's or combo box's selection
    Menu, // the frame's menu or its items' states
    Style, // style bits (read-only edits, default buttons)
    Image, // a static's icon
    Dropped, // a combo box's list opened or closed
};

class IWndPeer {
public:
    // Destroys the toolkit's widget.
    virtual ~IWndPeer() = default;
    // The outer rectangle: in the parent's client coordinates for a child
    // window, in screen coordinates for a top-level one.
    virtual void SetGeometry(const CRect& rect) = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual void Sync(ESync what) = 0;
    // Repaints the area (client coordinates; null: all) at the next chance.
    virtual void Invalidate(const CRect* rect) = 0;
    // Repaints what is invalid now.
    virtual void Update() = 0;
    virtual void SetFocus() = 0;
    virtual void SetCapture(bool on) = 0;
    // Puts the widget directly behind the other one among its siblings.
    virtual void StackUnder(IWndPeer* other) = 0;
    // Puts the widget in front of its siblings.
    virtual void Raise() {}
    // Puts the widget behind its siblings.
    virtual void Lower() {}
    // The area of the outer rectangle that the toolkit keeps (a frame's
    // menu bar): the client rectangle is the outer one less these margins.
    virtual CRect GetClientMargins() const { return CRect(); }
    // The pixels the window paints on; null for the toolkit's own controls.
    virtual CPixels* GetBackingStore() { return nullptr; }
    // During WM_PAINT, the area being painted (client coordinates, not
    // empty); empty outside painting.
    virtual CRects GetPaintArea() const { return {}; }
    // Shows what was drawn on the backing store inside the rectangle now,
    // without painting the window again (except what is invalid there).
    virtual void Present(const CRect& rect) { (void)rect; }

    // The non-client area of a child window, between its outer rectangle
    // and its client area. A peer made for a window that had one at its
    // creation shows it; a window without one at its creation never gets one
    // shown (the layer still keeps its client rectangle).
    // The widths of the area on each side changed.
    virtual void SetFrameMargins(const CRect& margins) { (void)margins; }
    // The pixels of the whole window (window coordinates) that the
    // non-client area is painted on; null when the peer shows no such area.
    virtual CPixels* GetWindowStore() { return nullptr; }
    // During WM_NCPAINT, the part of the area being painted (window
    // coordinates, not empty); empty outside that painting.
    virtual CRects GetFramePaintArea() const { return {}; }
    // Repaints the non-client area at the next chance (Update paints it now).
    virtual void InvalidateFrame() {}
    // Shows what was drawn on the window's pixels inside the rectangle (window coordinates) now.
    virtual void PresentWindow(const CRect& rect) { (void)rect; }
    // While on, presses of the pointer on the window and on its children
    // reach the window under them instead (a toolbar being customised
    // takes the presses on its window buttons so as to drag them).
    virtual void SetMouseThrough(bool on) { (void)on; }
    // Where the toolkit draws item index of a control it draws itself (a
    // tab of a tab bar), in client coordinates; false when it draws no such item.
    virtual bool GetItemRect(int index, CRect* rect) const {
        (void)index, (void)rect;
        return false;
    }
    // A window whose parent's widget is made anew (it got another parent)
    // keeps its own widget where the peer can carry it over, with what it
    // shows (a web page with its script's state): Park takes the widget out
    // of its parent's before that goes, false when the peer cannot and is
    // made anew; Unpark puts it into the widget of the window's parent now.
    virtual bool Park() { return false; }
    virtual void Unpark() {}
};

// A screen as its display mode describes it.
struct CScreenMode {
    CRect rect; // in virtual-screen coordinates
    CRect workArea; // without panels and docks
    int bitsPerPixel = 32;
    int refreshHz = 60;
    CSize physicalMm{}; // the visible area in millimetres; 0 when the screen does not tell
};

// What a file dialog asks and, after it, what the user chose.
struct CFileChoice {
    bool open = true; // false: a file to save
    CString title; // empty: the toolkit's
    CString path; // the initial folder or file; the chosen full path afterwards
    CString defaultExt; // added to a typed name without extension
    // Descriptions with their patterns ("*.txt;*.log"); an empty pattern lists every file.
    std::vector<std::pair<CString, CString>> filters;
    bool mustExist = false; // open: only existing files
    bool confirmOverwrite = false; // save: asks before taking an existing file
};

class IUiBackend {
public:
    virtual ~IUiBackend() = default;
    // A peer for a window that has just got its handle, class, style,
    // parent and place; null for a window the toolkit does not show.
    virtual std::unique_ptr<IWndPeer> CreatePeer(CWnd* wnd) = 0;
    virtual std::unique_ptr<IDCImpl> CreateDCImpl(CPixels* pixels) = 0;
    virtual CSize TextExtent(const LOGFONTW& font, const CString& text) = 0;
    virtual TEXTMETRICW Metrics(const LOGFONTW& font) = 0;
    // The screens' rectangles, the primary first.
    virtual std::vector<CRect> GetScreens() = 0;
    // The screens with their modes, in the order of GetScreens.
    virtual std::vector<CScreenMode> GetScreenModes() {
        std::vector<CScreenMode> modes;
        for (const CRect& r : GetScreens()) modes.push_back({r, r});
        return modes;
    }
    virtual COLORREF GetSysColor(int index) = 0;
    // Shows a popup menu at a screen point and waits for the choice: the
    // command id, or 0 when the user chose nothing.
    virtual UINT TrackPopupMenu(HMENU menu, int x, int y, CWnd* owner) = 0;
    // The pump of the application's loop on the toolkit's event processing.
    virtual std::unique_ptr<IGMessagePump> CreatePump() = 0;
    virtual void Beep() {}
    // The clipboard's text; false when it holds none.
    virtual bool GetClipboardText(CString* text) {
        (void)text;
        return false;
    }
    // Puts data of a clipboard format on the desktop's clipboard (CF_DIB as
    // an image, CF_UNICODETEXT as text); false for a format it cannot take.
    virtual bool SetClipboardData(UINT format, const void* data, std::size_t size) {
        (void)format, (void)data, (void)size;
        return false;
    }
    // The print-setup dialog: the user picks one of the printer names,
    // starting at *index; false when cancelled.
    virtual bool ChoosePrinter(const std::vector<CString>& names, int* index, CWnd* owner) {
        (void)names, (void)index, (void)owner;
        return false;
    }
    // Paints the windows that wait for it (shown again or invalidated)
    // without taking input or running the thread's messages: a long task of
    // the interface thread calls it now and then.
    virtual void PaintWaiting() {}
    // Whether the key (VK_SHIFT, VK_CONTROL, VK_MENU) is held down now.
    virtual bool IsKeyDown(int virtualKey) {
        (void)virtualKey;
        return false;
    }
    // Whether the key (VK_SHIFT, VK_CONTROL, VK_MENU) was down when the key
    // event being handled happened (the user may have let go since).
    virtual bool WasKeyDownAtInput(int virtualKey) { return IsKeyDown(virtualKey); }
    // Whether the lock key (VK_CAPITAL, VK_NUMLOCK, VK_SCROLL) is switched on.
    virtual bool IsKeyToggled(int virtualKey) {
        (void)virtualKey;
        return false;
    }
    // The standard font dialog, modal: true when the user chose a font,
    // which is then in the record, its size and colour.
    virtual bool ChooseFont(CHOOSEFONTW& choice, CWnd* parent) {
        (void)choice;
        (void)parent;
        return false;
    }
    // The folder browser, modal over the owner: true when the user chose a
    // folder, which is then in path (it starts there). A non-empty root
    // keeps the choice inside that folder. The browser opens with its size
    // and font scaled by the factor, centred over its owner.
    virtual bool BrowseForFolder(const CString& title, CString* path, const CString& root, CWnd* owner, double scale) {
        (void)title, (void)path, (void)root, (void)owner, (void)scale;
        return false;
    }
    // The file dialog, modal over the owner: true when the user chose a file, then in choice.path.
    virtual bool ChooseFile(CFileChoice& choice, CWnd* owner) {
        (void)choice, (void)owner;
        return false;
    }
    // Shows a standard cursor (IDC_ id; 0 hides it) over the window under the pointer.
    virtual void SetCursor(UINT standardId) { (void)standardId; }
    // Shows a cursor of 32-bit pixels (0xAARRGGBB) with its hot spot, the same way.
    virtual void SetImageCursor(const CPixels& pixels, CPoint hotSpot) { (void)pixels, (void)hotSpot; }
    // Drags over the window's client area go to the target from now on,
    // until revoked; false when the toolkit does not show the window.
    virtual bool RegisterDropTarget(CWnd* wnd, COleDropTarget* target) {
        (void)wnd, (void)target;
        return false;
    }
    virtual void RevokeDropTarget(CWnd* wnd) { (void)wnd; }
    // The modal drag of the data from the window: the effect chosen (a
    // DROPEFFECT), 0 when refused or cancelled.
    virtual DWORD DoDragDrop(CWnd* source, const COleDataSource& data, DWORD allowed) {
        (void)source, (void)data, (void)allowed;
        return 0;
    }
};

// The backend of the process; installed once at start-up, before the first
// window, and removed with null after the last.
void SetBackend(IUiBackend* backend);
IUiBackend* GetBackend();
// A step of the backend's start that runs on a thread of its own while the
// program goes on (a toolkit cache read before its first use): the first
// GetBackend after it, from any thread, calls wait, which returns once the
// step has ended; AwaitBackendStart does so at once. Toolkit code outside
// the backend's interface calls AwaitBackendStart before the toolkit.
void SetBackendStart(std::function<void()> wait);
void AwaitBackendStart();

// The backend tells that screens came, went or changed. The listeners run
// first (models of the screens rebuild); then top-level windows left off
// every screen move onto the primary one (and back to where they were
// once that place is on a screen again), and all windows of the thread get
// WM_DISPLAYCHANGE (bits per pixel; the primary screen's size).
void OnDisplayChange();
void AddDisplayChangeListener(std::function<void()> listener);
// GetDeviceCaps of the screen under a window (the primary one without):
// sizes from the screen's physical size, 96 pixels per inch when it has none.
int ScreenDeviceCaps(int index, const CWnd* wnd);
// The same of one screen mode; a screen of 8 bits per pixel is a palette device.
int ScreenModeCaps(int index, const CScreenMode& screen);

} // namespace NUi
