// CVAnnot: how the display engine sees an annotation (markers, texts,
// measurements, regions, shutters, cutline sets). The concrete classes live in
// the annotation library; this is their interface in slot order.
#pragma once

#include "basecraft/ostreltick.h"
#include "basecraft/refobject.h"
#include "pixelvane/transform.h"
#include "platform/cstring.h"
#include "platform/geometry.h"
#include "platform/types.h"
#include "platform/ui/uitypes.h"

#include <memory>

class CDDicomIOD;
class CMenu;
class CVDisplayedArea;
class CVImageContext;
class CVOrient;
class CVStatistics;

namespace NDcm {
class CSet;
}

class CVAnnot : public CRefObject {
public:
    // Slots 6 to 32.
    virtual void SetImageContext(CVImageContext* context) = 0;
    virtual ref_ptr<CVAnnot> CreateCopy() = 0;
    virtual ref_ptr<CVAnnot> CreateCopyTransformed(const CVTransform& transform) = 0;
    virtual bool IsVisible() const = 0;
    virtual bool GetVisibleFlag() const = 0;
    virtual void SetVisibleFlag(bool visible) = 0;
    virtual void SetInitialScreenPos(CVImageContext* context, CPoint point, UINT flags) = 0;
    virtual UINT GetDistanceSquare(CPoint point) const = 0;
    virtual HICON GetCursor(CPoint point) const = 0;
    virtual void Draw() = 0;
    virtual void InvalidateSurface() = 0;
    virtual void Move(CSize by, CPoint at) = 0;
    virtual void OnMoveCompleted() = 0;
    virtual void FixatePoint() = 0;
    virtual CRect GetRectImgROI() = 0;
    virtual NVTransform::CSizeImg GetSizeImg() = 0;
    virtual bool ComputeStatistics(CVStatistics* statistics) const = 0;
    virtual void SetText(const CString& text) = 0;
    virtual bool IsInTextEditArea(CPoint point) const = 0;
    virtual std::unique_ptr<CMenu> CreatePopupMenu() = 0;
    virtual void WriteTo(NDcm::CSet* item, const CVOrient& orient, bool withPrivate) const = 0;
    virtual bool ReadFrom(const NDcm::CSet& item, const CVDisplayedArea& area) = 0;
    virtual void CopyStateFrom(const CVAnnot* other) = 0;
    virtual void ApplyShutter() = 0;
    virtual bool ReadShutterFrom(const CDDicomIOD* iod) = 0;
    virtual void WriteShutterTo(CDDicomIOD* iod) const = 0;
    virtual bool Equals(const CVAnnot* other) const = 0;

    // Bookkeeping the image context relies on (non-virtual).
    CVImageContext* GetImageContext() const { return m_context; }
    int GetLabelNumber() const { return m_labelNumber; }
    // The label number the annotation shows, and who made it.
    void InitUserInfo(int labelNumber) { m_labelNumber = labelNumber; }
    bool IsPersistable() const { return m_persistable; }
    void SetPersistable(bool persistable) { m_persistable = persistable; }
    bool IsModified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }
    // The tick of the last interaction: of two equally near annotations
    // the one used last is picked.
    COstrelTick GetLastAccessTime() const { return m_lastAccessTime; }

protected:
    CVAnnot() = default;
    ~CVAnnot() override = default;
    // Concrete classes keep the link in step from SetImageContext.
    void StoreImageContext(CVImageContext* context) { m_context = context; }
    void SetLastAccessTime(COstrelTick tick) { m_lastAccessTime = tick; }

private:
    CVImageContext* m_context = nullptr;
    int m_labelNumber = -1;
    bool m_persistable = true;
    bool m_modified = false;
    COstrelTick m_lastAccessTime = COstrelTick::GetCurrent();
};
