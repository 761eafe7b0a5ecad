/*
 * Edits an image filter's name, kind and, for a kernel, its weights in a grid of 25 edits. The
 * constructor copies a given filter into text members, the data exchange moves them to and from
 * the controls, and GetFilter builds a new filter from them. A 3x3 kernel uses the middle nine
 * cells of the same grid, so filling, enabling and reading the grid all ask FltIsCentre. OnOK
 * refuses bad names and empty kernels before the dialog closes.
 */
#include "viewing/ui/dlgfilter.h"

#include "pixelvane/filterfactory.h"
#include "pixelvane/filterkernel.h"
#include "platform/ui/controls.h"
#include "widgetry/messageboxes.h"

#include <climits>

namespace {

constexpr const wchar_t* kFltKinds[] = {L"MEDIAN", L"MINIMUM", L"MAXIMUM", L"KERNEL"};
constexpr const wchar_t* kFltSizes[] = {L"3x3", L"5x5"};
constexpr UINT kFltFilterOkOnly = 0x0; // MB_OK

// Cells count row by row from 0: cell 6 is row 1, column 1 and belongs to the centre, while cell 5
// is row 1, column 0 and doesn't.
bool FltIsCentre(int cell) {
    const int row = cell / 5, column = cell % 5;
    return row >= 1 && row <= 3 && column >= 1 && column <= 3;
}

// Compares names exactly, upper and lower case being different; a null list holds no names.
bool FltContains(const RG<CString>* names, const CString& name) {
    if (!names) return false;
    for (int i = 0; i < names->GetSize(); ++i)
        if ((*names)[i] == name) return true;
    return false;
}

// Selects the first entry that begins with the text, as a list's string
// selection does; nothing when none does.
void SFltelectStarting(CComboBox* box, const CString& text) {
    for (int i = 0; i < box->GetCount(); ++i) {
        CString entry;
        box->GetLBText(i, entry);
        if (entry.Left(text.GetLength()) == text) {
            box->SetCurSel(i);
            return;
        }
    }
}

} // namespace

// The edits' control ids, row by row. They don't run in sequence, so a cell's id must be looked
// up: cell 7, row 1 and column 2, is 195.
const std::array<int, 25> CDlgFilter::kGrid = {186, 187, 188, 189, 190, 182, 191, 195, 199, 203, 183, 192, 196,
                                                200, 204, 184, 193, 197, 201, 205, 185, 194, 198, 202, 206};

// The list of names is held by pointer and read again in OnOK, so it must outlive the dialog.
CDlgFilter::CDlgFilter(CWnd* parent, const CVFilter* filter, RG<CString>* namesInUse)
    : CUIDialogEx(kTemplate, parent), m_namesInUse(namesInUse) {
    if (!filter) return;
    m_name = filter->GetFilterName();
    // A copy must be given a name of its own.
    if (FltContains(m_namesInUse, m_name)) m_name.Empty();
    m_kind = filter->GetFilterType();
    const auto* kernel = dynamic_cast<const CVFilterKernel*>(filter);
    if (!IsKernel() || !kernel) return;
    const RG<int>& values = kernel->GetKernel();
    // Three rows go into the centre: the first value to cell 6, the fourth to cell 11. The outer
    // cells stay empty.
    if (kernel->GetKernelRowCount() == 3) {
        int next = 0;
        for (int cell = 0; cell < 25; ++cell)
            if (FltIsCentre(cell) && next < values.GetSize()) m_weights[cell].Format(L"%d", values[next++]);
    } else {
        m_size = L"5x5";
        // A kernel of other size shows its first values; cells beyond them stay empty.
        for (int cell = 0; cell < 25 && cell < values.GetSize(); ++cell) m_weights[cell].Format(L"%d", values[cell]);
    }
}

// Reads leading blanks, one sign and digits, and stops at the first other character: " -12x" gives
// -12, and text without digits gives 0.
int CDlgFilter::ReadWeight(const CString& text) {
    int i = 0;
    const int length = text.GetLength();
    while (i < length && (text[i] == L' ' || (text[i] >= L'\t' && text[i] <= L'\r'))) ++i;
    bool negative = false;
    if (i < length && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
    // Wide enough for one more digit before the limit is applied. The limit is INT_MAX + 1 because
    // INT_MIN has that magnitude: "-3000000000" ends at -2147483648, while "3000000000" is lowered
    // once more to 2147483647.
    long long value = 0;
    for (; i < length && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = value * 10 + (text[i] - L'0');
        // Larger magnitudes are held at the edge of the range rather than wrapping.
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}

// Gives 9 or 25 weights in row order; an empty cell counts as 0.
RG<int> CDlgFilter::KernelWeights() const {
    RG<int> weights;
    const bool centre = IsThreeByThree();
    for (int cell = 0; cell < 25; ++cell)
        if (!centre || FltIsCentre(cell)) weights.Add(ReadWeight(m_weights[cell]));
    return weights;
}

void CDlgFilter::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Text(dx, kName, m_name);
    DDX_CBStringExact(dx, kKind, m_kind);
    DDX_CBStringExact(dx, kSize, m_size);
    for (int cell = 0; cell < 25; ++cell) DDX_Text(dx, kGrid[cell], m_weights[cell]);
}

BOOL CDlgFilter::OnInitDialog() {
    CUIDialogEx::OnInitDialog();
    auto* kind = static_cast<CComboBox*>(GetDlgItem(kKind));
    auto* size = static_cast<CComboBox*>(GetDlgItem(kSize));
    kind->ResetContent();
    for (const wchar_t* k : kFltKinds) kind->AddString(k);
    size->ResetContent();
    for (const wchar_t* s : kFltSizes) size->AddString(s);
    // The lists were still empty during the base class's data exchange, so the selections are made
    // here.
    SFltelectStarting(kind, m_kind);
    SFltelectStarting(size, m_size);
    UpdateGrid();
    return TRUE;
}

// Cells are only disabled, not cleared, so outer weights come back when the size returns to 5x5.
void CDlgFilter::UpdateGrid() {
    const bool kernel = IsKernel();
    const bool centreOnly = IsThreeByThree();
    if (CWnd* size = GetDlgItem(kSize)) size->EnableWindow(kernel);
    for (int cell = 0; cell < 25; ++cell)
        if (CWnd* edit = GetDlgItem(kGrid[cell])) edit->EnableWindow(kernel && (!centreOnly || FltIsCentre(cell)));
}

void CDlgFilter::OnSelchangeKind() {
    auto* kind = static_cast<CComboBox*>(GetDlgItem(kKind));
    // The text is taken from the list because the combo's own text may not have changed yet when
    // CBN_SELCHANGE arrives.
    if (kind->GetCurSel() >= 0) kind->GetLBText(kind->GetCurSel(), m_kind);
    UpdateGrid();
}

void CDlgFilter::OnSelchangeSize() {
    auto* size = static_cast<CComboBox*>(GetDlgItem(kSize));
    if (size->GetCurSel() >= 0) size->GetLBText(size->GetCurSel(), m_size);
    UpdateGrid();
}

void CDlgFilter::OnOK() {
    if (!UpdateData(TRUE)) return;
    if (m_name.IsEmpty() || FltContains(m_namesInUse, m_name)) {
        NUIWndUtils::MessageBoxW(kNameRefused, kCaption, kFltFilterOkOnly, this);
        return;
    }
    if (IsKernel()) {
        const RG<int> weights = KernelWeights();
        // Only the weights in use count: in a 3x3 kernel a 5 typed earlier in a corner of the full
        // grid doesn't prevent the refusal.
        bool allZero = true;
        for (int i = 0; i < weights.GetSize(); ++i) allZero = allZero && weights[i] == 0;
        if (allZero) {
            NUIWndUtils::MessageBoxW(kKernelEmpty, kCaption, kFltFilterOkOnly, this);
            return;
        }
    }
    CUIDialogEx::OnOK();
}

// Works from the members as OnOK last read them from the controls, so it is meant to be called
// after the dialog ended with IDOK.
ref_ptr<const CVFilter> CDlgFilter::GetFilter() const {
    if (!IsKernel()) return CVFilterFactory::Instance()->CreateFilter(m_kind, m_name);
    // The same size test decides how many weights KernelWeights returns, so n * n matches their
    // count.
    const int n = IsThreeByThree() ? 3 : 5;
    return CVFilterFactory::Instance()->CreateKernelFilter(m_name, n, n, KernelWeights());
}

BEGIN_MESSAGE_MAP(CDlgFilter, CUIDialogEx)
ON_CBN_SELCHANGE(CDlgFilter::kKind, OnSelchangeKind)
ON_CBN_SELCHANGE(CDlgFilter::kSize, OnSelchangeSize)
END_MESSAGE_MAP()
