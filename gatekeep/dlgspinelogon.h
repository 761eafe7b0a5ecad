// The smart-card log-on's own dialogs: CDlgSpineLogOn asks for the card
// when neither its token nor a signed challenge could be had, and lets an
// administrator go on to the configuration only; CDlgSpineLogoff is a
// notice that the log-off is in progress.
#pragma once

#include "widgetry/dialogex.h"

class CDlgSpineLogOn : public CUIDialogEx {
public:
    static constexpr UINT kTemplate = 26000;
    static constexpr int kExit = 26001;
    static constexpr int kContinue = 26002;
    static constexpr int kConfiguration = 3013;
    static constexpr int kConfigurationText = 3015;

    explicit CDlgSpineLogOn(CWnd* parent);

    // IDOK for Continue and Configuration, IDCANCEL for Exit and Escape.
    // True only after Configuration.
    bool IsConfigurationOnly() const { return m_configurationOnly; }

protected:
    BOOL OnInitDialog() override;
    void OnContinue();
    void OnConfiguration();
    void OnOK() override { OnContinue(); }

private:
    bool m_configurationOnly = false;

    DECLARE_MESSAGE_MAP()
};

class CDlgSpineLogoff : public CUIDialogEx {
public:
    static constexpr UINT kTemplate = 26013;

    explicit CDlgSpineLogoff(CWnd* parent);
    ~CDlgSpineLogoff() override;
};
