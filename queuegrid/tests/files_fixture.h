// Controls over the scripted RIS plug-in whose lists and children come from
// pydicom's files (worklist_sets.py): the files' values, the plug-in's
// queries since a mark, and the tree's items reached by identifier.
#pragma once

#include "control_fixture.h"

#include "tagstream/set.h"
#include "tagstream/strm.h"

#include <string>
#include <vector>

namespace NTest {

class CQueueGridFilesTest : public CQueueGridTest {
protected:
    inline static const std::string kMrStudy = "1.3.6.1.4.1.5962.1.2.4.20040826185059.5457";
    inline static const std::string kCtStudy = "1.3.6.1.4.1.5962.1.2.1.20040119072730.12322";

    // A value of one of the data sets pydicom made; "?" when the file does not read.
    static std::string FileValue(const char* file, NDcm::CTag tag) {
        NDcm::CSet set;
        NDcm::CStrm strm(NDcm::CStrm::modeRead);
        NDcm::PART10INFO info;
        if (!strm.Open(CString::FromUtf8(s_sets + "/" + file)) || !strm.ReadPart10Header(&info, nullptr) ||
            !strm.ReadSet(&set, 0xFFFFFFFF))
            return "?";
        return set.GetString(tag).ToUtf8();
    }
    // The MR study's two series and the two images of its first series.
    static std::string Series1() { return FileValue("mr.dcm", NDcm::CTag(0x0020, 0x000E)); }
    static std::string Series2() { return FileValue("mr-series2.dcm", NDcm::CTag(0x0020, 0x000E)); }
    static std::string Image1() { return FileValue("mr.dcm", NDcm::CTag(0x0008, 0x0018)); }
    static std::string Image2() { return FileValue("mr-image2.dcm", NDcm::CTag(0x0008, 0x0018)); }

    // The tree of a control of its own controller showing the list; null when it does not show.
    CUIWLTreeCtrl* ShowTree(const wchar_t* listUid) {
        const auto ctrl = MakeController();
        CUIQueueGrid* grid = MakeGrid(CRect(0, 0, 800, 600));
        if (!grid || !ShowList(grid, ctrl.get(), listUid)) return nullptr;
        return grid->GetTree();
    }
    // The plug-in's queries since the mark.
    std::string QueriesSince(const std::string& mark) {
        const std::string log = Calls(0);
        return log.compare(0, mark.size(), mark) == 0 ? log.substr(mark.size()) : "log restarted: " + log;
    }
    // The first child with the identifier (roots under TVI_ROOT); a work-list
    // item, whose identifier the files do not make, by its Study Instance UID.
    static HTREEITEM Find(CUIWLTreeCtrl* tree, HTREEITEM parent, const std::string& id) {
        for (HTREEITEM child = tree->GetChildItem(parent); child; child = tree->GetNextSiblingItem(child)) {
            const ref_ptr<IRisBase> ris = tree->GetItemRef(child);
            if (tree->GetItemIdentifier(child).ToUtf8() == id ||
                (ris && ris->GetItemType() == RIS_ITEM_WORKLISTITEM &&
                 ris->GetDcmSet().GetString(NDcm::CTag(0x0020, 0x000D)).ToUtf8() == id))
                return child;
        }
        return nullptr;
    }
    // The item at the path of identifiers, each level expanded on the way.
    static HTREEITEM Reach(CUIWLTreeCtrl* tree, const std::vector<std::string>& path) {
        HTREEITEM item = TVI_ROOT;
        for (const std::string& id : path) {
            if (item != TVI_ROOT) tree->Expand(item, TVE_EXPAND);
            item = Find(tree, item, id);
            if (!item) return nullptr;
        }
        return item;
    }
};

} // namespace NTest
