// IPIHost: what the areas of a thumbnail index ask of the control that
// shows them: its window, scrolling and orientation, options, colours and
// fonts, the host's events, and being forgotten when an area goes. The
// root area answers for the whole tree.
#pragma once

#include "platform/cstring.h"
#include "platform/ui/uitypes.h"

class CFont;
class CGLinkedFontFactory;
class CPIArea;
class CPIColorTable;
class CPIOptions;
class CWnd;

// Fonts by kind: the normal font of series headers and captions, and the
// study-header font.
enum EPIFontKind { kFontNormal = 0, kFontStudy = 1 };

class IPIHost {
public:
    // The control's window, or null while it has none.
    virtual CWnd* GetWindow() = 0;
    // How far the content is scrolled, along the layout's direction.
    virtual int GetScrollPos() const = 0;
    // A vertical layout scrolls up and down; a horizontal one sideways
    // with its headers turned upward.
    virtual bool IsVertical() const = 0;
    virtual const CPIOptions& GetOptions() const = 0;
    virtual const CPIColorTable& GetColors() const = 0;
    virtual CFont* GetFont(EPIFontKind kind) = 0;
    virtual CGLinkedFontFactory* GetLinkedFonts(EPIFontKind kind) = 0;
    // The area goes: the control drops it as the area holding the mouse
    // (releasing the capture) and as the one last clicked.
    virtual void ForgetArea(CPIArea* area) = 0;
    // Lays the whole tree out again and repaints.
    virtual void Relayout() = 0;

protected:
    ~IPIHost() = default;
};
