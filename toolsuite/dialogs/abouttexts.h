// NAboutTexts: the texts of the about box that come from the installation
// rather than the language resources: the product line, the service pack's
// suffix of the workstation version and the service pack's row of the
// version list, read from the application key ("SPaNr" and
// "Spa<number>InstallDate").
#pragma once

#include "platform/cstring.h"

namespace NAboutTexts {

// The row text of the service pack (message 30667: number, installation time).
constexpr unsigned int kServicePackRow = 30667;
// The installation time when none is stored.
constexpr unsigned int kUnknownDate = 30666;

// The three parts with one blank between each, even when a part is empty.
CString GetProductText(const CString& name, const CString& second, const CString& third);
// " (SPa05)" for service pack 5, " (SPa12)" for 12; empty without a service pack.
CString GetServicePackSuffix();
// Message 30667 with the service pack's number and its installation time
// in the user's locale (as stored when it does not read as
// "month/day/year hour:minute[:second]", message 30666 when empty);
// empty without a service pack.
CString GetServicePackText();

} // namespace NAboutTexts
