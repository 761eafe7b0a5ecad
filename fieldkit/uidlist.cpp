/*
 * Each conversion goes through the UID's text and replaces what the destination held; reserving
 * first avoids repeated growth.
 */
#include "fieldkit/uidlist.h"

#include "fieldkit/ansicodepage.h"

#include <cstring>
#include <memory>

void ConvertFromRgUid(CD_OSTREL_VM<CD_OSTREL_UI>* field, const RG<CGUID>& uids) {
    field->Truncate(0);
    field->Reserve(uids.GetSize());
    for (const CGUID& uid : uids) field->Add(std::make_unique<CD_OSTREL_UI>(uid.ToString()));
}

void ConvertToRgUid(RG<CGUID>* uids, const CD_OSTREL_VM<CD_OSTREL_UI>& field) {
    uids->RemoveAll();
    uids->Vector().reserve(static_cast<std::size_t>(field.GetSize()));
    for (int i = 0; i < field.GetSize(); ++i) uids->Add(CGUID(field[i]->GetText()));
}

CGUID ToUID(const CD_OSTREL_UI& field) { return CGUID(field.GetText()); }

CGUID ToUID(const char* text) {
    // std::strlen needs a real string, so null is answered before the length is taken.
    if (!text) return CGUID();
    return CGUID(NFieldKit::FromAnsi(text, std::strlen(text)));
}
