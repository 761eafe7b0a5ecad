// CDlgCardPin: asks the user for the PIN of the smart card, each time the
// card is to sign. The PIN is handed out once and not kept.
#pragma once

#include "widgetry/dialogex.h"

#include <string>

class CDlgCardPin : public CUIDialogEx {
public:
    static constexpr UINT kTemplate = 26020;
    static constexpr int kPinEdit = 26022;
    // The bytes a PIN may have.
    static constexpr int kMaxChars = 64;

    explicit CDlgCardPin(CWnd* parent);
    // Wipes a PIN that was not taken.
    ~CDlgCardPin() override;

    // The PIN typed (UTF-8) after IDOK, once; the caller wipes it.
    std::string TakePin();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    std::string m_pin;
};
