// A host and plain areas for testing the area tree without a control.
#pragma once

#include "thumbsheet/areas/area.h"
#include "thumbsheet/areas/host.h"
#include "thumbsheet/colortable.h"
#include "thumbsheet/linkedfont.h"
#include "thumbsheet/options.h"
#include "thumbsheet/records.h"

#include "platform/ui/gdi.h"
#include "platform/ui/menu.h"

#include <string>
#include <vector>

// Answers the areas from public fields that a test sets beforehand, and records what they ask in
// counters, lists and the events string. Each entry in events ends with a space, so one comparison
// checks both the calls and their order.
struct CFakeHost : IPIHost {
    CWnd* window = nullptr;
    int scroll = 0;
    bool vertical = true;
    CPIOptions options;
    CPIColorTable colors;
    // Both arrays are indexed by EPIFontKind, so the kinds must have the values 0 and 1.
    CFont fonts[2];
    CGLinkedFontFactory linked[2];
    std::vector<CPIArea*> forgotten;
    int relayouts = 0;

    CFakeHost() { MakeFonts(); }
    // The fonts again from the options, turned upward in a horizontal layout.
    void MakeFonts() {
        for (int kind : {0, 1}) {
            LOGFONTW lf = kind == kFontStudy ? options.m_lfStudy : options.m_lfNormal;
            // Escapement counts tenths of a degree anticlockwise, so 900 is a quarter turn and the
            // text runs upward.
            lf.lfEscapement = vertical ? 0 : 900;
            // The font of an earlier call is released first, because the object is about to take a
            // new one.
            fonts[kind].DeleteObject();
            fonts[kind].CreateFontIndirect(&lf);
            linked[kind].SetFont(lf, nullptr);
        }
    }
    CWnd* GetWindow() override { return window; }
    int GetScrollPos() const override { return scroll; }
    bool IsVertical() const override { return vertical; }
    int GetStudyCount() const override { return studies; }
    // The fonts depend on the direction and are made again here. Code that sets the field vertical
    // directly must call MakeFonts itself if it draws or measures text.
    void SetVertical(bool v) override {
        vertical = v;
        MakeFonts();
    }
    void ContentLaidOut() override { ++laidOut; }
    const CPIOptions& GetOptions() const override { return options; }
    const CPIColorTable& GetColors() const override { return colors; }
    CFont* GetFont(EPIFontKind kind) override { return &fonts[kind]; }
    CGLinkedFontFactory* GetLinkedFonts(EPIFontKind kind) override { return &linked[kind]; }
    // The area is on its way out, so the stored pointer may be compared later but not followed.
    void ForgetArea(CPIArea* area) override { forgotten.push_back(area); }
    // Only counts the request; nothing is laid out.
    void Relayout() override { ++relayouts; }
    void InvalidateAll() override { ++invalidations; }
    void UpdateWindow() override { events += "update "; }
    CPIMouseState& GetMouseState() override { return mouse; }
    void SelectNoImage() override {
        for (CPIImageRec* image : images) image->SetSelected(false);
    }
    // Selects from one end to the other, whichever comes first in images: with from the fourth and
    // to the second, the second to fourth are selected. Other images keep their state. Both ends
    // must be in the list, or the run goes on to its end.
    void SelectRange(CPIImageRec* from, CPIImageRec* to) override {
        bool inside = false;
        for (CPIImageRec* image : images) {
            const bool edge = image == from || image == to;
            if (edge || inside) image->SetSelected(true);
            // When both ends are the same image there is no second edge to close the run, so it is
            // not opened and just that image is selected.
            if (edge && from != to) inside = !inside;
        }
    }
    CString GetSelectedImagesText() override { return selectedText; }
    bool IsZoomOpen() const override { return zoom; }
    // The flag is set along with the entry, so IsZoomOpen answers true until CloseZoom.
    void OpenZoom(CPIArea*, int x, int y) override { zoom = true, events += "zoom@" + Point(x, y) + " "; }
    void MoveZoom(int x, int y) override { events += "zoom>" + Point(x, y) + " "; }
    void CloseZoom() override { zoom = false, events += "unzoom "; }
    // The bytes are kept apart in payload; events tells only that a drag began.
    void StartDrag(const std::string& bytes) override { payload = bytes, events += "drag "; }
    void SetWindowingCursor(bool on) override { events += on ? "cursor+ " : "cursor- "; }
    // Shows nothing and returns at once with chooseCommand, which a test sets before the click;
    // its default of 0 stands for a menu closed without a choice.
    UINT TrackPopupMenu(CMenu* popup, int x, int y) override {
        events += "menu@" + Point(x, y) + " ";
        // The item with the radio mark, read while the menu exists.
        marked = 0;
        for (UINT id = 50000; id <= 50023; ++id) {
            // An id that is not in the menu gives the error value, which has to be ruled out
            // before its bits are read as flags. If several items carry the mark, the highest id
            // is kept.
            const UINT state = popup->GetMenuState(id, MF_BYCOMMAND);
            if (state != kMenuError && (state & MF_RADIOCHECK)) marked = id;
        }
        return chooseCommand;
    }
    // Frame 3 of "a" at 64 by 48 with type 1 is logged as "request(a,3,64:48,1) ".
    void FireRequestThumbnail(const CString& uids, int frame, int width, int height, int type) override {
        events += "request(" + uids.ToUtf8() + "," + std::to_string(frame) + "," + Point(width, height) + "," +
                  std::to_string(type) + ") ";
    }
    void FireSelectionChanged() override { events += "changed "; }
    void FireSelectImage(const CString& st, const CString& se, const CString& im, int frame) override {
        events += "select(" + Uids(st, se, im) + "," + std::to_string(frame) + ") ";
    }
    void FireDblClkImage(const CString& st, const CString& se, const CString& im, int frame) override {
        events += "dblclk(" + Uids(st, se, im) + "," + std::to_string(frame) + ") ";
    }
    // Leaves the menu as the area built it; only the call is logged.
    void FireInitPopupMenu(const CString& st, const CString& se, const CString& im, CMenu*) override {
        events += "initmenu(" + Uids(st, se, im) + ") ";
    }
    void FireNotifyCommand(const CString& st, const CString& se, const CString& im, UINT id) override {
        events += "command(" + Uids(st, se, im) + "," + std::to_string(id) + ") ";
    }
    void FireWindowSeries(const CString& se, int dx, int dy) override {
        events += "window(" + se.ToUtf8() + "," + Point(dx, dy) + ") ";
    }

    void FireSetSeriesDisplayMode(const CString& se, int mode) override {
        events += "mode(" + se.ToUtf8() + "," + std::to_string(mode) + ") ";
    }
    // The question is logged whatever the answer, and the answer is no until a test sets
    // allowDrop.
    bool FireCheckDrop(const CString& images, const CString& se) override {
        events += "checkdrop(" + images.ToUtf8() + "," + se.ToUtf8() + ") ";
        return allowDrop;
    }
    void FireDoDrop(const CString& images, const CString& se, const CString& after) override {
        events += "dodrop(" + images.ToUtf8() + "," + se.ToUtf8() + "," + after.ToUtf8() + ") ";
    }
    void ScrollLine(bool forward) override { events += forward ? "scroll+ " : "scroll- "; }

    // Serves positions, sizes and distances alike; the colon keeps the pair apart from the commas
    // between arguments.
    static std::string Point(int x, int y) { return std::to_string(x) + ":" + std::to_string(y); }
    // An empty UID keeps its place: a study "1" alone gives "1;;".
    static std::string Uids(const CString& st, const CString& se, const CString& im) {
        return st.ToUtf8() + ";" + se.ToUtf8() + ";" + im.ToUtf8();
    }

    int invalidations = 0;
    int studies = 1;
    int laidOut = 0;
    // One state for all areas of this host, handed out by reference, so what one call stores the
    // next one finds.
    CPIMouseState mouse;
    // Not owned: the test fills the list and keeps the records alive while it is used.
    std::vector<CPIImageRec*> images; // the index's images in order, for selection
    CString selectedText;
    bool zoom = false;
    std::string payload;
    UINT marked = 0; // the display-mode item marked in the last menu shown
    UINT chooseCommand = 0;
    bool allowDrop = false; // the host's answer to CheckDrop
    // Nothing here empties it; a test that checks step by step clears it in between.
    std::string events;
};

// An area of a chosen type that logs its painting and the commands it gets.
class CBoxArea : public CPIArea {
public:
    // The name is kept as a pointer, so it must outlive the box, as a literal does.
    CBoxArea(CPIArea* parent, int type, const char* name, std::string* log)
        : CPIArea(parent), m_type(type), m_name(name), m_log(log) {}
    void Paint(CDC*) override { *m_log += std::string(m_name) + " "; }
    // The apostrophe tells the overlay from the painting: a box with one child logs "a b b' a' ".
    void PaintOverlay(CDC*) override { *m_log += std::string(m_name) + "' "; }
    int GetType() const override { return m_type; }
    void Rebuild() override { *m_log += std::string("rebuild:") + m_name + " "; }
    // Adds a child box of that type and rectangle.
    CBoxArea* Add(int type, const char* name, const RECT& r) {
        // The child writes to its parent's log, so one string holds the order over the whole tree.
        // The tree owns the child; the pointer returned is valid only until it is removed.
        auto child = std::make_unique<CBoxArea>(this, type, name, m_log);
        child->SetRect(r);
        return static_cast<CBoxArea*>(AddChild(std::move(child)));
    }

private:
    int m_type;
    const char* m_name;
    std::string* m_log;
};

// The root of a test tree: answers for the host.
class CRootArea : public CBoxArea {
public:
    CRootArea(IPIHost* host, std::string* log) : CBoxArea(nullptr, kAreaRoot, "root", log), m_host(host) {}
    // The children must go while this is still a CRootArea: in the base destructor GetHost would
    // no longer reach this override, and the going areas have to be reported to the host.
    ~CRootArea() override { RemoveAllChildren(); }
    IPIHost* GetHost() const override { return m_host; }
    // Commands end here and are kept in order of arrival.
    void OnCommand(UINT id) override { commands.push_back(id); }
    std::vector<UINT> commands;

private:
    IPIHost* m_host;
};
