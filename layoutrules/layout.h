// CVLayout: one layout definition parsed for one monitor configuration and
// shared by reference: its tree, its text, a deep copy, its miniature and
// its check. A text that cannot be read leaves the default layout of the
// configuration in its place and the reasons in the error texts.
#pragma once

#include "basecraft/refobject.h"
#include "layoutrules/treedef.h"
#include "platform/cstring.h"
#include "platform/geometry.h"
#include "widgetry/monitorconfig.h"

#include <memory>

class CCtlMonitorGroup;
class CDC;

class CVLayout : public CRefObject {
public:
    // Parses the text once; an empty text gives the default layout.
    CVLayout(CString definition, const CCtlMonitorConfig& config);
    CVLayout(const CVLayout&) = delete;
    CVLayout& operator=(const CVLayout&) = delete;

    bool IsValid() const { return m_valid; }
    CCtlMonitorConfig GetMonitorConfig() const { return m_monitorConfig; }
    CString GetLastParseError() const { return m_lastParseError; }
    CString GetLastScanError() const { return m_lastScanError; }
    CVLayoutDef& GetLayoutDef() { return *m_root; }
    const CVLayoutDef& GetLayoutDef() const { return *m_root; }
    CString GetName() const { return m_root->GetName(); }
    void SetName(CString name) { m_root->SetName(std::move(name)); }

    // Every part; one line, or one line per node below `indent` ending "\r\n".
    CString GetStrDef(CString indent, bool singleLine) const;
    ref_ptr<CVLayout> Clone() const;
    // The miniature in `rect` (see NLayoutRules::ScaleRect), with the name
    // on a white label in the middle when asked; the rescale factor is the
    // monitor group's, in percent.
    bool Draw(CDC* dc, const CRect& rect, EIndicators indicators, unsigned long rescaleFactor, bool showName) const;
    bool Reset();
    bool ChangeConfigSeriesAreas(const CSize& grid);
    // False with the reasons of every failing viewport, one line each.
    bool Check(CString* error) const;

    void SetModeScopeViewing(EScope scope) { m_root->SetModeScopeViewing(scope); }
    EScope GetModeScopeViewing() const { return m_root->GetModeScopeViewing(); }
    void SetModeKeyImagesOnly(ETriState mode) { m_root->SetModeKeyImagesOnly(mode); }
    ETriState GetModeKeyImagesOnly() const { return m_root->GetModeKeyImagesOnly(); }
    void SetModeShowTooltabs(ETriState mode) { m_root->SetModeShowTooltabs(mode); }
    ETriState GetModeShowTooltabs() const { return m_root->GetModeShowTooltabs(); }
    void SetModeShowPictorial(ETriState mode) { m_root->SetModeShowPictorial(mode); }
    ETriState GetModeShowPictorial() const { return m_root->GetModeShowPictorial(); }
    void SetModeShowSelector(ETriState mode) { m_root->SetModeShowSelector(mode); }
    ETriState GetModeShowSelector() const { return m_root->GetModeShowSelector(); }
    void SetModeShowReports(ETriState mode) { m_root->SetModeShowReports(mode); }
    ETriState GetModeShowReports() const { return m_root->GetModeShowReports(); }

private:
    CVLayout() = default;
    ~CVLayout() override;
    bool Parse(const CString& definition, const CCtlMonitorConfig& config);

    std::unique_ptr<CVLayoutDef> m_root;
    CCtlMonitorConfig m_monitorConfig{0, 0};
    bool m_valid = false;
    CString m_lastParseError;
    CString m_lastScanError;
};

namespace NLayoutRules {

// Narrows or lowers `rect` about its centre to the proportions of the
// configuration on the group's monitors; an empty rectangle first becomes
// a thirty-third of the screen area.
void ScaleRect(CRect* rect, const CCtlMonitorGroup& group, const CCtlMonitorConfig& config);

} // namespace NLayoutRules
