// The definition text of a layout tree, node by node, and the readable
// summary of its areas.
#include "layoutrules/formatoptions.h"
#include "layoutrules/hanginfo.h"
#include "layoutrules/treedef.h"
#include "widgetry/msgstr.h"

#include <string>

namespace {

CString Number(int value) { return CString(std::to_wstring(value)); }

// A mode's keyword and its blank; nothing for a mode not given.
CString ModeText(ETriState mode, const wchar_t* on, const wchar_t* off) {
    if (mode == TRI_ON) return CString(on) + L" ";
    if (mode == TRI_OFF) return CString(off) + L" ";
    return CString();
}

CString ScopeText(EScope scope) {
    switch (scope) {
    case SCOPE_VIEWPORT: return L"Viewport ";
    case SCOPE_ONE_SERIES: return L"OneSeries ";
    case SCOPE_STUDY: return L"Study ";
    case SCOPE_ALL: return L"All ";
    default: return CString();
    }
}

} // namespace

CString CVTreeDef::FormatSplitter() const {
    if (m_children.size() == 1) return L"SplitNone";
    return CString(m_splitHorizontal ? L"SplitVer " : L"SplitHor ") + Number(GetChildCount());
}

CString CVTreeDef::GetStrDefChildren(CString indent, const CVTreeDefFormatOptions& options) const {
    const bool closing = !options.readable && !m_children.empty();
    CString text = closing ? options.lineEnd : CString();
    for (const auto& child : m_children) text += child->GetStrDef(indent + L"\t", options);
    if (closing) text += indent;
    return text;
}

CString CVTreeDef::GetStrDef(CString indent, const CVTreeDefFormatOptions& options) const {
    CString text = indent + L"[ " + FormatSplitter() + L" ";
    text += GetStrDefChildren(indent, options);
    text += L" ]";
    text += options.lineEnd;
    return text;
}

// Only series and viewport areas have information to show.
CString CVTreeDef::GetAreaInfo() { return CString(); }

CString CVLayoutDef::GetStrDef(CString indent, const CVTreeDefFormatOptions& options) const {
    CString text = indent + L"[L LayoutName(\"" + m_name + L"\") " + FormatSplitter() + L" ";
    if (options.Has(CVTreeDefFormatOptions::kModes)) {
        text += ModeText(m_modeKeyImagesOnly, L"KeyImagesOnly", L"KeyImagesOnlyOff");
        text += ScopeText(m_modeScopeViewing);
        text += ModeText(m_modeShowTooltabs, L"ShowTooltabs", L"HideTooltabs");
        text += ModeText(m_modeShowPictorial, L"ShowPictorial", L"HidePictorial");
        text += ModeText(m_modeShowSelector, L"ShowSelector", L"HideSelector");
        text += ModeText(m_modeShowReports, L"ShowReports", L"HideReports");
    }
    text += GetStrDefChildren(indent, options);
    text += L" L]";
    text += options.lineEnd;
    return text;
}

CString CVLayoutDef::GetStrDef(CString indent, bool singleLine, unsigned long parts) const {
    CVTreeDefFormatOptions options;
    options.parts = parts;
    options.lineEnd = singleLine ? L" " : L"\r\n";
    return GetStrDef(singleLine ? CString() : indent, options);
}

CString CVSeriesAreaDef::GetStrDef(CString indent, const CVTreeDefFormatOptions& options) const {
    CString text = indent + L"[S No(" + Number(m_number) + L") " + FormatSplitter() + L" ";
    text += m_hangSeriesInfo->GetStrDef(indent, options);
    text += GetStrDefChildren(indent, options);
    text += L" S]";
    text += options.lineEnd;
    return text;
}

CString CVSeriesAreaDef::GetAreaInfo() {
    return CUIMsgStr(19468, 0).ToString() + L"\t: " +
           m_hangSeriesInfo->GetStrDef(CString(), CVTreeDefFormatOptions::AreaInfo()) + L"\r\n";
}

CString CVViewportAreaDef::GetStrDef(CString indent, const CVTreeDefFormatOptions& options) const {
    return indent + L"[V No(" + Number(m_number) + L") " + m_hangViewportInfo->GetStrDef(indent, options) + L" V]" +
           options.lineEnd;
}

CString CVViewportAreaDef::GetAreaInfo() {
    return CUIMsgStr(19469, 0).ToString() + L"\t: " +
           m_hangViewportInfo->GetStrDef(CString(), CVTreeDefFormatOptions::AreaInfo()) + L"\r\n";
}
