// The layout tree of a hanging protocol: the root (CVLayoutDef) divides the
// screen space of a monitor configuration among its children, side by side
// or one above the other; series areas (CVSeriesAreaDef) show one series
// each and are divided into viewport areas (CVViewportAreaDef) of one image
// each. Plain CVTreeDef nodes group others. Every node records the part of
// the monitor configuration its area spans.
#pragma once

#include "platform/cstring.h"
#include "platform/geometry.h"
#include "widgetry/monitorconfig.h"

#include <memory>
#include <sstream>
#include <vector>

class CDC;
class CVArea;
class CVHangInfo;
class CVHangSeriesInfo;
class CVHangViewportInfo;
class CVSeriesAreaDef;
class CVTreeDefFormatOptions;
class CVViewportAreaDef;
template <class T>
class RG;

// What a miniature shows besides the frames of its areas: nothing, the
// information text of every area, or the squares of properties and criteria.
enum EIndicators : unsigned long { INDICATORS_NONE = 0, INDICATORS_AREA_INFO = 1, INDICATORS_SQUARES = 2 };

// Viewing scope a layout asks for.
enum EScope : int { SCOPE_NOT_GIVEN = 0, SCOPE_VIEWPORT = 1, SCOPE_ONE_SERIES = 2, SCOPE_STUDY = 3, SCOPE_ALL = 4 };
// A mode of a layout; "not given" leaves the viewer's own setting.
enum ETriState : int { TRI_OFF = 0, TRI_ON = 1, TRI_NOT_GIVEN = 2 };

class CVTreeDef {
public:
    using CList = std::vector<std::unique_ptr<CVTreeDef>>;

    // No children, side by side; then reset.
    CVTreeDef(const CCtlMonitorConfig& config, const CRect& border);
    // Takes the children out of the list (null: none); no reset.
    CVTreeDef(const CCtlMonitorConfig& config, bool splitHorizontal, CList* children, const CRect& border);
    CVTreeDef(const CVTreeDef& other);
    CVTreeDef& operator=(const CVTreeDef& other);

    virtual ~CVTreeDef();
    virtual std::unique_ptr<CVTreeDef> Clone() const;
    // A grid of size.cx columns by size.cy rows of copies of this node, each
    // with its share of the monitors; null when the grid does not fit them.
    virtual std::unique_ptr<CVTreeDef> Split(const CSize& size) const;
    virtual void Reset();
    // Clears every property, criterion and mode below; the shape stays.
    virtual void ResetPropertiesAndCriteria();
    virtual CString GetStrDef(CString indent, const CVTreeDefFormatOptions& options) const;
    virtual CString GetAreaInfo();
    // Collectors: appended in pre-order, the lists never cleared.
    virtual void GetSeriesAreaDef(RG<const CVSeriesAreaDef*>* areas) const;
    virtual void GetViewportDef(RG<const CVViewportAreaDef*>* areas) const;
    virtual void GetSeriesAreaRects(const CVArea& area, RG<CRect>* rects) const;
    virtual void GetViewportRects(const CVArea& area, RG<CRect>* rects) const;
    virtual void Draw(CDC* dc, CVArea* area, EIndicators indicators, unsigned long rescaleFactor) const;
    // Every viewport checked (none skipped after a failure); the reasons go
    // into the stream.
    virtual bool Check(std::wstringstream* errors) const;
    // The first series area in pre-order with that reference number.
    virtual CVTreeDef* FindTreeDef(int referenceNumber, bool seriesAreas);
    virtual CVHangInfo* GetHangInfo();

    int GetChildCount() const { return static_cast<int>(m_children.size()); }
    CVTreeDef* GetChild(int index) { return m_children.at(static_cast<std::size_t>(index)).get(); }
    const CVTreeDef* GetChild(int index) const { return m_children.at(static_cast<std::size_t>(index)).get(); }
    const CCtlMonitorConfig& GetMonitorConfig() const { return m_monitorConfig; }
    CRect GetBorder() const { return m_border; }
    bool IsSplitHorizontal() const { return m_splitHorizontal; }

    void GetSeriesAreaDef(RG<CVSeriesAreaDef*>* areas);
    void GetViewportDef(RG<CVViewportAreaDef*>* areas);
    // The series area (or viewport) under the point when the node is shown
    // in `rect`; a point on a shared edge belongs to the earlier area.
    const CVTreeDef* FindTreeDef(const CRect& rect, const CPoint& point, bool seriesAreas) const;
    CVTreeDef* FindTreeDef(const CRect& rect, const CPoint& point, bool seriesAreas);
    // Puts `replacement` (taken) in the place of `old` below this node; when
    // `old` is not there the replacement is deleted.
    void ReplaceTreeDef(CVTreeDef* old, CVTreeDef* replacement);
    // Replaces the child by its grid; false, the child kept, when the grid
    // does not fit its monitors.
    bool SplitChild(int index, const CSize& size);

protected:
    virtual CVTreeDef* FindTreeDefImpl(const CVArea& area, const CPoint& point, bool seriesAreas) const;
    // The children's texts, one level deeper, and the closing indentation.
    CString GetStrDefChildren(CString indent, const CVTreeDefFormatOptions& options) const;
    // "SplitNone" for one child, else "SplitVer n" (side by side) or "SplitHor n".
    CString FormatSplitter() const;
    // The children drawn into equal parts of the area.
    void DrawChildren(CDC* dc, const CVArea& area, EIndicators indicators, unsigned long rescaleFactor) const;

    // Gives the node its share of the parent's monitors and hands its own
    // down; false, the parent's kept and the subtree untouched, when the
    // share cannot be computed.
    bool UpdateMonitorConfig(const CCtlMonitorConfig& parent, bool splitHorizontal, int count);
    // The only child from now on, side by side.
    void SetChild(CVTreeDef* child);
    void AddChild(CVTreeDef* child);

private:
    std::unique_ptr<CVTreeDef> Split(bool splitHorizontal, int count) const;
    bool ReplaceTreeDefImpl(CVTreeDef* old, std::unique_ptr<CVTreeDef>* replacement);
    void CopyFrom(const CVTreeDef& other);

    CList m_children;
    bool m_splitHorizontal = true;
    CRect m_border;
    CCtlMonitorConfig m_monitorConfig;
};

class CVLayoutDef : public CVTreeDef {
public:
    // One series area with one viewport per monitor.
    explicit CVLayoutDef(const CCtlMonitorConfig& config = CCtlMonitorConfig());
    CVLayoutDef(const CCtlMonitorConfig& config, bool splitHorizontal, CList* children, const CString& name,
                EScope scope, ETriState keyImagesOnly, ETriState showTooltabs, ETriState showPictorial,
                ETriState showSelector, ETriState showReports);
    CVLayoutDef(const CVLayoutDef& other) = default;
    CVLayoutDef& operator=(const CVLayoutDef& other) = default;
    ~CVLayoutDef() override;

    std::unique_ptr<CVTreeDef> Clone() const override;
    void Reset() override;
    void ResetPropertiesAndCriteria() override;
    CString GetStrDef(CString indent, const CVTreeDefFormatOptions& options) const override;
    void Draw(CDC* dc, CVArea* area, EIndicators indicators, unsigned long rescaleFactor) const override;
    using CVTreeDef::GetStrDef;
    // The definition text with the given parts (the format options' bits),
    // on one line or one line per node below `indent`.
    CString GetStrDef(CString indent, bool singleLine, unsigned long parts) const;
    // The miniature of the layout in `rect`.
    void Draw(CDC* dc, const CRect& rect, EIndicators indicators, unsigned long rescaleFactor) const;

    void SetName(CString name) { m_name = std::move(name); }
    CString GetName() const { return m_name; }
    void SetModeScopeViewing(EScope scope) { m_modeScopeViewing = scope; }
    EScope GetModeScopeViewing() const { return m_modeScopeViewing; }
    void SetModeKeyImagesOnly(ETriState mode) { m_modeKeyImagesOnly = mode; }
    ETriState GetModeKeyImagesOnly() const { return m_modeKeyImagesOnly; }
    void SetModeShowTooltabs(ETriState mode) { m_modeShowTooltabs = mode; }
    ETriState GetModeShowTooltabs() const { return m_modeShowTooltabs; }
    void SetModeShowPictorial(ETriState mode) { m_modeShowPictorial = mode; }
    ETriState GetModeShowPictorial() const { return m_modeShowPictorial; }
    void SetModeShowSelector(ETriState mode) { m_modeShowSelector = mode; }
    ETriState GetModeShowSelector() const { return m_modeShowSelector; }
    void SetModeShowReports(ETriState mode) { m_modeShowReports = mode; }
    ETriState GetModeShowReports() const { return m_modeShowReports; }

    // Hands the configuration down the tree; mismatches below are only
    // logged, and the nodes concerned keep their parent's configuration.
    bool UpdateMonitorConfig(const CCtlMonitorConfig& config);
    // The whole layout becomes a grid of copies of its first series area.
    bool ChangeConfigSeriesAreas(const CSize& size);

private:
    CString m_name;
    EScope m_modeScopeViewing = SCOPE_NOT_GIVEN;
    ETriState m_modeKeyImagesOnly = TRI_NOT_GIVEN;
    ETriState m_modeShowTooltabs = TRI_NOT_GIVEN;
    ETriState m_modeShowPictorial = TRI_NOT_GIVEN;
    ETriState m_modeShowSelector = TRI_NOT_GIVEN;
    ETriState m_modeShowReports = TRI_NOT_GIVEN;
};

class CVSeriesAreaDef : public CVTreeDef {
public:
    // One viewport per monitor of the area.
    CVSeriesAreaDef(int number, const CCtlMonitorConfig& config);
    // Takes the hang info and the children; no reset.
    CVSeriesAreaDef(int number, bool splitHorizontal, CVHangSeriesInfo* info, CList* children,
                    const CCtlMonitorConfig& config);
    CVSeriesAreaDef(const CVSeriesAreaDef& other);
    CVSeriesAreaDef& operator=(const CVSeriesAreaDef&) = delete;
    ~CVSeriesAreaDef() override;

    std::unique_ptr<CVTreeDef> Clone() const override;
    std::unique_ptr<CVTreeDef> Split(const CSize& size) const override;
    void Reset() override;
    void ResetPropertiesAndCriteria() override;
    CString GetStrDef(CString indent, const CVTreeDefFormatOptions& options) const override;
    CString GetAreaInfo() override;
    void GetSeriesAreaDef(RG<const CVSeriesAreaDef*>* areas) const override;
    void GetSeriesAreaRects(const CVArea& area, RG<CRect>* rects) const override;
    void Draw(CDC* dc, CVArea* area, EIndicators indicators, unsigned long rescaleFactor) const override;
    CVTreeDef* FindTreeDef(int referenceNumber, bool seriesAreas) override;
    CVHangInfo* GetHangInfo() override;
    using CVTreeDef::GetSeriesAreaDef;

    const CVHangSeriesInfo& GetHangSeriesInfo() const { return *m_hangSeriesInfo; }
    CVHangSeriesInfo& GetHangSeriesInfo() { return *m_hangSeriesInfo; }
    int GetNumber() const { return m_number; }

protected:
    CVTreeDef* FindTreeDefImpl(const CVArea& area, const CPoint& point, bool seriesAreas) const override;

private:
    std::unique_ptr<CVHangSeriesInfo> m_hangSeriesInfo;
    int m_number;
};

class CVViewportAreaDef : public CVTreeDef {
public:
    explicit CVViewportAreaDef(const CCtlMonitorConfig& config);
    // Takes the hang info; no reset.
    CVViewportAreaDef(int number, CVHangViewportInfo* info, const CCtlMonitorConfig& config);
    CVViewportAreaDef(const CVViewportAreaDef& other);
    CVViewportAreaDef& operator=(const CVViewportAreaDef&) = delete;
    ~CVViewportAreaDef() override;

    std::unique_ptr<CVTreeDef> Clone() const override;
    void ResetPropertiesAndCriteria() override;
    CString GetStrDef(CString indent, const CVTreeDefFormatOptions& options) const override;
    CString GetAreaInfo() override;
    void GetViewportDef(RG<const CVViewportAreaDef*>* areas) const override;
    void GetViewportRects(const CVArea& area, RG<CRect>* rects) const override;
    void Draw(CDC* dc, CVArea* area, EIndicators indicators, unsigned long rescaleFactor) const override;
    bool Check(std::wstringstream* errors) const override;
    CVHangInfo* GetHangInfo() override;
    virtual const CVHangViewportInfo& GetHangViewportInfo() const;
    using CVTreeDef::GetViewportDef;

    CVHangViewportInfo& GetHangViewportInfo() { return *m_hangViewportInfo; }
    int GetNumber() const { return m_number; }

protected:
    CVTreeDef* FindTreeDefImpl(const CVArea& area, const CPoint& point, bool seriesAreas) const override;

private:
    std::unique_ptr<CVHangViewportInfo> m_hangViewportInfo;
    int m_number = 0;
};
