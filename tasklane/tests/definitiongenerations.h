// Test support of the kill tests of the stored list definitions: definition
// i as generation g of a set stores it, every value depending on both, so
// that a definition written in part or from two saves cannot pass for a
// whole one.
#pragma once

#include "orderlink/risenums.h"
#include "tasklane/lists/metalistpsl.h"
#include "tasklane/sources/source.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace NTest {

// Its description, type and sources depend on i and g; the sources grow with g.
inline ref_ptr<IRisMetaListItem> Definition(int i, int g) {
    static const ERisListType kTypes[] = {RIS_LIST_STUDIES_REMOTE, RIS_LIST_PATIENTS_REMOTE, RIS_LIST_STUDIES_MULTI,
                                          RIS_LIST_PATIENTS_MULTI};
    ref_ptr<CMetaListItemPSL> d(new CMetaListItemPSL());
    d->SetUID(CGUID(FormatString(L"1.6.%d", i)));
    d->SetDescription(FormatString(L"list %d generation %d", i, g));
    d->SetType(kTypes[(i + g) % 4]);
    RGQ<CSource> sources;
    for (int k = 0; k <= g % 4; ++k)
        sources.Add(
            std::make_unique<CSource>(FormatString(L"AE%d_%d", i, k), FormatString(L"node%d.example", g), 104u + k));
    d->SetSource(sources);
    return ref_ptr<IRisMetaListItem>(d.get());
}

// One definition per entry of generations, at its generation.
inline RGR<IRisMetaListItem> DefinitionSet(const std::vector<int>& generations) {
    RGR<IRisMetaListItem> set;
    for (std::size_t i = 0; i < generations.size(); ++i) set.Add(Definition(static_cast<int>(i), generations[i]).get());
    return set;
}

// Every value of a definition, as one text.
inline std::string DefinitionFields(IRisMetaListItem* item) {
    auto* d = dynamic_cast<CMetaListItemPSL*>(item);
    if (!d) return "(not a patient or study list)";
    std::string out =
        d->GetUID().ToString().ToUtf8() + "|" + d->GetDescription().ToUtf8() + "|" + std::to_string(d->GetType());
    for (int k = 0; k < d->GetSource().GetSize(); ++k) {
        const CSource* s = d->GetSource()[k];
        out += "|" + s->GetType().ToUtf8() + "," + s->GetAETitle().ToUtf8() + "," + s->GetHostname().ToUtf8() + "," +
               std::to_string(s->GetPortNumber());
    }
    return out;
}

// The generation its description names (-1 when none), and its index.
inline int DefinitionGeneration(IRisMetaListItem* item, int* index) {
    int g = -1;
    *index = -1;
    std::sscanf(item->GetDescription().ToUtf8().c_str(), "list %d generation %d", index, &g);
    return g;
}

} // namespace NTest
