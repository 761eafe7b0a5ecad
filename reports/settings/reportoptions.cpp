#include "reports/settings/reportoptions.h"

#include "basecraft/eventlog.h"

#include <array>
#include <span>

namespace {

constexpr std::array<const wchar_t*, 2> kAvailability = {L"Disabled", L"Enabled"};
constexpr std::array<const wchar_t*, 2> kRemoteType = {L"HIS/RIS Interface", L"Browser"};
constexpr std::array<const wchar_t*, 5> kSplitArea = {
    L"Horizontal split, Additional info at top", L"Vertical split, Additional info at left",
    L"Horizontal split, Additional info at bottom", L"Vertical split, Additional info at right",
    L"No Additional Info"};
constexpr std::array<const wchar_t*, 3> kCtrlDetached = {L"Plain Text", L"Container with HTML",
                                                         L"Container with MS-Word"};
constexpr std::array<const wchar_t*, 4> kCtrlStructured = {L"Plain Text", L"Container with HTML",
                                                           L"Container with MS-Word", L"Container with XML"};
constexpr std::array<const wchar_t*, 2> kScript = {L"VBScript", L"JScript"};
constexpr std::array<const wchar_t*, 3> kAmendment = {L"Don't allow amendments",
                                                      L"Amendments in multiline edit control",
                                                      L"Amendments in plain text control"};

CString OptionText(std::span<const wchar_t* const> texts, int value) {
    if (value < 0 || static_cast<std::size_t>(value) >= texts.size()) return CString();
    return CString(texts[static_cast<std::size_t>(value)]);
}

// The first value whose text matches, case ignored; -1 when none does.
int OptionValue(std::span<const wchar_t* const> texts, const CString& text, const wchar_t* option) {
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (text.CompareNoCase(texts[i]) == 0) return static_cast<int>(i);
    if (!text.IsEmpty())
        NGEventLog::LogIf(NGEventLog::Error, 10627, [&] {
            return NGEventLog::CMessage(L"Invalid value '%1' for option %2") << text << option;
        });
    return -1;
}

} // namespace

CString EInSelector__ToString(int value) { return OptionText(kAvailability, value); }
CString ERemoteType__ToString(int value) { return OptionText(kRemoteType, value); }
CString ESplitAreaContents__ToString(int value) { return OptionText(kSplitArea, value); }
CString ECtrlTypeDetached__ToString(int value) { return OptionText(kCtrlDetached, value); }
CString ECtrlTypeStructured__ToString(int value) { return OptionText(kCtrlStructured, value); }
CString EScript__ToString(int value) { return OptionText(kScript, value); }
CString EAmendmentType__ToString(int value) { return OptionText(kAmendment, value); }

int EInSelector__FromString(const CString& text) { return OptionValue(kAvailability, text, L"EInSelector"); }
int EInViewing__FromString(const CString& text) { return OptionValue(kAvailability, text, L"EInViewing"); }
int ERemoteType__FromString(const CString& text) { return OptionValue(kRemoteType, text, L"ERemoteType"); }
int ESplitAreaContents__FromString(const CString& text) {
    return OptionValue(kSplitArea, text, L"ESplitAreaContents");
}
int ECtrlTypeDetached__FromString(const CString& text) {
    return OptionValue(kCtrlDetached, text, L"ECtrlTypeDetached");
}
int ECtrlTypeStructured__FromString(const CString& text) {
    return OptionValue(kCtrlStructured, text, L"ECtrlTypeStructured");
}
int EScript__FromString(const CString& text) { return OptionValue(kScript, text, L"EScript"); }
int EAmendmentType__FromString(const CString& text) { return OptionValue(kAmendment, text, L"EAmendmentType"); }
