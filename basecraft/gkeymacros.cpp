// %NAME% macros in configuration strings: registered once at start-up,
// expanded on reading and collapsed again where a path is stored.
#include "basecraft/gkey.h"

#include "basecraft/gkeystatics.h"
#include "platform/folders.h"

bool CGKey::AddExpand(const CString& name, const CString& value) {
    CGKeyStatics& s = CGKeyStatics::Get();
    const CString key = L"%" + name + L"%";
    // A name registered again takes the new value in its old place: the
    // first value would otherwise hide it for good.
    for (int i = 0; i < s.rgstrReplaceKey.GetSize(); ++i) {
        if (s.rgstrReplaceKey[i] == key) {
            s.rgstrReplaceValue[i] = value;
            return true;
        }
    }
    s.rgstrReplaceKey.Add(key);
    s.rgstrReplaceValue.Add(value);
    return true;
}

bool CGKey::ExpandString(CString* text) {
    const CGKeyStatics& s = CGKeyStatics::Get();
    // In registration order: a later pair sees what the earlier ones made.
    for (int i = 0; i < s.rgstrReplaceKey.GetSize(); ++i) text->Replace(s.rgstrReplaceKey[i], s.rgstrReplaceValue[i]);
    return true;
}

bool CGKey::ExpandMultiString(RG<CString>* texts) {
    for (CString& t : *texts) ExpandString(&t);
    return true;
}

bool CGKey::CollapseString(CString* text) {
    const CGKeyStatics& s = CGKeyStatics::Get();
    for (int i = 0; i < s.rgstrReplaceKey.GetSize(); ++i)
        if (!s.rgstrReplaceValue[i].IsEmpty()) text->Replace(s.rgstrReplaceValue[i], s.rgstrReplaceKey[i]);
    return true;
}

bool CGKey::CollapseMultiString(RG<CString>* texts) {
    for (CString& t : *texts) CollapseString(&t);
    return true;
}

void CGKey::AddFolderExpands() {
    AddExpand(L"ROOT", NPlat::DataRootDir());
    AddExpand(L"PROGRAMDIR", NPlat::ProgramDir());
    AddExpand(L"DATADIR", NPlat::DataRootDir());
}
