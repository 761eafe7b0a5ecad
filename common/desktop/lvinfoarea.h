// CLVInfoArea: the information area that puts a caller's area (an editable
// one) and the read-only area into one splitter: the read-only area above,
// the caller's area below in a scroll window. Each update goes to the
// caller's area first and reaches the read-only area only when taken.
#pragma once

#include "common/desktop/lvreadonlyarea.h"

#include <memory>

class CUIScrollWndEx;
class CUISplitterEx;

class CLVInfoArea : public CLVInfoDlgArea {
public:
    enum { IDD = 30370, IDC_PLACEHOLDER = 30375 };

    // The second area stays the caller's; the updates need one.
    explicit CLVInfoArea(CLVInfoDlgArea* second);
    ~CLVInfoArea() override;

    bool Create(CWnd* parent) override;
    bool Update(const CDDicomIOD* object) override;
    bool Update(const CDSeries* series) override;
    bool Update(const CDStudy* study) override;
    bool Update(const CDPatient* patient) override;
    void ApplyChanges() override;

    CLVReadOnlyArea& GetReadOnlyArea() { return m_readOnly; }
    CUISplitterEx* GetSplitter() const { return m_splitter.get(); }

protected:
    BOOL OnInitDialog() override;

private:
    template <class T>
    bool UpdateBoth(const T* object);

    CLVReadOnlyArea m_readOnly;
    std::unique_ptr<CUISplitterEx> m_splitter;
    std::unique_ptr<CUIScrollWndEx> m_scroll;
    CLVInfoDlgArea* m_second;
};
