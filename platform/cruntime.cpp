#include "platform/cruntime.h"

#include <cwchar>
#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

namespace NPlat {

unsigned CurrentProcessId() { return static_cast<unsigned>(::getpid()); }

bool MakeFolder(const char* osPath) { return ::mkdir(osPath, 0777) == 0; }

double WideToDoubleC(const wchar_t* text, wchar_t** end) {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c ? wcstod_l(text, end, c) : std::wcstod(text, end);
}

int UserMeasurementSystem() {
    locale_t loc = newlocale(LC_MEASUREMENT_MASK, "", static_cast<locale_t>(nullptr));
    if (!loc) return 0;
    const char* value = nl_langinfo_l(_NL_MEASUREMENT_MEASUREMENT, loc);
    const int system = value ? static_cast<unsigned char>(value[0]) : 0;
    freelocale(loc);
    return system;
}

} // namespace NPlat
