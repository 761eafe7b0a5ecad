#include "lumivue/app/commandline.h"

namespace NLVCommandLine {

CString MediumPath(CString text) {
    text.Trim();
    const int length = text.GetLength();
    if (length >= 2 && text[0] == L'"' && text[length - 1] == L'"') text = text.Mid(1, length - 2);
    while (text.GetLength() > 1 && text[text.GetLength() - 1] == L'/') text = text.Left(text.GetLength() - 1);
    return text;
}

SParsed Parse(CString parameters) {
    SParsed parsed;
    parameters.Trim();
    // The slashes count as dashes in the switch only: the viewer's
    // medium is a path, kept as given.
    const CString viewer = L"-dicomviewer";
    CString lead = parameters.Left(viewer.GetLength());
    lead.Replace(L"/", L"-");
    if (lead == viewer) {
        parsed.drive = MediumPath(parameters.Mid(viewer.GetLength()));
        return parsed;
    }
    parameters.Replace(L"/", L"-");
    const struct {
        const wchar_t* name;
        EAction action;
    } kSwitches[] = {{L"-x", Unsupported},
                     {L"-i", Unsupported},
                     {L"-SilentRegServer", SilentRegServer},
                     {L"-SilentUnregServer", SilentUnregServer},
                     {L"-RegServer", RegServer},
                     {L"-UnregServer", UnregServer}};
    for (const auto& s : kSwitches)
        if (parameters.CompareNoCase(s.name) == 0) {
            parsed.action = s.action;
            return parsed;
        }
    if (parameters.CompareNoCase(L"-Automation") == 0)
        parsed.automation = true;
    else if (parameters.CompareNoCase(L"-Embedding") == 0)
        parsed.embedding = true;
    else if (!parameters.IsEmpty())
        parsed.action = Unknown;
    return parsed;
}

bool IsViewerCommandLine(const CString& rawCommandLine) { return rawCommandLine.Find(L"-dicomviewer") >= 0; }

} // namespace NLVCommandLine
