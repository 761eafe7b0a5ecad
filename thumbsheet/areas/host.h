// IPIHost: what the areas of a thumbnail index ask of the control that
// shows them: its window, scrolling and orientation, options, colours and
// fonts, the host's events, and being forgotten when an area goes. The
// root area answers for the whole tree.
#pragma once

#include "platform/cstring.h"
#include "platform/ui/uitypes.h"

#include <string>

class CFont;
class CGLinkedFontFactory;
class CMenu;
class CPIArea;
class CPIColorTable;
class CPIImageRec;
class CPIOptions;
class CWnd;

// Fonts by kind: the normal font of series headers and captions, and the
// study-header font.
enum EPIFontKind { kFontNormal = 0, kFontStudy = 1 };

// Where the mouse went down and what it started, across areas.
struct CPIMouseState {
    CPoint down; // the last button press
    CPoint lastWindowing; // the point the last windowing step ended at
    CPIArea* windowingCell = nullptr; // the cell a right drag windows; null when none
    CPIImageRec* anchor = nullptr; // where Shift-click ranges start
};

class IPIHost {
public:
    // The control's window, or null while it has none.
    virtual CWnd* GetWindow() = 0;
    // How far the content is scrolled, along the layout's direction.
    virtual int GetScrollPos() const = 0;
    // A vertical layout scrolls up and down; a horizontal one sideways
    // with its headers turned upward.
    virtual bool IsVertical() const = 0;
    // The window's shape chose the orientation; the fonts follow it.
    virtual void SetVertical(bool vertical) = 0;
    // How many studies the index holds (a study header may depend on it).
    virtual int GetStudyCount() const = 0;
    virtual const CPIOptions& GetOptions() const = 0;
    virtual const CPIColorTable& GetColors() const = 0;
    virtual CFont* GetFont(EPIFontKind kind) = 0;
    virtual CGLinkedFontFactory* GetLinkedFonts(EPIFontKind kind) = 0;
    // The area goes: the control drops it as the area holding the mouse
    // (releasing the capture) and as the one last clicked.
    virtual void ForgetArea(CPIArea* area) = 0;
    // Lays the whole tree out again and repaints.
    virtual void Relayout() = 0;
    // The tree was laid out: the scroll range follows the root's rectangle.
    virtual void ContentLaidOut() = 0;
    virtual void InvalidateAll() = 0;
    // Paints what is invalid now.
    virtual void UpdateWindow() = 0;

    virtual CPIMouseState& GetMouseState() = 0;
    // Deselects every image of every study.
    virtual void SelectNoImage() = 0;
    // Selects the images from one to the other, in the index's order.
    virtual void SelectRange(CPIImageRec* from, CPIImageRec* to) = 0;
    // The UIDs of the selected images, joined with ",".
    virtual CString GetSelectedImagesText() = 0;

    // The zoom window over a cell: opened at a point, moved to the cell
    // under another, closed.
    virtual bool IsZoomOpen() const = 0;
    virtual void OpenZoom(CPIArea* cell, int x, int y) = 0;
    virtual void MoveZoom(int x, int y) = 0;
    virtual void CloseZoom() = 0;

    // Drags the bytes of the selection out (the mouse capture let go
    // first), modally; moving is the only effect offered.
    virtual void StartDrag(const std::string& payload) = 0;
    // The windowing cursor while a right drag windows; the usual one after.
    virtual void SetWindowingCursor(bool on) = 0;
    // Shows the popup at the client point; the command chosen, or 0.
    virtual UINT TrackPopupMenu(CMenu* popup, int x, int y) = 0;

    // The host's events.
    virtual void FireRequestThumbnail(const CString& uids, int frame, int width, int height, int type) = 0;
    virtual void FireSelectionChanged() = 0;
    virtual void FireSelectImage(const CString& study, const CString& series, const CString& image, int frame) = 0;
    virtual void FireDblClkImage(const CString& study, const CString& series, const CString& image, int frame) = 0;
    virtual void FireInitPopupMenu(const CString& study, const CString& series, const CString& image, CMenu* popup) = 0;
    virtual void FireNotifyCommand(const CString& study, const CString& series, const CString& image, UINT id) = 0;
    virtual void FireWindowSeries(const CString& series, int dx, int dy) = 0;
    // A series changed its display mode, or collapsed (mode 0).
    virtual void FireSetSeriesDisplayMode(const CString& series, int mode) = 0;
    // Asks the host whether the dragged images may go into the series:
    // AllowDrop is set false, the event fired, and AllowDrop returned.
    virtual bool FireCheckDrop(const CString& images, const CString& series) = 0;
    // The images were dropped into the series in front of the image named
    // by after (empty: at its end).
    virtual void FireDoDrop(const CString& images, const CString& series, const CString& after) = 0;

    // Scrolls one line towards the end of the content, or back.
    virtual void ScrollLine(bool forward) = 0;

protected:
    ~IPIHost() = default;
};
