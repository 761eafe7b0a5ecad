// NDcm::CIodModel: the information-object model from "dcmiod.xml" in the
// application data folder: for each SOP class the attributes its IOD
// requires (the mandatory modules' type 1 and type 2 attributes) and the
// level (patient, study, series, instance) of every attribute its modules
// name. Loaded once, on first use, and only read afterwards. Errors inside
// the file are logged and the model is used as far as it was built.
#pragma once

#include "basecraft/guid.h"
#include "tagstream/tagusage.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

class IXMLDOMDocument;
class IXMLDOMNode;

namespace NDcm {

class CIodDefinition {
public:
    // Ascending tags, usage 1 or 2, ended by the undefined tag: a list to
    // check a data set against.
    const std::vector<CTagUsage>& GetRequired() const { return m_required; }
    const CTagUsage* GetRequiredList() const { return m_required.data(); }
    // (tag, level) pairs, ascending, one per tag with its smallest level.
    const std::vector<std::pair<CTag, int>>& GetLevels() const { return m_levels; }
    // The order of the level list: by tag, then by level.
    static bool LevelBefore(const std::pair<CTag, int>& a, const std::pair<CTag, int>& b) {
        return a.first != b.first ? a.first.GetValue() < b.first.GetValue() : a.second < b.second;
    }

private:
    friend class CIodModel;
    std::vector<CTagUsage> m_required;
    std::vector<std::pair<CTag, int>> m_levels;
};

class CIodModel {
public:
    // Throws CGResourceNotFoundException while the file cannot be loaded.
    static const CIodModel& Instance();
    // Forgets the model so that the next use loads the file again. For
    // tools and tests: references handed out before become invalid.
    static void Reset();

    explicit CIodModel(IXMLDOMDocument* document);
    CIodModel(const CIodModel&) = delete;
    CIodModel& operator=(const CIodModel&) = delete;

    // Null for a SOP class the model does not know.
    const CIodDefinition* FindIod(const CGUID& sopClass) const;
    const std::map<CGUID, const CIodDefinition*>& GetSopClasses() const { return m_bySopClass; }

private:
    struct SModule;
    void ReadLevelMap(IXMLDOMDocument* document);
    void ReadModules(IXMLDOMDocument* document, std::map<CString, SModule>* modules);
    void ReadIod(IXMLDOMNode* iod, const std::map<CString, SModule>& modules);

    std::map<CString, int> m_levels;
    std::vector<std::unique_ptr<CIodDefinition>> m_iods;
    std::map<CGUID, const CIodDefinition*> m_bySopClass;
};

} // namespace NDcm
