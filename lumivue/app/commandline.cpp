#include "lumivue/app/commandline.h"

namespace NLVCommandLine {

SParsed Parse(CString parameters) {
    SParsed parsed;
    parameters.Replace(L"/", L"-");
    parameters.Trim();
    const CString viewer = L"-dicomviewer";
    if (parameters.Left(viewer.GetLength()) == viewer) {
        CString rest = parameters.Mid(viewer.GetLength());
        rest.Trim();
        parsed.drive = rest.Left(3);
        return parsed;
    }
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
