// Loading the toolkit's data files up front, and person names brought into
// their normal form.
#include "tagstream/dcmutils.h"

#include "basecraft/strutil.h"
#include "tagstream/dicomdirrecordtype.h"
#include "tagstream/dictionary.h"
#include "tagstream/resourcenotfound.h"
#include "tagstream/servicetable.h"
#include "tagstream/strmimpl.h"
#include "tagstream/tags.h"
#include "tagstream/validator.h"

namespace NDcmUtils {

namespace {

using NGEventLog::LogIf;

constexpr int kMaxGroups = 3;
constexpr int kMaxComponents = 5;

// The names are those of patients and staff: the log never shows them.
constexpr const wchar_t* kWithheld = L"/* withheld */";

// Blanks go before the joined text loses its trailing "^", so that a component of blanks counts as
// empty: "A^B ^ ^" becomes "A^B^^" and then "A^B". Empty components in the middle stay, as in
// "A^^C", because position gives a component its meaning.
CString NormalizeGroup(const CString& group) {
    RG<CString> components;
    NGStrUtil::Split(&components, group, L"^");
    if (components.GetSize() > kMaxComponents) {
        LogIf(NGEventLog::Warning, 12875,
              [] { return NGEventLog::CMessage(L"Too many components in %1, ignoring superfluous") << kWithheld; });
        components.SetSize(kMaxComponents);
    }
    for (CString& component : components) component.TrimRight(L' ');
    CString joined = NGStrUtil::Join(components, L"^");
    joined.TrimRight(L'^');
    return joined;
}

// Groups are normalised before the trailing "=" are removed, so a last group holding only
// separators and blanks disappears too: "A=^ =" becomes "A==" and then "A". An empty group before
// a filled one is kept, as in "=B".
CString NormalizeValue(const CString& value) {
    RG<CString> groups;
    NGStrUtil::Split(&groups, value, L"=");
    if (groups.GetSize() > kMaxGroups) {
        LogIf(NGEventLog::Warning, 12876, [] {
            return NGEventLog::CMessage(L"Too many component groups in %1, ignoring superfluous") << kWithheld;
        });
        groups.SetSize(kMaxGroups);
    }
    for (CString& group : groups) group = NormalizeGroup(group);
    CString joined = NGStrUtil::Join(groups, L"=");
    joined.TrimRight(L'=');
    return joined;
}

} // namespace

// The calls are made for their side effect, the loading of the data behind them, and their results
// are dropped. The first resource not found ends the sequence, so later ones are not tried;
// exceptions of other types pass through to the caller.
bool LoadConfiguration() {
    try {
        NDcm::CDicomDirRecordType::GetInstanceRoot();
        NDcmValidator::HasTag(CGUID(), NDcm::tagPatientID, NDcmValidator::levelPatient);
        NDcm::GetStorageSopClassTable();
        NDcm::GetDescription(NDcm::CTag(0x0008, 0x0052), CString());
        return true;
    } catch (const CGResourceNotFoundException& e) {
        LogIf(NGEventLog::Error, 10378,
              [&] { return NGEventLog::CMessage(L"internal error while loading %1") << e.ToString(); });
        return false;
    }
}

// Empty values are kept and no trailing backslash is removed, so the position of each name among
// the values does not shift.
CString NormalizePersonName(const CString& names) {
    RG<CString> values;
    NGStrUtil::Split(&values, names, L"\\");
    for (CString& value : values) value = NormalizeValue(value);
    return NGStrUtil::Join(values, L"\\");
}

} // namespace NDcmUtils
