// CDlgFilter: defines one image filter of a filter set (name, kind and, for
// a convolution kernel, its size and integer weights) and hands back the
// filter the display engine's factory makes of it.
#pragma once

#include "basecraft/refobject.h"
#include "basecraft/rg.h"
#include "pixelvane/filter.h"
#include "platform/cstring.h"
#include "widgetry/dialogex.h"

#include <array>

class CDlgFilter : public CUIDialogEx {
public:
    static constexpr UINT kTemplate = 15046;
    static constexpr int kName = 207, kKind = 165, kSize = 168;
    static constexpr unsigned int kNameRefused = 15013, kKernelEmpty = 15014, kCaption = 15022;
    // The grid's control ids, row by row from the top.
    static const std::array<int, 25> kGrid;

    // names: the names the filter may not take (owned by the caller). A
    // filter whose name is among them opens with an empty name.
    CDlgFilter(CWnd* parent, const CVFilter* filter, RG<CString>* namesInUse);

    // The filter the confirmed data describe; null for a kind the factory
    // does not make.
    ref_ptr<const CVFilter> GetFilter() const;

    // The integer at the start of a weight's text (after white space, with
    // an optional sign); 0 for a text without one.
    static int ReadWeight(const CString& text);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnSelchangeKind();
    void OnSelchangeSize();

private:
    bool IsKernel() const { return m_kind == L"KERNEL"; }
    bool IsThreeByThree() const { return m_size == L"3x3"; }
    // The weights that count for the size, row by row.
    RG<int> KernelWeights() const;
    void UpdateGrid();

    CString m_name;
    CString m_kind = L"MEDIAN";
    CString m_size = L"3x3";
    std::array<CString, 25> m_weights;
    RG<CString>* m_namesInUse;

    DECLARE_MESSAGE_MAP()
};
