// A host and plain areas for testing the area tree without a control.
#pragma once

#include "thumbsheet/areas/area.h"
#include "thumbsheet/areas/host.h"
#include "thumbsheet/colortable.h"
#include "thumbsheet/linkedfont.h"
#include "thumbsheet/options.h"

#include "platform/ui/gdi.h"

#include <string>
#include <vector>

struct CFakeHost : IPIHost {
    CWnd* window = nullptr;
    int scroll = 0;
    bool vertical = true;
    CPIOptions options;
    CPIColorTable colors;
    CFont fonts[2];
    CGLinkedFontFactory linked[2];
    std::vector<CPIArea*> forgotten;
    int relayouts = 0;

    CFakeHost() { MakeFonts(); }
    // The fonts again from the options, turned upward in a horizontal layout.
    void MakeFonts() {
        for (int kind : {0, 1}) {
            LOGFONTW lf = kind == kFontStudy ? options.m_lfStudy : options.m_lfNormal;
            lf.lfEscapement = vertical ? 0 : 900;
            fonts[kind].DeleteObject();
            fonts[kind].CreateFontIndirect(&lf);
            linked[kind].SetFont(lf, nullptr);
        }
    }
    CWnd* GetWindow() override { return window; }
    int GetScrollPos() const override { return scroll; }
    bool IsVertical() const override { return vertical; }
    const CPIOptions& GetOptions() const override { return options; }
    const CPIColorTable& GetColors() const override { return colors; }
    CFont* GetFont(EPIFontKind kind) override { return &fonts[kind]; }
    CGLinkedFontFactory* GetLinkedFonts(EPIFontKind kind) override { return &linked[kind]; }
    void ForgetArea(CPIArea* area) override { forgotten.push_back(area); }
    void Relayout() override { ++relayouts; }
};

// An area of a chosen type that logs its painting and the commands it gets.
class CBoxArea : public CPIArea {
public:
    CBoxArea(CPIArea* parent, int type, const char* name, std::string* log)
        : CPIArea(parent), m_type(type), m_name(name), m_log(log) {}
    void Paint(CDC*) override { *m_log += std::string(m_name) + " "; }
    void PaintOverlay(CDC*) override { *m_log += std::string(m_name) + "' "; }
    int GetType() const override { return m_type; }
    void Rebuild() override { *m_log += std::string("rebuild:") + m_name + " "; }
    // Adds a child box of that type and rectangle.
    CBoxArea* Add(int type, const char* name, const RECT& r) {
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
    ~CRootArea() override { RemoveAllChildren(); }
    IPIHost* GetHost() const override { return m_host; }
    void OnCommand(UINT id) override { commands.push_back(id); }
    std::vector<UINT> commands;

private:
    IPIHost* m_host;
};
