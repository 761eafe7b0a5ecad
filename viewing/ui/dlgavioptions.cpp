/*
 * Offers two compressors and a quality from 0 to 100 for an AVI export. The chosen list position
 * is an index into kCodes, so DoDataExchange can turn it back into a code. Choose scales the
 * quality by 100 on the way in and out: 7550 is shown as 75 and comes back as 7500 after OK.
 */
#include "viewing/ui/dlgavioptions.h"

#include "platform/ui/controls.h"
#include "widgetry/msgstr.h"

#include <algorithm>
#include <iterator>

CDlgAviOptions::CDlgAviOptions(CWnd* parent, DWORD handler, int quality)
    : CUIDialogEx(kTemplate, parent), m_handler(handler), m_nQuality(std::clamp(quality, 0, 100)) {
    // A code of 0 is the full frames' too.
    if (handler == 0) handler = NAviFile::kFullFrames;
    const auto found = std::find(std::begin(kCodes), std::end(kCodes), handler);
    m_index = found == std::end(kCodes) ? 0 : static_cast<int>(found - std::begin(kCodes));
    m_handler = kCodes[m_index];
}

BOOL CDlgAviOptions::OnInitDialog() {
    auto* codecs = static_cast<CComboBox*>(GetDlgItem(kCodecCombo));
    if (codecs) {
        codecs->ResetContent();
        codecs->AddString(L"MJPG");
        codecs->AddString(CString(CUIMsgStr(kTextFullFrames, 0)));
    }
    // The combo is filled first, since the base class starts the data exchange that selects
    // m_index, which needs the entries.
    return CUIDialogEx::OnInitDialog();
}

void CDlgAviOptions::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_CBIndex(dx, kCodecCombo, m_index);
    DDX_Text(dx, kQualityEdit, m_nQuality);
    DDV_MinMaxInt(dx, m_nQuality, 0, 100);
    // With nothing selected the index is -1 and m_handler keeps its last code.
    if (m_index >= 0 && m_index < static_cast<int>(std::size(kCodes))) m_handler = kCodes[m_index];
}

namespace NViewAviOptions {

bool Choose(CWnd* owner, NAviFile::AVICOMPRESSOPTIONS* options) {
    CDlgAviOptions dialog(owner, options->fccHandler, static_cast<int>(options->dwQuality / 100));
    if (dialog.DoModal() != IDOK) return false;
    options->fccHandler = dialog.m_handler;
    options->dwQuality = static_cast<DWORD>(dialog.m_nQuality) * 100;
    return true;
}

} // namespace NViewAviOptions
