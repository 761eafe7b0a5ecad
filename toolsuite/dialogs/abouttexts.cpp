/*
 * Builds the product line and the service pack texts of the about box. Every stored string is read
 * through ReadAppString, which opens the application key anew each time and gives an empty string
 * both for a key that does not open and for a missing value. An empty service pack number
 * therefore ends both service pack methods early with an empty text.
 */
#include "toolsuite/dialogs/abouttexts.h"

#include "basecraft/gkey.h"
#include "platform/nls.h"
#include "platform/oledatetime.h"
#include "platform/wintime.h"
#include "widgetry/msgstr.h"

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

CString ReadAppString(const CString& name) {
    CGKey app;
    if (!app.OpenApp(CString(), false, false)) return CString();
    return app.GetTagCString(name, CString());
}

CString ServicePackNumber() { return ReadAppString(L"SPaNr"); }

} // namespace

namespace NAboutTexts {

CString GetProductText(const CString& name, const CString& second, const CString& third) {
    return name + L" " + second + L" " + third;
}

CString GetServicePackSuffix() {
    const CString number = ServicePackNumber();
    if (number.IsEmpty()) return CString();
    // Parsed only to choose the prefix: the stored text itself is appended unchanged.
    const long value = std::wcstol(number.GetString(), nullptr, 10);
    return CString(L" (") + (value > 9 ? L"SPa" : L"SPa0") + number + L")";
}

CString GetServicePackText() {
    const CString number = ServicePackNumber();
    if (number.IsEmpty()) return CString();
    const CString stored = ReadAppString(L"Spa" + number + L"InstallDate");
    CString date = stored;
    if (stored.IsEmpty() || stored == L"\"\" ") {
        date = CUIMsgStr(kUnknownDate, 0).ToString();
    } else {
        int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
        const std::string text = stored.ToUtf8();
        const int parsed = std::sscanf(text.c_str(), "%d/%d/%d %d:%d:%d", &month, &day, &year, &hour, &minute, &second);
        // sscanf counts the fields it converted: "3/14/07 9:30" gives 5, so the seconds are 0 and
        // year 7 becomes 2007. Fewer fields or an invalid date leave the stored text standing.
        if (parsed >= 5) {
            if (parsed < 6) second = 0;
            const COleDateTime when(year + 2000, month, day, hour, minute, second);
            SYSTEMTIME st{};
            if (when.GetStatus() == COleDateTime::valid && when.GetAsSystemTime(st))
                date = NPlat::GetDateFormatW(st) + L" " + NPlat::GetTimeFormatW(st);
        }
    }
    return (CUIMsgStr(kServicePackRow, 2) << number << date).ToString();
}

} // namespace NAboutTexts
