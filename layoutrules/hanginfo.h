// CVHangInfo and its two kinds: what a series area (CVHangSeriesInfo) or a
// viewport (CVHangViewportInfo) asks of the images hung in it (hang criteria
// and a time order) and the display properties it applies. A viewport keeps
// settings of its own only once it pins cutlines or plays cine.
#pragma once

#include "layoutrules/hangcriteria.h"
#include "layoutrules/properties.h"

#include <memory>
#include <sstream>
#include <vector>

class CDC;
class CRect;
class CVImageContext;
class CVHangSeriesInfo;

enum ETimeOrderValue : int {
    TIME_ORDER_NONE = -1,
    MOST_RECENT = 0,
    SECOND_MOST_RECENT = 1,
    THIRD_MOST_RECENT = 2,
    FOURTH_MOST_RECENT = 3,
    FOURTH_LEAST_RECENT = 4,
    THIRD_LEAST_RECENT = 5,
    SECOND_LEAST_RECENT = 6,
    LEAST_RECENT = 7,
};

// The keyword, "InvalidTimeOrderValue" for a value without one.
CString TimeOrderToString(ETimeOrderValue order);

enum ECriteriaState : int { NoCriteria = 0, Satisfied = 1, NotSatisfied = 2 };

using CVHangCriteriaList = std::vector<std::unique_ptr<CVHangCriteria>>;

class CVHangInfo {
public:
    CVHangInfo() = default;
    // Takes the criteria out of the list (null: none).
    CVHangInfo(CVHangCriteriaList* criteria, ETimeOrderValue timeOrder);
    CVHangInfo(const CVHangInfo& other);
    CVHangInfo& operator=(const CVHangInfo& other);
    virtual ~CVHangInfo() = default;

    void CopyHangCriteria(const CVHangInfo& other);
    // Exchanges the two lists.
    void SetHangCriteria(CVHangCriteriaList* criteria) { m_criteria.swap(*criteria); }
    const CVHangCriteriaList& GetHangCriteria() const { return m_criteria; }
    ETimeOrderValue GetTimeOrder() const { return m_timeOrder; }
    bool HangCriteriaSpecified() const { return !m_criteria.empty() || m_timeOrder != TIME_ORDER_NONE; }
    // Every criterion met; true without criteria.
    bool IsSatisfied(const CDDicomIOD* iod) const;

    virtual bool SetTimeCriteria(ETimeOrderValue order, CString* error);
    virtual CString GetStrDef(CString indent, const CVTreeDefFormatOptions& options) const;
    // Takes the criterion and replaces one on the same tag.
    virtual bool AddDICOMCriteria(CVHangCriteria* criteria, CString* error);
    virtual void Draw(CDC* dc, const CRect& rect, unsigned long rescaleFactor) const = 0;
    virtual bool SetPropWindow(const CDWindowLevel& window, CString* error) = 0;
    virtual bool GetPropWindow(CDWindowLevel* window) const = 0;
    virtual bool SetPropZoom(CVZoom zoom, CString* error) = 0;
    virtual bool GetPropZoom(CVZoom* zoom) const = 0;
    virtual bool SetPropAnnotation(EVAnnotLevel level, CString* error) = 0;
    virtual bool GetPropAnnotation(EVAnnotLevel* level) const = 0;
    virtual bool SetPropOrientation(CString orientation, CString* error) = 0;
    virtual bool GetPropOrientation(CString* orientation) const = 0;
    virtual bool SetPlugIn(CString name, CString* error) = 0;
    virtual bool GetPlugIn(CString* name) const = 0;

    // Which of the candidates to show (per series: of each run of candidates
    // from one series only the first counts, and dates are the series').
    ECriteriaState SelectBestVC(const RG<CVImageContext*>& candidates, bool perSeries,
                                CVImageContext** selected) const;

protected:
    // Its marks in the miniature: one per criterion, one for a time order.
    void DrawMarks(CDC* dc, const CRect& rect, bool horizontal, int skip, unsigned long rescaleFactor) const;

private:
    CVHangCriteriaList m_criteria;
    ETimeOrderValue m_timeOrder = TIME_ORDER_NONE;
};

class CVHangSeriesInfo : public CVHangInfo {
public:
    // Takes the properties (null: defaults) and the criteria.
    explicit CVHangSeriesInfo(CVSeriesProperties* properties = nullptr, CVHangCriteriaList* criteria = nullptr,
                              ETimeOrderValue timeOrder = TIME_ORDER_NONE);
    CVHangSeriesInfo(const CVHangSeriesInfo& other);
    CVHangSeriesInfo& operator=(const CVHangSeriesInfo& other);

    const CVSeriesProperties& GetSeriesProperties() const { return *m_properties; }
    // The number by which the area is looked up.
    void SetRefAreaBase(int base) const { m_refAreaBase = base; }
    int GetRefAreaBase() const { return m_refAreaBase; }

    CString GetStrDef(CString indent, const CVTreeDefFormatOptions& options) const override;
    void Draw(CDC* dc, const CRect& rect, unsigned long rescaleFactor) const override;
    bool SetPropWindow(const CDWindowLevel& window, CString* error) override;
    bool GetPropWindow(CDWindowLevel* window) const override;
    bool SetPropZoom(CVZoom zoom, CString* error) override;
    bool GetPropZoom(CVZoom* zoom) const override;
    bool SetPropAnnotation(EVAnnotLevel level, CString* error) override;
    bool GetPropAnnotation(EVAnnotLevel* level) const override;
    bool SetPropOrientation(CString orientation, CString* error) override;
    bool GetPropOrientation(CString* orientation) const override;
    bool SetPlugIn(CString name, CString* error) override;
    bool GetPlugIn(CString* name) const override;

    // The best candidate's whole series, in candidate order, appended.
    ECriteriaState SelectBestVCs(const RG<CVImageContext*>& candidates, RG<CVImageContext*>* selected,
                                 bool perSeries) const;

private:
    std::unique_ptr<CVSeriesProperties> m_properties;
    mutable int m_refAreaBase = 0;
};

class CVHangViewportInfo : public CVHangInfo {
public:
    explicit CVHangViewportInfo(CVViewportProperties* properties = nullptr, CVHangCriteriaList* criteria = nullptr,
                                ETimeOrderValue timeOrder = TIME_ORDER_NONE);
    CVHangViewportInfo(const CVHangViewportInfo& other);
    CVHangViewportInfo& operator=(const CVHangViewportInfo& other);

    const CVViewportProperties& GetViewportProperties() const { return *m_properties; }
    // The first pin (or the first cine) starts from the series area's settings.
    void SetPropPin(ECutlineSetsType type, const CVHangSeriesInfo& series);
    void SetPropCine(EVCineType type, int speed, EVCineDir dir, const CVHangSeriesInfo& series);
    bool GetPropPin(ECutlineSetsType* type) const { return m_properties->GetPropPin(type); }
    bool GetPropCine(EVCineType* type, int* speed, EVCineDir* dir) const {
        return m_properties->GetPropCine(type, speed, dir);
    }
    // A pinned viewport needs criteria or a time order; the reason of a
    // failure goes into the stream as a line.
    bool Check(std::wstringstream* errors) const;

    bool SetTimeCriteria(ETimeOrderValue order, CString* error) override;
    CString GetStrDef(CString indent, const CVTreeDefFormatOptions& options) const override;
    bool AddDICOMCriteria(CVHangCriteria* criteria, CString* error) override;
    void Draw(CDC* dc, const CRect& rect, unsigned long rescaleFactor) const override;
    bool SetPropWindow(const CDWindowLevel& window, CString* error) override;
    bool GetPropWindow(CDWindowLevel* window) const override;
    bool SetPropZoom(CVZoom zoom, CString* error) override;
    bool GetPropZoom(CVZoom* zoom) const override;
    bool SetPropAnnotation(EVAnnotLevel level, CString* error) override;
    bool GetPropAnnotation(EVAnnotLevel* level) const override;
    bool SetPropOrientation(CString orientation, CString* error) override;
    bool GetPropOrientation(CString* orientation) const override;
    // A viewport takes no plug-in of its own.
    bool SetPlugIn(CString name, CString* error) override;
    bool GetPlugIn(CString* name) const override;

    ECriteriaState SelectBestVC(const RG<CVImageContext*>& candidates, CVImageContext** selected,
                                bool perSeries) const {
        return CVHangInfo::SelectBestVC(candidates, perSeries, selected);
    }

private:
    bool HasPinOrCine(CString* error) const;
    bool ResetToSeriesProps(const CVHangSeriesInfo& series, CString* error);

    std::unique_ptr<CVViewportProperties> m_properties;
};
