#include "layoutrules/hanginfo.h"

#include "basecraft/eventlog.h"
#include "layoutrules/formatoptions.h"
#include "widgetry/msgstr.h"

namespace {

CVHangCriteriaList Clones(const CVHangCriteriaList& criteria) {
    CVHangCriteriaList copy;
    for (const auto& c : criteria) copy.push_back(std::make_unique<CVHangCriteria>(*c));
    return copy;
}

} // namespace

CString TimeOrderToString(ETimeOrderValue order) {
    static const wchar_t* const kKeywords[] = {L"MostRecent",        L"SecondMostRecent", L"ThirdMostRecent",
                                               L"FourthMostRecent",  L"FourthLeastRecent", L"ThirdLeastRecent",
                                               L"SecondLeastRecent", L"LeastRecent"};
    return order >= 0 && order <= 7 ? CString(kKeywords[order]) : CString(L"InvalidTimeOrderValue");
}

CVHangInfo::CVHangInfo(CVHangCriteriaList* criteria, ETimeOrderValue timeOrder) : m_timeOrder(timeOrder) {
    if (criteria) m_criteria.swap(*criteria);
}

CVHangInfo::CVHangInfo(const CVHangInfo& other) : m_criteria(Clones(other.m_criteria)), m_timeOrder(other.m_timeOrder) {}

CVHangInfo& CVHangInfo::operator=(const CVHangInfo& other) {
    if (this != &other) {
        m_criteria = Clones(other.m_criteria);
        m_timeOrder = other.m_timeOrder;
    }
    return *this;
}

void CVHangInfo::CopyHangCriteria(const CVHangInfo& other) {
    if (this != &other) m_criteria = Clones(other.m_criteria);
}

bool CVHangInfo::IsSatisfied(const CDDicomIOD* iod) const {
    for (const auto& c : m_criteria)
        if (!c->IsSatisfied(iod)) return false;
    return true;
}

bool CVHangInfo::SetTimeCriteria(ETimeOrderValue order, CString*) {
    m_timeOrder = order;
    return true;
}

bool CVHangInfo::AddDICOMCriteria(CVHangCriteria* criteria, CString*) {
    if (!criteria) return false;
    std::unique_ptr<CVHangCriteria> owned(criteria);
    for (auto& c : m_criteria)
        if (c->GetDICOMTag() == owned->GetDICOMTag()) {
            c = std::move(owned);
            return true;
        }
    m_criteria.push_back(std::move(owned));
    return true;
}

CString CVHangInfo::GetStrDef(CString indent, const CVTreeDefFormatOptions& options) const {
    CString text;
    if (!options.Has(CVTreeDefFormatOptions::kCriteria)) return text;
    if (options.readable) {
        for (const auto& c : m_criteria) text += c->GetStrDef(indent, options);
        if (m_timeOrder != TIME_ORDER_NONE) text += TimeOrderToString(m_timeOrder) + options.lineEnd;
        return text;
    }
    const CString inner = indent + L"\t";
    if (!m_criteria.empty()) {
        text += options.lineEnd;
        for (const auto& c : m_criteria) text += c->GetStrDef(inner, options);
        text += inner;
    }
    if (m_timeOrder != TIME_ORDER_NONE) text += L"TimeOrder(" + TimeOrderToString(m_timeOrder) + L")";
    return text;
}

// Series areas.

CVHangSeriesInfo::CVHangSeriesInfo(CVSeriesProperties* properties, CVHangCriteriaList* criteria,
                                   ETimeOrderValue timeOrder)
    : CVHangInfo(criteria, timeOrder), m_properties(properties ? properties : new CVSeriesProperties) {}

CVHangSeriesInfo::CVHangSeriesInfo(const CVHangSeriesInfo& other)
    : CVHangInfo(other), m_properties(std::make_unique<CVSeriesProperties>(*other.m_properties)),
      m_refAreaBase(other.m_refAreaBase) {}

CVHangSeriesInfo& CVHangSeriesInfo::operator=(const CVHangSeriesInfo& other) {
    if (this != &other) {
        CVHangInfo::operator=(other);
        m_properties = std::make_unique<CVSeriesProperties>(*other.m_properties);
        m_refAreaBase = other.m_refAreaBase;
    }
    return *this;
}

CString CVHangSeriesInfo::GetStrDef(CString indent, const CVTreeDefFormatOptions& options) const {
    return m_properties->GetStrDef(indent, options) + CVHangInfo::GetStrDef(indent, options);
}

void CVHangSeriesInfo::Draw(CDC* dc, const CRect& rect, unsigned long rescaleFactor) const {
    m_properties->Draw(dc, rect, true, 0, rescaleFactor);
    DrawMarks(dc, rect, true, m_properties->GetPropCount(), rescaleFactor);
}

bool CVHangSeriesInfo::SetPropWindow(const CDWindowLevel& window, CString*) {
    m_properties->SetPropWindow(window);
    return true;
}
bool CVHangSeriesInfo::GetPropWindow(CDWindowLevel* window) const { return m_properties->GetPropWindow(window); }
bool CVHangSeriesInfo::SetPropZoom(CVZoom zoom, CString*) {
    m_properties->SetPropZoom(zoom);
    return true;
}
bool CVHangSeriesInfo::GetPropZoom(CVZoom* zoom) const { return m_properties->GetPropZoom(zoom); }
bool CVHangSeriesInfo::SetPropAnnotation(EVAnnotLevel level, CString*) {
    m_properties->SetPropAnnotation(level);
    return true;
}
bool CVHangSeriesInfo::GetPropAnnotation(EVAnnotLevel* level) const { return m_properties->GetPropAnnotation(level); }
bool CVHangSeriesInfo::SetPropOrientation(CString orientation, CString*) {
    m_properties->SetPropOrientation(std::move(orientation));
    return true;
}
bool CVHangSeriesInfo::GetPropOrientation(CString* orientation) const {
    return m_properties->GetPropOrientation(orientation);
}
bool CVHangSeriesInfo::SetPlugIn(CString name, CString*) {
    m_properties->SetPlugIn(std::move(name));
    return true;
}
bool CVHangSeriesInfo::GetPlugIn(CString* name) const { return m_properties->GetPlugIn(name); }

// Viewports.

CVHangViewportInfo::CVHangViewportInfo(CVViewportProperties* properties, CVHangCriteriaList* criteria,
                                       ETimeOrderValue timeOrder)
    : CVHangInfo(criteria, timeOrder), m_properties(properties ? properties : new CVViewportProperties) {}

CVHangViewportInfo::CVHangViewportInfo(const CVHangViewportInfo& other)
    : CVHangInfo(other), m_properties(std::make_unique<CVViewportProperties>(*other.m_properties)) {}

CVHangViewportInfo& CVHangViewportInfo::operator=(const CVHangViewportInfo& other) {
    if (this != &other) {
        CVHangInfo::operator=(other);
        m_properties = std::make_unique<CVViewportProperties>(*other.m_properties);
    }
    return *this;
}

bool CVHangViewportInfo::HasPinOrCine(CString* error) const {
    if (m_properties->GetPropPin(nullptr) || m_properties->GetPropCine(nullptr, nullptr, nullptr)) return true;
    NGEventLog::LogIf(NGEventLog::Error, 10695, NGEventLog::CMessage(L"There is no pin or cine "));
    if (error) *error = CUIMsgStr(19455, 0).ToString();
    return false;
}

bool CVHangViewportInfo::ResetToSeriesProps(const CVHangSeriesInfo& series, CString* error) {
    m_properties = std::make_unique<CVViewportProperties>(series.GetSeriesProperties());
    CopyHangCriteria(series);
    return CVHangInfo::SetTimeCriteria(series.GetTimeOrder(), error);
}

void CVHangViewportInfo::SetPropPin(ECutlineSetsType type, const CVHangSeriesInfo& series) {
    CString error;
    if (!m_properties->GetPropPin(nullptr)) ResetToSeriesProps(series, &error);
    m_properties->SetPropPin(type);
}

void CVHangViewportInfo::SetPropCine(EVCineType type, int speed, EVCineDir dir, const CVHangSeriesInfo& series) {
    CString error;
    if (!m_properties->GetPropCine(nullptr, nullptr, nullptr)) ResetToSeriesProps(series, &error);
    m_properties->SetPropCine(type, speed, dir);
}

bool CVHangViewportInfo::Check(std::wstringstream* errors) const {
    if (!m_properties->GetPropPin(nullptr) || HangCriteriaSpecified()) return true;
    NGEventLog::LogIf(NGEventLog::Error, 10700,
                      NGEventLog::CMessage(L"Specifiy the hang criteria for the pinned viewport"));
    *errors << CUIMsgStr(19458, 0).ToString().GetString() << L"\r\n";
    return false;
}

bool CVHangViewportInfo::SetTimeCriteria(ETimeOrderValue order, CString* error) {
    return HasPinOrCine(error) && CVHangInfo::SetTimeCriteria(order, error);
}

CString CVHangViewportInfo::GetStrDef(CString indent, const CVTreeDefFormatOptions& options) const {
    return m_properties->GetStrDef(indent, options) + CVHangInfo::GetStrDef(indent, options);
}

bool CVHangViewportInfo::AddDICOMCriteria(CVHangCriteria* criteria, CString* error) {
    return HasPinOrCine(error) && CVHangInfo::AddDICOMCriteria(criteria, error);
}

void CVHangViewportInfo::Draw(CDC* dc, const CRect& rect, unsigned long rescaleFactor) const {
    m_properties->Draw(dc, rect, rescaleFactor);
    DrawMarks(dc, rect, false, m_properties->GetPropCount(), rescaleFactor);
}

bool CVHangViewportInfo::SetPropWindow(const CDWindowLevel& window, CString* error) {
    if (!HasPinOrCine(error)) return false;
    m_properties->SetPropWindow(window);
    return true;
}
bool CVHangViewportInfo::GetPropWindow(CDWindowLevel* window) const { return m_properties->GetPropWindow(window); }
bool CVHangViewportInfo::SetPropZoom(CVZoom zoom, CString* error) {
    if (!HasPinOrCine(error)) return false;
    m_properties->SetPropZoom(zoom);
    return true;
}
bool CVHangViewportInfo::GetPropZoom(CVZoom* zoom) const { return m_properties->GetPropZoom(zoom); }
bool CVHangViewportInfo::SetPropAnnotation(EVAnnotLevel level, CString* error) {
    if (!HasPinOrCine(error)) return false;
    m_properties->SetPropAnnotation(level);
    return true;
}
bool CVHangViewportInfo::GetPropAnnotation(EVAnnotLevel* level) const {
    return m_properties->GetPropAnnotation(level);
}
bool CVHangViewportInfo::SetPropOrientation(CString orientation, CString* error) {
    if (!HasPinOrCine(error)) return false;
    m_properties->SetPropOrientation(std::move(orientation));
    return true;
}
bool CVHangViewportInfo::GetPropOrientation(CString* orientation) const {
    return m_properties->GetPropOrientation(orientation);
}
bool CVHangViewportInfo::SetPlugIn(CString, CString*) { return false; }
bool CVHangViewportInfo::GetPlugIn(CString*) const { return false; }
