// The LC_TIME locale that dates and times are shown and read in: the user's
// (the environment's) or the invariant one, with its formats and the
// formatting and parsing of calendar fields in it.
#pragma once

#include <ctime>
#include <string>

namespace NPlat {

class CTimeLocale {
public:
    enum EFormat { DateFormat, TimeFormat, TimeFormatAmPm };

    // The user's locale; the invariant one when asked for, or when the
    // environment names a locale the system does not have.
    explicit CTimeLocale(bool invariant = false);
    ~CTimeLocale();
    CTimeLocale(const CTimeLocale&) = delete;
    CTimeLocale& operator=(const CTimeLocale&) = delete;

    bool IsValid() const { return m_loc != nullptr; }
    // The locale's strftime format, or the fallback where it has none.
    std::wstring WideFormat(EFormat which, const wchar_t* fallback) const;
    std::string NarrowFormat(EFormat which) const;
    // The fields written by the format; empty when the text would be longer
    // than maxChars characters.
    std::wstring Format(const std::wstring& format, const std::tm& fields, std::size_t maxChars) const;
    // Reads the fields the format names from the start of the text: where
    // reading ended, or nullptr when the text does not fit the format.
    const char* Parse(const char* text, const char* format, std::tm* fields) const;

private:
    void* m_loc = nullptr;
};

} // namespace NPlat
