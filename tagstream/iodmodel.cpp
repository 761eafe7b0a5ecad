#include "tagstream/iodmodel.h"

#include "basecraft/comstream.h"
#include "basecraft/eventlog.h"
#include "basecraft/userinfo.h"
#include "basecraft/xmlutil.h"
#include "tagstream/definitionfile.h"
#include "tagstream/resourcenotfound.h"

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

namespace NDcm {

namespace {

void LogError(int id, const NGEventLog::CMessage& message) {
    if (NGEventLog::IsBeingLogged(NGEventLog::Error)) NGEventLog::Log(NGEventLog::Error, id, message);
}

int HexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    return -1;
}

std::size_t Length(const CString& text) { return static_cast<std::size_t>(text.GetLength()); }
std::size_t Length(std::string_view text) { return text.size(); }

// "(gggg, eeee)" as the generator writes it, without a scan: most of the
// time of reading the table. Text is a CString or the bytes of a table's
// field.
template <class Text>
bool ParseWrittenTag(const Text& text, CTag* tag) {
    if (Length(text) != 12 || text[0] != '(' || text[5] != ',' || text[6] != ' ' || text[11] != ')') return false;
    unsigned int value = 0;
    for (int i : {1, 2, 3, 4, 7, 8, 9, 10}) {
        const int digit = HexDigit(static_cast<wchar_t>(text[i]));
        if (digit < 0) return false;
        value = value << 4 | static_cast<unsigned int>(digit);
    }
    *tag = CTag(static_cast<unsigned short>(value >> 16), static_cast<unsigned short>(value & 0xFFFF));
    return true;
}

// The attributes whose level a study's load and its first image's display
// ask of each image's IOD: Number of Frames (whether the header is read
// whole), Shutter Shape (a display shutter) and Cassette Orientation and
// Size (the spacing of a cassette image).
constexpr CTag kEarlyTags[] = {CTag(0x0028, 0x0008), CTag(0x0018, 0x1600), CTag(0x0018, 0x1402),
                               CTag(0x0018, 0x1403)};

// The table's lines as the model of the early tags needs them: a module
// keeps its name and the elements that may be one of them (an element
// written as the generator writes tags and naming another is dropped; one
// written in another form is left for the model to parse, or to refuse
// where the whole model would), and an IOD's use of a module whose first
// definition holds none of them is dropped (it would add no level of
// them). The IODs, their classes, the other uses and the level map stay,
// so each early tag's level in each IOD is the whole model's.
CTableCut CutToEarlyTags() {
    auto holds = std::make_shared<std::map<std::string, bool, std::less<>>>();
    return [holds](std::vector<std::string_view>* fields) {
        const std::string_view kind = (*fields)[0];
        if (kind == "module") {
            if (fields->size() < 2) return true;
            const auto found = holds->find((*fields)[1]);
            return found == holds->end() || found->second;
        }
        if (kind != "imd") return kind == "map" || kind == "iod" || kind == "sop";
        std::size_t kept = 2;
        bool any = false;
        for (std::size_t f = 2; f + 1 < fields->size(); f += 2) {
            CTag tag;
            if (ParseWrittenTag((*fields)[f], &tag) && std::find(std::begin(kEarlyTags), std::end(kEarlyTags), tag) ==
                                                           std::end(kEarlyTags))
                continue;
            any = true;
            (*fields)[kept++] = (*fields)[f];
            (*fields)[kept++] = (*fields)[f + 1];
        }
        fields->resize(std::min(kept, fields->size()));
        if (fields->size() >= 2) holds->emplace(std::string((*fields)[1]), any);
        return true;
    };
}

// "(gggg, eeee)", blanks optional, or a repeating group "(ggxx, eeee)",
// which stands for its first group gg00.
bool ParseTag(const CString& text, CTag* tag) {
    if (ParseWrittenTag(text, tag)) return true;
    unsigned int group = 0;
    unsigned int elem = 0;
    if (std::swscanf(text.GetString(), L" (%X , %X)", &group, &elem) != 2) {
        if (std::swscanf(text.GetString(), L" (%Xxx , %X)", &group, &elem) != 2 || group > 0xFF) return false;
        group <<= 8;
    }
    if (group > 0xFFFF || elem > 0xFFFF) return false;
    *tag = CTag(static_cast<unsigned short>(group), static_cast<unsigned short>(elem));
    return true;
}

int LevelFromText(const CString& text) {
    if (text == L"PATIENT") return 1;
    if (text == L"STUDY") return 2;
    if (text == L"SERIES") return 4;
    return 8;
}

CProcessTable<CIodModel> g_model;
// Null inside while the table cannot stand for the XML file.
CProcessTable<std::unique_ptr<const CIodModel>> g_earlyTags;

} // namespace

// A module definition lives only while the file is read.
struct CIodModel::SModule {
    RG<CTag> type1;
    RG<CTag> type2;
    RG<CTag> other;
};

const CIodModel& CIodModel::Instance() {
    return g_model.Get([] {
        const CString folder = NGUserInfo::GetApplicationDataURL();
        const CString path = folder + L"/dcmiod.xml";
        const CString table = folder + L"/dcmiod.tab";
        std::vector<std::vector<CString>> lines;
        if (ReadDefinitionTable(table, path, &lines)) return std::make_unique<const CIodModel>(lines, table);
        try {
            IXMLDOMDocument2Ptr document = LoadDefinitionFile(path, false, true, L"dcmiod", kDcmIodNamespace);
            return std::make_unique<const CIodModel>(document);
        } catch (_com_error& e) {
            LogError(10384, NGEventLog::CMessage(L"internal error: %1: while loading/compiling %2") << e << path);
            throw CGResourceNotFoundException(path);
        }
    });
}

bool CIodModel::IsEarlyTag(CTag tag) {
    return std::find(std::begin(kEarlyTags), std::end(kEarlyTags), tag) != std::end(kEarlyTags);
}

const CIodModel* CIodModel::OfEarlyTags() {
    return g_earlyTags
        .Get([] {
            const CString folder = NGUserInfo::GetApplicationDataURL();
            const CString xml = folder + L"/dcmiod.xml";
            // The generator's cut of the table, a seventh of its size, else
            // the whole table cut here as it was read.
            CString table = folder + L"/dcmiodearly.tab";
            std::vector<std::vector<CString>> lines;
            auto model = std::make_unique<std::unique_ptr<const CIodModel>>();
            bool read = ReadDefinitionTable(table, xml, &lines, CutToEarlyTags());
            if (!read) {
                lines.clear();
                table = folder + L"/dcmiod.tab";
                read = ReadDefinitionTable(table, xml, &lines, CutToEarlyTags());
            }
            if (read) *model = std::make_unique<const CIodModel>(lines, table);
            return std::unique_ptr<const std::unique_ptr<const CIodModel>>(std::move(model));
        })
        .get();
}

void CIodModel::Reset() {
    g_model.Reset();
    g_earlyTags.Reset();
}

CIodModel::CIodModel(IXMLDOMDocument* document) {
    ReadLevelMap(document);
    std::map<CString, SModule> modules;
    ReadModules(document, &modules);
    IXMLDOMNodeListPtr iods = document->selectNodes(L"dcmiod:datamodel/dcmiod:iod");
    for (IXMLDOMNodePtr iod = iods->nextNode(); iod; iod = iods->nextNode()) ReadIod(iod, modules);
}

CIodModel::CIodModel(const std::vector<std::vector<CString>>& lines, const CString& file) {
    // As in the XML file: the level map, then the modules, then the IODs.
    const auto where = [&file](std::size_t line) {
        return [&file, line] { return FormatString(L"%s: record %d", file.GetString(), static_cast<int>(line) + 1); };
    };
    for (const std::vector<CString>& fields : lines)
        if (fields[0] == L"map" && fields.size() == 3) AddLevel(fields[1], fields[2]);
    std::map<CString, SModule> modules;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::vector<CString>& fields = lines[i];
        if (fields[0] != L"imd" || fields.size() < 2) continue;
        std::vector<std::pair<CString, CString>> elements;
        for (std::size_t f = 2; f + 1 < fields.size(); f += 2) elements.emplace_back(fields[f], fields[f + 1]);
        AddModule(&modules, fields[1], elements, where(i), [&](std::size_t) { return where(i)(); });
    }
    std::vector<CString> sops;
    std::vector<SModuleUse> uses;
    std::size_t iodLine = 0;
    bool inIod = false;
    const auto flush = [&] {
        if (inIod) AddIod(sops, uses, modules, where(iodLine));
        sops.clear();
        uses.clear();
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::vector<CString>& fields = lines[i];
        if (fields[0] == L"iod") {
            flush();
            inIod = true;
            iodLine = i;
        } else if (fields[0] == L"sop" && fields.size() == 2) {
            sops.push_back(fields[1]);
        } else if (fields[0] == L"module" && fields.size() == 4) {
            uses.push_back({fields[1], fields[2], fields[3]});
        }
    }
    flush();
}

const CIodDefinition* CIodModel::FindIod(const CGUID& sopClass) const {
    auto it = m_bySopClass.find(sopClass);
    return it == m_bySopClass.end() ? nullptr : it->second;
}

void CIodModel::ReadLevelMap(IXMLDOMDocument* document) {
    IXMLDOMNodeListPtr maps = document->selectNodes(L"dcmiod:datamodel/dcmiod:levelmap/dcmiod:map");
    for (IXMLDOMNodePtr map = maps->nextNode(); map; map = maps->nextNode())
        AddLevel(NGXml::GetAttribute(map, L"ie", true), NGXml::GetAttribute(map, L"level", true));
}

void CIodModel::ReadModules(IXMLDOMDocument* document, std::map<CString, SModule>* modules) {
    IXMLDOMNodeListPtr imds = document->selectNodes(L"dcmiod:datamodel/dcmiod:imd");
    for (IXMLDOMNodePtr imd = imds->nextNode(); imd; imd = imds->nextNode()) {
        std::vector<IXMLDOMNodePtr> nodes;
        std::vector<std::pair<CString, CString>> elements;
        IXMLDOMNodeListPtr list = imd->selectNodes(L"dcmiod:element");
        for (IXMLDOMNodePtr element = list->nextNode(); element; element = list->nextNode()) {
            elements.emplace_back(NGXml::GetAttribute(element, L"tag", true),
                                  NGXml::GetAttribute(element, L"type", true));
            nodes.push_back(element);
        }
        AddModule(
            modules, NGXml::GetAttribute(imd, L"name", true), elements, [&] { return NGXml::GetNodePath(imd); },
            [&](std::size_t i) { return NGXml::GetNodePath(nodes[i]); });
    }
}

void CIodModel::ReadIod(IXMLDOMNode* iod, const std::map<CString, SModule>& modules) {
    std::vector<CString> sops;
    IXMLDOMNodeListPtr sopNodes = iod->selectNodes(L"dcmiod:sop");
    for (IXMLDOMNodePtr sop = sopNodes->nextNode(); sop; sop = sopNodes->nextNode()) sops.push_back(sop->get_text());
    std::vector<SModuleUse> uses;
    IXMLDOMNodeListPtr entries = iod->selectNodes(L"dcmiod:module");
    for (IXMLDOMNodePtr entry = entries->nextNode(); entry; entry = entries->nextNode())
        uses.push_back({NGXml::GetAttribute(entry, L"name", true), NGXml::GetAttribute(entry, L"usage", true),
                        NGXml::GetAttribute(entry, L"ie", true)});
    AddIod(sops, uses, modules, [iod] { return NGXml::GetNodePath(iod); });
}

void CIodModel::AddLevel(const CString& ie, const CString& level) { m_levels[ie] = LevelFromText(level); }

void CIodModel::AddModule(std::map<CString, SModule>* modules, const CString& name,
                          const std::vector<std::pair<CString, CString>>& elements, const CWhere& where,
                          const std::function<CString(std::size_t)>& elementWhere) {
    if (modules->count(name)) {
        LogError(10387, NGEventLog::CMessage(L"%1: imd was already defined") << where());
        return;
    }
    SModule& module = (*modules)[name];
    for (std::size_t i = 0; i < elements.size(); ++i) {
        CTag tag;
        if (!ParseTag(elements[i].first, &tag)) {
            // The module keeps what was read before.
            LogError(10388, NGEventLog::CMessage(L"%1: invalid DICOM tag") << elementWhere(i));
            break;
        }
        const CString& type = elements[i].second;
        (type == L"1" ? module.type1 : type == L"2" ? module.type2 : module.other).Add(tag);
    }
}

void CIodModel::AddIod(const std::vector<CString>& sops, const std::vector<SModuleUse>& uses,
                       const std::map<CString, SModule>& modules, const CWhere& where) {
    m_iods.push_back(std::make_unique<CIodDefinition>());
    CIodDefinition& definition = *m_iods.back();
    bool complete = true;
    for (const CString& sop : sops) {
        const CGUID uid(CString(sop).Trim());
        if (m_bySopClass.count(uid)) {
            LogError(10389, NGEventLog::CMessage(L"%1: iod was already defined") << where());
            complete = false;
            break;
        }
        m_bySopClass[uid] = &definition;
    }
    if (complete) {
        for (const SModuleUse& use : uses) {
            auto module = modules.find(use.name);
            if (module == modules.end()) {
                LogError(10385, NGEventLog::CMessage(L"imd with name '%1' not found") << use.name);
                continue;
            }
            auto level = m_levels.find(use.ie);
            if (level == m_levels.end()) {
                LogError(10386, NGEventLog::CMessage(L"ie '%1' has no level") << use.ie);
                continue;
            }
            const SModule& m = module->second;
            if (use.usage == L"M") {
                for (CTag tag : m.type1) definition.m_required.emplace_back(tag, CTagUsage::Required);
                for (CTag tag : m.type2) definition.m_required.emplace_back(tag, CTagUsage::RequiredMayBeEmpty);
            }
            for (const RG<CTag>* tags : {&m.type1, &m.type2, &m.other})
                for (CTag tag : *tags) definition.m_levels.emplace_back(tag, level->second);
        }
        // A tag that two mandatory modules require keeps the stricter usage.
        auto& required = definition.m_required;
        std::sort(required.begin(), required.end(), [](const CTagUsage& a, const CTagUsage& b) {
            return a.tag != b.tag ? a.tag.GetValue() < b.tag.GetValue() : a.usage < b.usage;
        });
        required.erase(std::unique(required.begin(), required.end(),
                                   [](const CTagUsage& a, const CTagUsage& b) { return a.tag == b.tag; }),
                       required.end());
        // A tag at several levels keeps the smallest: patient before study,
        // series and instance.
        auto& levels = definition.m_levels;
        std::sort(levels.begin(), levels.end(),
                  [](const auto& a, const auto& b) { return CIodDefinition::LevelBefore(a, b); });
        levels.erase(
            std::unique(levels.begin(), levels.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
            levels.end());
    }
    definition.m_required.emplace_back(CTag(), CTagUsage::Required);
}

} // namespace NDcm
