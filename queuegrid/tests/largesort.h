// A long root level for the tree's sort, where first keys are made on
// several threads and most comparisons end at them: names that share long
// beginnings or differ only in case, dates with many ties, lists of dates,
// texts that are no date, values of another VR, missing values and items
// of another kind. CheckSortsAsComparerDoes sorts it and checks the order
// against the comparer of single comparisons.
#pragma once

#include "orderlink/rispatient.h"
#include "orderlink/risstudy.h"
#include "queuegrid/control/wlview.h"
#include "queuegrid/header/wlheaderdata.h"
#include "queuegrid/tree/wltreecompare.h"
#include "queuegrid/tree/wltreectrl.h"
#include "tagstream/set.h"
#include "tagstream/value.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace NLargeSort {

inline std::vector<ref_ptr<IRisBase>> MakeItems(int count) {
    static const wchar_t* const names[] = {
        L"M\u00fcller-L\u00fcdenscheidt^Hans", L"M\u00dcLLER-L\u00dcDENSCHEIDT^hans", L"M\u00fcller-L\u00fcdenscheidt^Hanna",
        L"Mueller^Hans", L"M\u00fcller-L\u00fcdenscheidt", L"Adler^Ute", L"adler^ute", L"\u00c5berg^Lars", L""};
    static const wchar_t* const dates[] = {L"20200101", L"20200101", L"19991231", L"20200102", L"2020",
                                           L"20200101\\20200202", L"18991229", L"18000101", L""};
    std::vector<ref_ptr<IRisBase>> items;
    std::uint32_t seed = 17;
    const auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < count; ++i) {
        const std::uint32_t r = next();
        ref_ptr<IRisBase> item(r % 97 == 0 ? static_cast<IRisBase*>(new CRRisPatient) : new CRRisStudy);
        NDcm::CSet& set = item->GetDcmSet();
        set.InsertValue(NDcm::CTag(0x0020, 0x000D), CString::FromUtf8("1.2.9." + std::to_string(next() % 5000)));
        if (r % 11 != 0) {
            const CString name = names[(r >> 8) % std::size(names)];
            if (r % 13 == 0) {
                // The same text under another VR.
                NDcm::CValue other(NDcm::EVR_LO);
                other.Set(name);
                set.InsertValueFromSet(NDcm::CTag(0x0010, 0x0010), other, nullptr);
            } else {
                set.InsertValue(NDcm::CTag(0x0010, 0x0010), name + CString::FromUtf8(std::to_string(next() % 3)));
            }
        }
        if (r % 7 != 0) set.InsertValue(NDcm::CTag(0x0008, 0x0020), dates[(r >> 12) % std::size(dates)]);
        items.push_back(item);
    }
    return items;
}

// Sorts the items by each list of keys in turn; each time they must be the
// same items in an order where no neighbour comes after the next.
inline void CheckSortsAsComparerDoes(CUIWLTreeCtrl& tree, const ref_ptr<IUIWLView>& view, int count) {
    std::vector<ref_ptr<IRisBase>> items = MakeItems(count);
    std::vector<const IRisBase*> all;
    for (const ref_ptr<IRisBase>& item : items) all.push_back(item.get());
    std::sort(all.begin(), all.end());
    const std::vector<std::vector<CWLSortInfo>> keyLists = {
        {{0x00100010, true}},
        {{0x00100010, false}, {0x00080020, true}},
        {{0x00080020, true}},
        {{0x00080020, false}, {0x00100010, true}},
    };
    for (const std::vector<CWLSortInfo>& keys : keyLists) {
        SCOPED_TRACE(keys.front().ToText().ToUtf8());
        RG<CWLSortInfo> list;
        for (const CWLSortInfo& key : keys) list.Add(key);
        for (ERisItem kind : {RIS_ITEM_STUDY, RIS_ITEM_PATIENT})
            if (const ref_ptr<CUIWLHeaderData> header = view->GetHeader(kind)) header->SetSortKeys(list);
        tree.Sort(items);
        std::vector<const IRisBase*> now;
        for (const ref_ptr<IRisBase>& item : items) now.push_back(item.get());
        std::sort(now.begin(), now.end());
        ASSERT_EQ(now, all);
        CMapComparer single(view);
        int wrong = 0;
        for (std::size_t i = 1; i < items.size(); ++i)
            if (single.CompareItems(*items[i - 1], *items[i]) > 0) ++wrong;
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace NLargeSort
