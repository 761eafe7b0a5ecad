// Qt's input events as the layer's window messages: mouse buttons, double
// clicks and the wheel with their key flags, keys as virtual keys with the
// key data and their characters, focus, and the cursor shape.
#include "platform/ui/hovertip.h"
#include "platform/ui/input.h"
#include "platform/ui/qt/qtinternal.h"
#include "platform/ui/wnd.h"
#include "platform/ui/wndstate.h"

#include <QApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QToolTip>
#include <QWheelEvent>
#include <QWidget>

#include <cmath>

namespace NUi {

WPARAM KeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    WPARAM w = 0;
    if (buttons & Qt::LeftButton) w |= MK_LBUTTON;
    if (buttons & Qt::RightButton) w |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) w |= MK_MBUTTON;
    if (mods & Qt::ShiftModifier) w |= MK_SHIFT;
    if (mods & Qt::ControlModifier) w |= MK_CONTROL;
    return w;
}

namespace {

// The widget the pointer was last reported over: SetCursor shapes it.
QPointer<QWidget> g_pointerWidget;
// Whether a key went down since Alt did (Alt's release is then no system key).
bool g_keySinceAlt = false;
// The X modifier state of the last key event (the lock keys' lamps) and its modifiers.
quint32 g_nativeModifiers = 0;
Qt::KeyboardModifiers g_keyModifiers;
constexpr quint32 kXLockMask = 0x02; // Caps Lock
constexpr quint32 kXMod2Mask = 0x10; // Num Lock, as X servers map it

UINT KeypadKey(int key) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return VK_NUMPAD0 + static_cast<UINT>(key - Qt::Key_0);
    switch (key) {
    case Qt::Key_Asterisk: return VK_MULTIPLY;
    case Qt::Key_Plus: return VK_ADD;
    case Qt::Key_Minus: return VK_SUBTRACT;
    case Qt::Key_Period:
    case Qt::Key_Comma: return VK_DECIMAL;
    case Qt::Key_Slash: return VK_DIVIDE;
    default: return 0; // the navigation keys of the keypad are the ordinary ones
    }
}

// Keys of a US keyboard by what they give with Shift: the virtual key is the key's.
UINT ShiftedKey(int key) {
    static constexpr std::pair<int, UINT> kShifted[] = {
        {Qt::Key_Exclam, '1'},         {Qt::Key_At, '2'},
        {Qt::Key_NumberSign, '3'},     {Qt::Key_Dollar, '4'},
        {Qt::Key_Percent, '5'},        {Qt::Key_AsciiCircum, '6'},
        {Qt::Key_Ampersand, '7'},      {Qt::Key_Asterisk, '8'},
        {Qt::Key_ParenLeft, '9'},      {Qt::Key_ParenRight, '0'},
        {Qt::Key_Plus, VK_OEM_PLUS},   {Qt::Key_Equal, VK_OEM_PLUS},
        {Qt::Key_Minus, VK_OEM_MINUS}, {Qt::Key_Underscore, VK_OEM_MINUS},
        {Qt::Key_Comma, VK_OEM_COMMA}, {Qt::Key_Less, VK_OEM_COMMA},
        {Qt::Key_Period, VK_OEM_PERIOD}, {Qt::Key_Greater, VK_OEM_PERIOD},
        {Qt::Key_Semicolon, VK_OEM_1}, {Qt::Key_Colon, VK_OEM_1},
        {Qt::Key_Slash, VK_OEM_2},     {Qt::Key_Question, VK_OEM_2},
        {Qt::Key_QuoteLeft, VK_OEM_3}, {Qt::Key_AsciiTilde, VK_OEM_3},
        {Qt::Key_BracketLeft, VK_OEM_4}, {Qt::Key_BraceLeft, VK_OEM_4},
        {Qt::Key_Backslash, VK_OEM_5}, {Qt::Key_Bar, VK_OEM_5},
        {Qt::Key_BracketRight, VK_OEM_6}, {Qt::Key_BraceRight, VK_OEM_6},
        {Qt::Key_Apostrophe, VK_OEM_7}, {Qt::Key_QuoteDbl, VK_OEM_7},
    };
    for (const auto& [qt, vk] : kShifted)
        if (qt == key) return vk;
    return 0;
}

UINT VirtualKey(const QKeyEvent& e) {
    const int key = e.key();
    if (e.modifiers() & Qt::KeypadModifier)
        if (const UINT vk = KeypadKey(key)) return vk;
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<UINT>('A' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<UINT>('0' + (key - Qt::Key_0));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + static_cast<UINT>(key - Qt::Key_F1);
    if (const UINT vk = ShiftedKey(key)) return vk;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Clear: return VK_CLEAR;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Help: return VK_HELP;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt:
    case Qt::Key_AltGr: return VK_MENU;
    case Qt::Key_Meta: return VK_LWIN;
    case Qt::Key_Menu: return VK_APPS;
    default: return 0;
    }
}

// The key's scan code and whether it is an extended key. X key codes are
// the kernel's key numbers plus 8, and those of the main block are the
// keyboard's scan codes; the keys of the enhanced block are mapped.
std::pair<UINT, bool> ScanCode(const QKeyEvent& e, UINT vk) {
    const quint32 native = e.nativeScanCode();
    const UINT code = native >= 8 ? static_cast<UINT>(native - 8) : 0;
    static constexpr std::pair<UINT, UINT> kEnhanced[] = {
        {96, 0x1C},  {97, 0x1D},  {98, 0x35},  {99, 0x37},  {100, 0x38}, {102, 0x47},
        {103, 0x48}, {104, 0x49}, {105, 0x4B}, {106, 0x4D}, {107, 0x4F}, {108, 0x50},
        {109, 0x51}, {110, 0x52}, {111, 0x53}, {125, 0x5B}, {126, 0x5C}, {127, 0x5D},
    };
    if (code > 0 && code < 0x59) return {code, false};
    for (const auto& [kernel, scan] : kEnhanced)
        if (kernel == code) return {scan, true};
    // Without native codes (offscreen): the enhanced keys by their virtual key.
    const bool keypad = (e.modifiers() & Qt::KeypadModifier) != 0;
    const bool enhanced = (!keypad && ((vk >= VK_PRIOR && vk <= VK_DOWN) || vk == VK_INSERT || vk == VK_DELETE)) ||
                          (keypad && (vk == VK_DIVIDE || vk == VK_RETURN)) || vk == VK_NUMLOCK || vk == VK_SNAPSHOT;
    return {0, enhanced};
}

// The character of a key that went down unconsumed: control characters for
// Ctrl with a letter or one of a few keys, else the text the keyboard gives.
std::u32string Characters(const QKeyEvent& e, UINT vk) {
    const Qt::KeyboardModifiers mods = e.modifiers();
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier)) {
        if (vk >= 'A' && vk <= 'Z') return std::u32string(1, static_cast<char32_t>(vk - 'A' + 1));
        switch (vk) {
        case VK_OEM_4: return U"\x1B";
        case VK_OEM_5: return U"\x1C";
        case VK_OEM_6: return U"\x1D";
        case VK_RETURN: return U"\n";
        case VK_BACK: return U"\x7F";
        default: return {};
        }
    }
    std::u32string out;
    for (char32_t c : e.text().toStdU32String())
        if (c != 0x7F) out.push_back(c); // Delete gives no character
    return out;
}

// A character without a key of its own (a keysym mapped for the moment, an
// input method's text) comes as this key, as the system's packet key does.
constexpr UINT kVkPacket = 0xE7;

// Whether a key event is the first report of the key, not the toolkit's
// copy handed on to a parent because the child left it unaccepted.
bool FirstKeyReport(const QKeyEvent& e) {
    static QEvent::Type lastType = QEvent::None;
    static quint64 lastTime = 0;
    static int lastKey = 0;
    const bool copy = lastType == e.type() && lastTime == e.timestamp() && lastKey == e.key();
    lastType = e.type();
    lastTime = e.timestamp();
    lastKey = e.key();
    return !copy;
}

bool ReportKey(HWND hwnd, QKeyEvent& e) {
    UINT vk = VirtualKey(e);
    if (!vk && !e.text().isEmpty()) vk = kVkPacket;
    if (!vk) return false;
    const bool down = e.type() == QEvent::KeyPress;
    g_nativeModifiers = e.nativeModifiers();
    const Qt::KeyboardModifiers mods = e.modifiers();
    g_keyModifiers = mods;
    bool alt = (mods & Qt::AltModifier) != 0;
    if (vk == VK_MENU) {
        alt = down;
        if (down && !e.isAutoRepeat()) g_keySinceAlt = false;
    } else if (down) {
        g_keySinceAlt = true;
    }
    const bool ctrl = (mods & Qt::ControlModifier) != 0;
    // Alt with a key (without Ctrl), F10, and Alt's own release after nothing else are system keys.
    const bool system = (alt && !ctrl) || vk == VK_F10 || (vk == VK_MENU && !down && !g_keySinceAlt);
    const auto [scan, extended] = ScanCode(e, vk);
    LPARAM data = 1 | static_cast<LPARAM>(scan & 0xFF) << 16;
    if (extended) data |= KF_EXTENDED_BIT;
    if (alt) data |= KF_ALTDOWN_BIT;
    if (!down || e.isAutoRepeat()) data |= KF_REPEAT_BIT;
    if (!down) data |= KF_UP_BIT;
    const UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    const bool first = FirstKeyReport(e);
    if (DeliverPeerInput(hwnd, message, vk, data)) return true;
    // The keyboard asks the focus window for a context menu with the menu
    // key (at its release) or Shift+F10; the point (-1, -1) says so.
    if (first && ((!down && vk == VK_APPS) || (down && vk == VK_F10 && (mods & Qt::ShiftModifier))) &&
        !HasPending() && IsWindow(hwnd))
        Guarded([&] {
            CWnd::FromHandle(hwnd)->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd),
                                                MAKELPARAM(0xFFFF, 0xFFFF));
        });
    if (!down) return false;
    // As the message loop's translation would: the characters follow the key.
    for (char32_t c : Characters(e, vk))
        if (DeliverPeerInput(hwnd, system ? WM_SYSCHAR : WM_CHAR, c, data)) return true;
    return false;
}

} // namespace

bool WasModifierDown(int virtualKey) {
    switch (virtualKey) {
    case VK_SHIFT: return (g_keyModifiers & Qt::ShiftModifier) != 0;
    case VK_CONTROL: return (g_keyModifiers & Qt::ControlModifier) != 0;
    case VK_MENU: return (g_keyModifiers & Qt::AltModifier) != 0;
    default: return false;
    }
}

bool IsLockKeyOn(int virtualKey) {
    if (virtualKey == static_cast<int>(VK_CAPITAL)) return (g_nativeModifiers & kXLockMask) != 0;
    if (virtualKey == static_cast<int>(VK_NUMLOCK)) return (g_nativeModifiers & kXMod2Mask) != 0;
    return false;
}

namespace {

UINT ButtonMessage(QEvent::Type type, Qt::MouseButton button) {
    static constexpr UINT kLeft[] = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK};
    static constexpr UINT kRight[] = {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK};
    static constexpr UINT kMiddle[] = {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK};
    const UINT* set = button == Qt::LeftButton    ? kLeft
                      : button == Qt::RightButton ? kRight
                      : button == Qt::MiddleButton ? kMiddle
                                                   : nullptr;
    if (!set) return 0;
    return set[type == QEvent::MouseButtonPress ? 0 : type == QEvent::MouseButtonRelease ? 1 : 2];
}

LPARAM PointParam(QPointF p) {
    return MAKELPARAM(static_cast<WORD>(static_cast<int>(p.x())), static_cast<WORD>(static_cast<int>(p.y())));
}

void AskForCursor(HWND hwnd, UINT mouseMessage, QWidget* widget) {
    g_pointerWidget = widget;
    if (HasPending() || !IsWindow(hwnd)) return;
    Guarded([&] {
        CWnd::FromHandle(hwnd)->SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd),
                                            MAKELPARAM(HTCLIENT, static_cast<WORD>(mouseMessage)));
    });
}

Qt::CursorShape Shape(UINT id) {
    switch (id) {
    case IDC_IBEAM: return Qt::IBeamCursor;
    case IDC_WAIT: return Qt::WaitCursor;
    case IDC_CROSS: return Qt::CrossCursor;
    case IDC_UPARROW: return Qt::UpArrowCursor;
    case IDC_SIZENWSE: return Qt::SizeFDiagCursor;
    case IDC_SIZENESW: return Qt::SizeBDiagCursor;
    case IDC_SIZEWE: return Qt::SizeHorCursor;
    case IDC_SIZENS: return Qt::SizeVerCursor;
    case IDC_SIZEALL: return Qt::SizeAllCursor;
    case IDC_NO: return Qt::ForbiddenCursor;
    case IDC_HAND: return Qt::PointingHandCursor;
    case IDC_APPSTARTING: return Qt::BusyCursor;
    case IDC_HELP: return Qt::WhatsThisCursor;
    case 0: return Qt::BlankCursor;
    default: return Qt::ArrowCursor;
    }
}

} // namespace

bool DeliverPeerInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (HasPending() || !IsWindow(hwnd)) return false;
    MSG msg;
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    bool consumed = false;
    Guarded([&] { consumed = DeliverInput(msg); });
    return consumed;
}

// A mouse message goes to the window that holds the capture, wherever the
// toolkit delivered it (a window shown or raised meanwhile may have taken
// the toolkit's own grab), with the point in that window's client area.
// The toolkit hands an event that a child left unaccepted on to its
// parents as a copy (same kind, time and place): once the child holds the
// capture, that copy is the child's input and reaches no other window.
bool DeliverMouse(HWND hwnd, UINT message, const QMouseEvent& mouse) {
    static UINT lastMessage = 0;
    static quint64 lastTime = 0;
    static QPointF lastPlace;
    static HWND lastTarget = nullptr;
    const WPARAM keys = KeyFlags(mouse.buttons(), mouse.modifiers());
    CWnd* capture = CWnd::GetCapture();
    const bool captured = capture && IsWindow(capture->m_hWnd);
    const bool passedOn =
        lastMessage == message && lastTime == mouse.timestamp() && lastPlace == mouse.globalPosition();
    if (passedOn && captured && lastTarget == capture->m_hWnd) return true;
    const HWND target = captured ? capture->m_hWnd : hwnd;
    lastMessage = message;
    lastTime = mouse.timestamp();
    lastPlace = mouse.globalPosition();
    lastTarget = target;
    if (target == hwnd) return DeliverPeerInput(hwnd, message, keys, PointParam(mouse.position()));
    const QPointF global = mouse.globalPosition();
    CPoint point(static_cast<int>(std::floor(global.x())), static_cast<int>(std::floor(global.y())));
    capture->ScreenToClient(&point);
    return DeliverPeerInput(capture->m_hWnd, message, keys,
                            MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y)));
}

// Whether a mouse event is the first report of what the user did, not the
// toolkit's copy of a child's unaccepted event handed on to a parent: only
// the window under the pointer is asked for the cursor (it asks its parents
// itself, by default), so a parent's copy must not overrule its answer.
bool FirstReport(QEvent::Type type, const QMouseEvent& mouse) {
    static QEvent::Type lastType = QEvent::None;
    static quint64 lastTime = 0;
    static QPointF lastPlace;
    const bool copy = lastType == type && lastTime == mouse.timestamp() && lastPlace == mouse.globalPosition();
    lastType = type;
    lastTime = mouse.timestamp();
    lastPlace = mouse.globalPosition();
    return !copy;
}

namespace {

// Whether the press reached the widget only because it holds the mouse
// grab: the pointer lies outside it and no other button is held (a window
// that waits for a first click, as a drawing tool does, not a drag).
bool GrabbedPress(const QWidget* widget, const QMouseEvent& mouse) {
    return widget && QWidget::mouseGrabber() == widget && mouse.buttons() == mouse.button() &&
           !widget->rect().contains(mouse.position().toPoint());
}

// A window that held the capture has given it up on a press outside it
// (the tool's mode ended there): the press goes on to what lies under the
// pointer, as it would have gone without the capture, so that a click on a
// menu bar's title opens its menu at once. While a window still holds the
// capture, or a popup shows, the press was that window's alone.
void PassOnFreedPress(const QWidget* holder, const QMouseEvent& mouse) {
    if (HasPending() || CWnd::GetCapture() || QWidget::mouseGrabber() || QApplication::activePopupWidget()) return;
    const QPointF global = mouse.globalPosition();
    QWidget* under = QApplication::widgetAt(global.toPoint());
    if (!under || under == holder) return;
    QMouseEvent press(mouse.type(), under->mapFromGlobal(global), global, mouse.button(), mouse.buttons(),
                      mouse.modifiers(), mouse.pointingDevice());
    press.setTimestamp(mouse.timestamp());
    QApplication::sendEvent(under, &press);
}

// The pointer rested over the window: the tip of the tool there shows near
// it and stays while the pointer is inside the tool's area; Qt takes it
// away when the pointer leaves that area or the widget, or a button is
// pressed. A window with no tool there shows none (not its parent's).
bool ReportToolTip(HWND hwnd, QWidget* widget, const QHelpEvent& help) {
    if (!widget || !widget->toolTip().isEmpty()) return false; // the toolkit's own
    if (HasPending() || !IsWindow(hwnd)) return true;
    CString text;
    CRect area;
    bool found = false;
    Guarded([&] {
        found =
            NUi::FindHoverTip(CWnd::FromHandle(hwnd), CPoint(help.globalPos().x(), help.globalPos().y()), &text, &area);
    });
    if (!found || text.IsEmpty() || HasPending()) {
        QToolTip::hideText();
        return true;
    }
    const QRect inside(widget->mapFromGlobal(QPoint(area.left, area.top)), QSize(area.Width(), area.Height()));
    QToolTip::showText(help.globalPos(), ToQ(text), widget, inside);
    // The tip's window bears its text as its name, for tools that read the screen.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->windowType() == Qt::ToolTip && top->isVisible()) top->setWindowTitle(ToQ(text));
    return true;
}

} // namespace

bool ReportInput(HWND hwnd, QWidget* widget, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: return ReportKey(hwnd, *static_cast<QKeyEvent*>(event));
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const UINT message = ButtonMessage(event->type(), mouse->button());
        if (!message) return false;
        if (FirstReport(event->type(), *mouse) && event->type() != QEvent::MouseButtonRelease)
            AskForCursor(hwnd, message, widget);
        const bool grabbed = event->type() != QEvent::MouseButtonRelease && GrabbedPress(widget, *mouse);
        QPointer<QWidget> holder(widget);
        const bool taken = DeliverMouse(hwnd, message, *mouse);
        if (grabbed) PassOnFreedPress(holder.data(), *mouse);
        return taken;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (FirstReport(event->type(), *mouse)) AskForCursor(hwnd, WM_MOUSEMOVE, widget);
        return DeliverMouse(hwnd, WM_MOUSEMOVE, *mouse);
    }
    case QEvent::ToolTip: return ReportToolTip(hwnd, widget, *static_cast<QHelpEvent*>(event));
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop: return ReportDrag(hwnd, event);
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint delta = wheel->angleDelta(); // eighths of a degree: 120 a notch, as WHEEL_DELTA
        const WPARAM keys = KeyFlags(wheel->buttons(), wheel->modifiers());
        const LPARAM where = PointParam(wheel->globalPosition());
        if (delta.y() != 0)
            DeliverPeerInput(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<WORD>(keys), static_cast<WORD>(delta.y())),
                             where);
        // Qt counts a tilt to the left as positive, the layer to the right.
        if (delta.x() != 0)
            DeliverPeerInput(hwnd, WM_MOUSEHWHEEL,
                             MAKEWPARAM(static_cast<WORD>(keys), static_cast<WORD>(-delta.x())), where);
        return true;
    }
    case QEvent::FocusIn:
        if (!HasPending()) Guarded([&] { OnPeerFocusIn(hwnd); });
        return false;
    case QEvent::FocusOut:
        // Focus moving to another window arrives there as its FocusIn; a
        // popup menu takes no focus from the layer's point of view.
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason && !HasPending())
            Guarded([&] { OnPeerFocusOut(hwnd); });
        return false;
    default: return false;
    }
}

void NotePointerCrossing(QObject* watched, const QEvent& event) {
    if (!watched->isWidgetType()) return;
    auto* widget = static_cast<QWidget*>(watched);
    // The toolkit enters the outermost widget first and the one under the
    // pointer last; leaving a widget leaves the pointer in its parent,
    // until that is left too.
    if (event.type() == QEvent::Enter)
        g_pointerWidget = widget;
    else if (event.type() == QEvent::Leave && g_pointerWidget == widget)
        g_pointerWidget = widget->isWindow() ? nullptr : widget->parentWidget();
}

// (Asking the display where the pointer is would cost round trips to it
// at every cursor change, such as the viewer's while it builds a desktop.)
void ShowStandardCursor(UINT id) {
    if (QWidget* widget = g_pointerWidget) widget->setCursor(Shape(id));
}

void ShowImageCursor(const CPixels& pixels, CPoint hotSpot) {
    QWidget* widget = g_pointerWidget;
    if (!widget || pixels.bitsPerPixel != 32) return;
    const QImage image(reinterpret_cast<const uchar*>(pixels.Data()), pixels.width, pixels.height, pixels.stride,
                       QImage::Format_ARGB32);
    widget->setCursor(QCursor(QPixmap::fromImage(image), hotSpot.x, hotSpot.y));
}

} // namespace NUi
