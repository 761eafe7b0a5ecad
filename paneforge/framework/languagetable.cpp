/*
 * Finds the string resource of each text entry of the display engine through a table of runs, and
 * copies the texts into the engine's table.
 */
#include "paneforge/framework/languagetable.h"

#include "pixelvane/langtable.h"
#include "platform/ui/resources.h"

namespace {

// Runs of entries whose texts have consecutive resource ids.
struct CRun {
    int first;
    int last;
    UINT firstId;
};

// The runs are inclusive at both ends and cover entries 0 to 95 without a gap or an overlap, so
// the order of the search does not matter.
const CRun kRuns[] = {
    {0, 24, 10273},  {25, 25, 10802}, {26, 32, 10298}, {33, 34, 10803}, {35, 40, 10306}, {41, 41, 10316},
    {42, 42, 10312}, {43, 44, 11000}, {45, 45, 10314}, {46, 46, 10313}, {47, 47, 10315}, {48, 48, 10317},
    {49, 49, 10811}, {50, 50, 10318}, {51, 51, 10337}, {52, 69, 10319}, {70, 70, 10344}, {71, 75, 10338},
    {76, 76, 10345}, {77, 77, 10245}, {78, 78, 10343}, {79, 79, 10109}, {80, 80, 10244}, {81, 81, 10805},
    {82, 87, 10991}, {88, 90, 10806}, {91, 91, 10246}, {92, 95, 10772},
};

} // namespace

namespace NUILanguageTable {

UINT ResourceIdOf(int entry) {
    for (const CRun& run : kRuns) {
        // Entry 27 lies in the run 26 to 32, so its id is 10298 + 1 = 10299.
        if (entry >= run.first && entry <= run.last) return run.firstId + static_cast<UINT>(entry - run.first);
    }
    return 0;
}

void LoadLanguageTable() {
    for (int entry = 0; entry < LE_ENTRY_COUNT; ++entry) {
        // A fresh string for each entry keeps the previous text from carrying over.
        CString text;
        NUi::LoadStringW(ResourceIdOf(entry), &text);
        NVLanguageTable::SetString(static_cast<ELanguageEntry>(entry), text);
    }
}

} // namespace NUILanguageTable
