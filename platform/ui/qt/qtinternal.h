// What the Qt backend's sources share: conversions between the layer's
// values and Qt's, and the guard that keeps exceptions out of Qt's frames.
#pragma once

#include "platform/cstring.h"
#include "platform/ui/backend.h"
#include "platform/ui/gdi.h"
#include "platform/ui/uitypes.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class COleDataSource;
class COleDropTarget;
class CWnd;
class QAbstractItemView;
class QComboBox;
class QEvent;
class QMenu;
class QWidget;

namespace NUi {

class IWndPeer;

inline QString ToQ(const CString& s) { return QString::fromStdWString(s.Str()); }
inline CString FromQ(const QString& s) { return CString(s.toStdWString()); }
inline QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
inline COLORREF FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }
inline QRect ToQRect(const CRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }
inline CRect FromQRect(const QRect& r) { return CRect(r.x(), r.y(), r.x() + r.width(), r.y() + r.height()); }
// The font of a description: its size in pixels, never in points.
QFont ToQFont(const LOGFONTW& font);
TEXTMETRICW TextMetrics(const QFontMetrics& metrics);

// Runs a call of the layer from inside Qt's event processing. An
// exception is kept (later ones are dropped) and thrown on by the pump
// once Qt returns, and while one is kept no further input is delivered.
void Guarded(const std::function<void()>& call);
void RethrowPending();
bool HasPending();
// True while Qt is delivering an event to the layer: a widget it may still
// be working on must not be deleted before the delivery returns.
bool InsideQtDelivery();
// Makes an exit that follows the loss of the X display end the process at once.
void ArmDisplayLossExit();
// Seen by the application's input filter: a native window that goes while
// a mouse button is held may take that button's release with it (see
// qtlostrelease.cpp).
void NoteWindowSurfaceEvent(QObject* watched, QEvent* e);

std::unique_ptr<IWndPeer> CreateQtPeer(CWnd* wnd);
// A peer over a toolkit widget that shows a control whose class keeps the
// contents: sync brings the widget in step with them.
using WidgetSync = std::function<void(CWnd* wnd, QWidget* widget, ESync what)>;
// Where the widget draws an item, in its own coordinates (IWndPeer::GetItemRect).
using WidgetItemRect = std::function<bool(const QWidget* widget, int index, CRect* rect)>;
std::unique_ptr<IWndPeer> MakeWidgetPeer(CWnd* wnd, QWidget* widget, WidgetSync sync, WidgetItemRect itemRect = {});
// The peers of the common controls; null for a class they do not show.
std::unique_ptr<IWndPeer> MakeCommonControlPeer(CWnd* wnd, const CString& cls, DWORD style, QWidget* parent);
// The peers of check list boxes, owner-drawn combo boxes and multi-line
// edits; null for another control.
std::unique_ptr<IWndPeer> MakeListPeer(CWnd* wnd, const CString& cls, DWORD style, QWidget* parent);
// The items of a combo box's list that its window lets be chosen
// (CB_GETENABLED_LV) enabled, the others disabled: the open list neither
// highlights nor chooses a disabled one, by the mouse or by the keys.
void MarkChoosableItems(HWND hwnd, QComboBox* box);
// The open list of the box: the pointer over a disabled item does nothing,
// Home and End (Page Up and Down too, while an item is disabled) go to the
// first and the last enabled item. Makes the box's list; once a list.
void KeepPointerOffDisabledItems(QComboBox* box);
// The rows of an owner-drawn list box's view: each drawn by the list's parent (WM_DRAWITEM), as tall as it measures them.
void SetOwnerDrawnRows(HWND hwnd, QAbstractItemView* view);
// The toolkit widget that shows a window (a top-level window's frame); null without one.
QWidget* WidgetOf(HWND hwnd);
// A message to a window from a toolkit signal (nothing while an exception is pending).
void SendGuarded(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
// Input of a window's widget as the window's messages (through the
// application's pre-translation); true when the event was consumed.
bool ReportInput(HWND hwnd, QWidget* widget, QEvent* event);
bool DeliverPeerInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The MK_ flags of buttons and modifiers.
WPARAM KeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods);
// A drag over a window's widget, for the window's drop target; true when
// the window has one.
bool ReportDrag(HWND hwnd, QEvent* event);
// The desktop's clipboard and the print-setup dialog (qtclipboard.cpp).
bool QtSetClipboardData(UINT format, const void* data, std::size_t size);
bool QtChoosePrinter(const std::vector<CString>& names, int* index, QWidget* owner);
// The backend's drag and drop (qtdragdrop.cpp).
bool RegisterQtDropTarget(CWnd* wnd, COleDropTarget* target);
void RevokeQtDropTarget(CWnd* wnd);
DWORD QtDoDragDrop(CWnd* source, const COleDataSource& data, DWORD allowed);
// The peer of a web browser from the web module, loaded on first use;
// null (a plain window) when the module is missing.
std::unique_ptr<IWndPeer> MakeWebBrowserPeer(CWnd* wnd, QWidget* parent);
// The widget that shows a window's client area; null without one.
QWidget* ClientWidgetOf(HWND hwnd);
// Whether a lock key was on, or a modifier down, at the last key event
// (false before the first).
bool IsLockKeyOn(int virtualKey);
bool WasModifierDown(int virtualKey);
// The standard cursor (IDC_ id, 0: none) over the widget under the pointer;
// nothing while the pointer is over none of the program's widgets.
void ShowStandardCursor(UINT id);
void ShowImageCursor(const CPixels& pixels, CPoint hotSpot);
// Follows the pointer into and out of any of the program's widgets (the
// toolkit's Enter and Leave events), so that the cursor's widget is known
// without asking the display.
void NotePointerCrossing(QObject* watched, const QEvent& event);
class IDCImpl;
std::unique_ptr<IDCImpl> CreateQtDC(CPixels* pixels);

// The items of a menu into a QMenu, owner-drawn items and column breaks
// included; an action carries its command id as data, and a choice made
// in a column grid is written to chosen.
void FillQtMenu(QMenu* into, HMENU menu, CWnd* owner, UINT* chosen);
// Where the entries of a menu bar or a popup lie, to the text log (see
// textlog.h), moved by the offset.
void QtTextLogPlaces(const char* kind, QWidget* holder, QPoint offset);

} // namespace NUi
