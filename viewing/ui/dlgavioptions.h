// CDlgAviOptions: lets the user choose the compressor of a cine AVI export
// among those the AVI file layer has, and its quality.
#pragma once

#include "platform/avifile.h"
#include "widgetry/dialogex.h"

class CDlgAviOptions : public CUIDialogEx {
public:
    static constexpr UINT kTemplate = 15612;
    static constexpr int kCodecCombo = 1077, kQualityEdit = 1076;
    static constexpr unsigned int kTextFullFrames = 15613;
    // The codes listed, in their order: motion JPEG, then full frames.
    static constexpr DWORD kCodes[] = {NAviFile::kMotionJpeg, NAviFile::kFullFrames};

    // quality 0 to 100; a handler not listed starts on the first entry.
    CDlgAviOptions(CWnd* parent, DWORD handler, int quality);

    DWORD m_handler;
    int m_nQuality;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

private:
    int m_index = 0;
};

namespace NViewAviOptions {

// Shows the dialog over the options; false when the user cancels it, the
// options then unchanged.
bool Choose(CWnd* owner, NAviFile::AVICOMPRESSOPTIONS* options);

} // namespace NViewAviOptions
