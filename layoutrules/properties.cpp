#include "layoutrules/properties.h"

#include "layoutrules/formatoptions.h"
#include "layoutrules/keywords.h"
#include "layoutrules/numtext.h"

CVSeriesProperties::CVSeriesProperties() { ResetSeries(); }

void CVSeriesProperties::Reset() { ResetSeries(); }

void CVSeriesProperties::ResetSeries() {
    m_hasPropWindow = false;
    m_propWindow = CDWindowLevel(WT_NONE);
    m_hasPropZoom = false;
    m_propZoom = CVZoom(static_cast<CVZoom::EType>(0), 1.0);
    m_hasPropAnnotation = false;
    m_propAnnotation = ANNOT_LEVEL_NONE;
    m_propOrientation.Empty();
    m_plugIn.Empty();
}

void CVSeriesProperties::SetPropWindow(const CDWindowLevel& window) {
    m_propWindow = window;
    m_hasPropWindow = true;
}

bool CVSeriesProperties::GetPropWindow(CDWindowLevel* window) const {
    if (!m_hasPropWindow) return false;
    *window = m_propWindow;
    return true;
}

void CVSeriesProperties::SetPropZoom(CVZoom zoom) {
    m_propZoom = zoom.GetType() == CVZoom::TRUE_SIZE ? CVZoom(CVZoom::TRUE_SIZE, 1.0) : zoom;
    m_hasPropZoom = true;
}

bool CVSeriesProperties::GetPropZoom(CVZoom* zoom) const {
    if (!m_hasPropZoom) return false;
    *zoom = m_propZoom;
    return true;
}

void CVSeriesProperties::SetPropAnnotation(EVAnnotLevel level) {
    m_propAnnotation = level;
    m_hasPropAnnotation = true;
}

bool CVSeriesProperties::GetPropAnnotation(EVAnnotLevel* level) const {
    if (!m_hasPropAnnotation) return false;
    *level = m_propAnnotation;
    return true;
}

void CVSeriesProperties::SetPropOrientation(CString orientation) { m_propOrientation = std::move(orientation); }

bool CVSeriesProperties::GetPropOrientation(CString* orientation) const {
    if (m_propOrientation.IsEmpty()) return false;
    *orientation = m_propOrientation;
    return true;
}

void CVSeriesProperties::SetPlugIn(CString name) { m_plugIn = std::move(name); }

bool CVSeriesProperties::GetPlugIn(CString* name) const {
    if (m_plugIn.IsEmpty()) return false;
    *name = m_plugIn;
    return true;
}

int CVSeriesProperties::GetPropCount() const {
    return int(m_hasPropWindow) + int(m_hasPropZoom) + int(m_hasPropAnnotation) + int(!m_propOrientation.IsEmpty());
}

namespace {

// What follows a window, zoom, annotation, pin or cine item.
CString ItemEnd(const CVTreeDefFormatOptions& options) { return options.readable ? options.lineEnd : CString(L" "); }

// "Name(" in the definition form, the short name in the readable one.
CString Item(const CVTreeDefFormatOptions& options, const wchar_t* definition, const wchar_t* readable) {
    return CString(options.readable ? readable : definition);
}

CString Quoted(const CVTreeDefFormatOptions& options, const wchar_t* keyword, const CString& text) {
    if (options.readable) return text + options.lineEnd;
    return CString(keyword) + L"(\"" + text + L"\") ";
}

CString WindowText(const CDWindowLevel& window) {
    if (window.GetDicomName() != L"SpecifiedValue") return WindowRangeToString(window);
    CString function;
    WindowFunctionToString(window.GetWindowFunction(), function);
    CString text = NLayoutNum::Plain(window.GetCenter()) + L"," + NLayoutNum::Plain(window.GetWidth()) + L"," +
                   function;
    switch (window.GetWindowFunction()) {
    case WF_LOGARITHMIC:
    case WF_EXPONENTIAL:
    case WF_SIGMOID1: text += L"," + NLayoutNum::Fixed(window.GetSlope()); break;
    case WF_SIGMOID2:
        text += L"," + NLayoutNum::Fixed(window.GetSlope()) + L"," + NLayoutNum::Fixed(window.GetParam0());
        break;
    default: break;
    }
    return text;
}

} // namespace

CString CVSeriesProperties::GetStrDef(CString, const CVTreeDefFormatOptions& options) const {
    CString text;
    if (!options.Has(CVTreeDefFormatOptions::kProperties)) return text;
    const CString end = ItemEnd(options);
    if (m_hasPropWindow)
        text += Item(options, L"WindowProp", L"Window") + L"(" + WindowText(m_propWindow) + L")" + end;
    if (m_hasPropZoom) {
        CString type;
        ZoomTypeToString(m_propZoom.GetType(), type);
        text += Item(options, L"ZoomProp", L"Zoom") + L"(" + type;
        if (!(options.readable && type == L"TrueSize")) text += L"," + NLayoutNum::Fixed(m_propZoom.GetFactor());
        text += L")" + end;
    }
    if (m_hasPropAnnotation) {
        CString level;
        AnnotationToString(m_propAnnotation, level);
        text += Item(options, L"AnnotationProp", L"Annot") + L"(" + level + L")" + end;
    }
    if (!m_propOrientation.IsEmpty()) text += Quoted(options, L"OrientationProp", m_propOrientation);
    if (!m_plugIn.IsEmpty()) text += Quoted(options, L"PlugIn", m_plugIn);
    return text;
}

void CVViewportProperties::Reset() {
    m_hasPropPin = false;
    m_propPin = CUTLINE_SETS_NONE;
    m_hasPropCine = false;
    m_cineType = CINE_DEFAULT;
    m_cineSpeed = 1;
    m_cineDir = CINE_DOWN;
}

int CVViewportProperties::GetPropCount() const {
    return CVSeriesProperties::GetPropCount() + int(m_hasPropPin || m_hasPropCine);
}

void CVViewportProperties::SetPropPin(ECutlineSetsType type) {
    m_propPin = type;
    m_hasPropPin = true;
    m_hasPropCine = false;
}

bool CVViewportProperties::GetPropPin(ECutlineSetsType* type) const {
    if (!m_hasPropPin) return false;
    if (type) *type = m_propPin;
    return true;
}

void CVViewportProperties::SetPropCine(EVCineType type, int speed, EVCineDir dir) {
    m_cineType = type;
    m_cineSpeed = speed;
    m_cineDir = dir;
    m_hasPropCine = true;
    m_hasPropPin = false;
}

bool CVViewportProperties::GetPropCine(EVCineType* type, int* speed, EVCineDir* dir) const {
    if (!m_hasPropCine) return false;
    if (type) *type = m_cineType;
    if (speed) *speed = m_cineSpeed;
    if (dir) *dir = m_cineDir;
    return true;
}

CString CVViewportProperties::GetStrDef(CString indent, const CVTreeDefFormatOptions& options) const {
    CString text;
    if (options.Has(CVTreeDefFormatOptions::kProperties)) {
        const CString end = ItemEnd(options);
        if (m_hasPropPin) text += Item(options, L"PinProp", L"Pin") + L" " + CutlineSetsToString(m_propPin) + end;
        if (m_hasPropCine) {
            CString type;
            CineTypeToString(m_cineType, type);
            text += Item(options, L"CineProp", L"Cine") + L"(" + type;
            if (!(options.readable && (type == L"Manual" || type == L"Detect"))) {
                CString dir;
                CineDirToString(m_cineDir, dir);
                text += L"," + CString(std::to_wstring(m_cineSpeed)) + L"," + dir;
            }
            text += L")" + end;
        }
    }
    return text + CVSeriesProperties::GetStrDef(indent, options);
}

