// Language bundles and the resource chain. A bundle is one data file per
// deliverable and language (string tables, dialog templates, menus, bitmaps,
// animations and the bundle's "LanguageVersion"), written by
// scripts/gen_langbundle.py; the chain is the ordered set of bundles in
// which texts and templates are looked up by id, the most recently added
// first, the bundles built into the deliverables last.
#pragma once

#include "platform/cstring.h"
#include "platform/ui/uitypes.h"

#include <cstddef>
#include <map>
#include <memory>
#include <vector>

struct CDialogTemplate;

namespace NUi {

// A menu as a bundle holds it: items with their MF_ flags (MF_POPUP for one
// that opens its own items, MF_SEPARATOR), command ids and texts.
struct CMenuTemplate {
    struct CItem {
        UINT flags = 0;
        UINT id = 0;
        CString text;
        std::vector<CItem> items;
    };
    std::vector<CItem> items;
};

class CResourceBundle {
public:
    // Reads a bundle file; null, with the reason in error, when it cannot be
    // read or is not a well-formed bundle. Nothing of a broken file is kept.
    static std::shared_ptr<const CResourceBundle> Load(const CString& path, CString* error);
    static std::shared_ptr<const CResourceBundle> FromBytes(const unsigned char* data, std::size_t size,
                                                            CString* error);

    // Empty when the bundle carries none.
    const CString& GetLanguageVersion() const { return m_languageVersion; }
    bool FindString(UINT id, CString* text) const;
    std::shared_ptr<const CDialogTemplate> FindTemplate(UINT id) const;
    std::shared_ptr<const CMenuTemplate> FindMenu(UINT id) const;
    // A bitmap as a BMP file (magenta-free: the mask colour is 0x808000,
    // olive), or an animation as a GIF or animated PNG file; null when the
    // bundle holds none under the id.
    const std::vector<unsigned char>* FindBitmap(UINT id) const;
    const std::vector<unsigned char>* FindAnimation(UINT id) const;
    // A toolbar as the toolkit reads it: 16-bit words of version, width,
    // height, item count, then the command ids (0 a separator).
    const std::vector<unsigned char>* FindToolbar(UINT id) const;

private:
    CString m_languageVersion;
    std::map<UINT, CString> m_strings;
    std::map<UINT, std::shared_ptr<const CDialogTemplate>> m_templates;
    std::map<UINT, std::shared_ptr<const CMenuTemplate>> m_menus;
    std::map<UINT, std::vector<unsigned char>> m_bitmaps;
    std::map<UINT, std::vector<unsigned char>> m_animations;
    std::map<UINT, std::vector<unsigned char>> m_toolbars;
};

// Language bundles join the chain in front of those already in it.
void AddResourceBundle(std::shared_ptr<const CResourceBundle> bundle);
// A bundle compiled into a deliverable: searched after every language bundle.
void AddBuiltInResourceBundle(std::shared_ptr<const CResourceBundle> bundle);
// Takes the bundle out of the chain; one that is not in it is ignored.
void RemoveResourceBundle(const CResourceBundle* bundle);

// The text of a string id from the first bundle of the chain that has it;
// false, text emptied, when none has.
bool LoadStringW(UINT id, CString* text);
std::shared_ptr<const CDialogTemplate> FindResourceTemplate(UINT id);
std::shared_ptr<const CMenuTemplate> FindResourceMenu(UINT id);
// The bytes of a bitmap; they keep the bundle that holds them alive.
std::shared_ptr<const std::vector<unsigned char>> FindResourceBitmap(UINT id);
// The bytes of an animation (GIF or animated PNG), the same way.
std::shared_ptr<const std::vector<unsigned char>> FindResourceAnimation(UINT id);
// The bytes of a toolbar, the same way.
std::shared_ptr<const std::vector<unsigned char>> FindResourceToolbar(UINT id);

} // namespace NUi
