// The user's window/level presets per modality and body part, the presets
// offered for an image context, and the default cutline display.
#include "pixelvane/vlutils.h"

#include "basecraft/gkey.h"
#include "basecraft/gkeytransaction.h"
#include "modelcore/image.h"
#include "pixelvane/annot.h"
#include "pixelvane/contextloader.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/imagedata.h"
#include "tagstream/tags.h"
#include "widgetry/txttranslator.h"

#include <cstdlib>
#include <set>

namespace NVLUtils {

namespace {

const wchar_t* const kPresetsKey = L"Window Levels";

EVCutlinesShow g_cutlineDefault = CUTLINES_NONE;

// The presets read last, for the modality and body part read last.
struct CPresetCache {
    bool filled = false;
    CString modality;
    CString bodyPart;
    bool bodyPartKey = false;
    RGQ<CDWindowLevel> presets;
};

CPresetCache& Cache() {
    static CPresetCache cache;
    return cache;
}

void EmptyCache() {
    CPresetCache& cache = Cache();
    cache.filled = false;
    cache.bodyPartKey = false;
    cache.presets.RemoveAll();
}

// Modality and body part come from the image: one holding a key separator
// would reach keys outside the presets.
bool IsKeyName(const CString& name) { return name.Find(L'\\') < 0; }

// The existing key that holds the presets of modality and body part: the
// body part's when it has one, else the modality's.
bool OpenPresetKey(const CString& modality, const CString& bodyPart, CGKey* key, bool* isBodyPart) {
    *isBodyPart = false;
    if (!IsKeyName(modality) || !IsKeyName(bodyPart)) return false;
    CGKey user, presets, modalityKey;
    if (!user.OpenUser(CString(), false) || !presets.OpenIfExists(user, kPresetsKey)) return false;
    if (modality.IsEmpty() || !modalityKey.OpenIfExists(presets, modality)) return false;
    if (!bodyPart.IsEmpty() && key->OpenIfExists(modalityKey, bodyPart)) {
        *isBodyPart = true;
        return true;
    }
    *key = modalityKey;
    return true;
}

const RGQ<CDWindowLevel>& ReadPresets(const CString& modality, const CString& bodyPart) {
    CPresetCache& cache = Cache();
    if (cache.filled && cache.modality == modality && cache.bodyPart == bodyPart) return cache.presets;
    EmptyCache();
    cache.filled = true;
    cache.modality = modality;
    cache.bodyPart = bodyPart;
    CGKey key;
    if (!OpenPresetKey(modality, bodyPart, &key, &cache.bodyPartKey)) return cache.presets;
    RG<CString> names;
    key.EnumTags(&names);
    for (int i = 0; i < names.GetSize(); ++i) {
        CString text;
        if (!key.GetTagCString(&text, names[i].GetString())) continue;
        auto window = std::make_unique<CDWindowLevel>(ToWindowLevel(text, WT_USER));
        window->SetDicomName(names[i]);
        cache.presets.Add(std::move(window));
    }
    return cache.presets;
}

// Below the user's application key, creating what is missing on the way.
bool OpenWritableKey(const CString& modality, const CString& bodyPart, CGKey* key) {
    if (modality.IsEmpty() || !IsKeyName(modality) || !IsKeyName(bodyPart)) return false;
    CGKey user, presets;
    if (!user.OpenUser(CString(), false) || !presets.Open(user, kPresetsKey, true)) return false;
    if (bodyPart.IsEmpty()) return key->Open(presets, modality, true);
    CGKey modalityKey;
    return modalityKey.Open(presets, modality, true) && key->Open(modalityKey, bodyPart, true);
}

// One entry per display name, the first kept in place, except that a
// user's preset takes the place of an earlier one that is not the user's.
void KeepOnePerName(RGQ<CDWindowLevel>* list) {
    auto& items = list->Items();
    std::vector<std::unique_ptr<CDWindowLevel>> kept;
    for (auto& item : items) {
        const CString name = item->GetDisplayName();
        bool seen = false;
        for (auto& k : kept) {
            if (k->GetDisplayName() != name) continue;
            seen = true;
            if (item->GetType() == WT_USER && k->GetType() != WT_USER) k = std::move(item);
            break;
        }
        if (!seen) kept.push_back(std::move(item));
    }
    items = std::move(kept);
}

} // namespace

void InitCutlineDefaults(CGKey& key) {
    const CString text = key.GetTagCString(CUTLINES_SHOW_TAG, CUTLINES_SHOW_DEFAULT, false, true);
    int value = CUTLINES_NONE;
    if (text == L"None of the Images") value = CUTLINES_NONE;
    else if (text == L"First and Last Images") value = CUTLINES_FIRST_LAST;
    else if (text == L"Displayed Images") value = CUTLINES_DISPLAYED;
    else if (text == L"Displayed First and Last Images") value = CUTLINES_DISPLAYED_FIRST_LAST;
    else if (text == L"All Images") value = CUTLINES_ALL;
    const bool firstAndLast = key.GetTagDWORD(CUTLINES_SHOW_FIRST_AND_LAST_TAG, 0, false) != 0;
    g_cutlineDefault = static_cast<EVCutlinesShow>(firstAndLast ? -std::abs(value) : std::abs(value));
}

EVCutlinesShow GetCutlineDefault() { return g_cutlineDefault; }

void GetWindowLevelPresets(const CVImageContext& context, RGQ<CDWindowLevel>* out) {
    const CDImage* image = context.GetImage();
    RGQ<CDWindowLevel> list;
    if (IVContextLoader* loader = context.GetContextLoader()) {
        const CDWindowLevel loaded = loader->LoadWindowLevel(image, context.GetFrameIndex());
        if (loaded.IsValid()) list.Add(std::make_unique<CDWindowLevel>(loaded));
    }
    if (image) {
        CVImageData::Get(image)->AccumulateWindowLevelPresets(&list);
        const RGQ<CDWindowLevel>& user =
            ReadPresets(image->GetString(NDcm::tagModality), image->GetString(NDcm::tagBodyPartExamined));
        for (int i = 0; i < user.GetSize(); ++i) list.Add(std::make_unique<CDWindowLevel>(*user[i]));
    }
    KeepOnePerName(&list);
    for (auto& item : list.Items()) out->Add(std::move(item));
    out->Add(std::make_unique<CDWindowLevel>(context.GetAutoWindowLevel()));
    if (image) {
        CVImageData* data = CVImageData::Get(const_cast<CDImage*>(image));
        out->Add(std::make_unique<CDWindowLevel>(data->GetWindowLevelFullRange(context.GetModalityLUT())));
    }
    const CString name = CTxtTranslator::Instance()->GetDisplayString(L"Image", L"WindowLevelType");
    out->Add(std::make_unique<CDWindowLevel>(CDMinMaxPrime(0, 1), WT_NONE, name));
}

int FindWindowLevelByDisplayName(const RGQ<CDWindowLevel>& presets, const CString& name) {
    for (int i = 0; i < presets.GetSize(); ++i)
        if (presets[i]->GetDisplayName() == name) return i;
    return -1;
}

void AddWindowLevelPreset(const CDWindowLevel& window, const CString& modality, const CString& bodyPart) {
    CGKey key;
    if (OpenWritableKey(modality, bodyPart, &key)) key.SetTagCString(window.GetRegistryName().GetString(), ToString(window));
    EmptyCache();
}

void DeleteWindowLevelPreset(const CDWindowLevel& window, const CString& modality, const CString& bodyPart) {
    CGKey key;
    bool isBodyPart = false;
    if (!OpenPresetKey(modality, bodyPart, &key, &isBodyPart)) return;
    key.DeleteTag(window.GetRegistryName().GetString());
    RG<CString> left;
    if (isBodyPart && key.EnumTags(&left) && left.IsEmpty()) {
        key.Close();
        CGKey user, presets, modalityKey;
        if (user.OpenUser(CString(), false) && presets.OpenIfExists(user, kPresetsKey) &&
            modalityKey.OpenIfExists(presets, modality))
            modalityKey.DeleteSubKey(bodyPart);
    }
    EmptyCache();
}

bool IsBodyPartSpecific(const CString& modality, const CString& bodyPart) {
    ReadPresets(modality, bodyPart);
    return Cache().bodyPartKey;
}

bool CopyModalityPresetsToBodyPart(const CString& modality, const CString& bodyPart) {
    CGKey user, presets, source, target;
    if (!IsKeyName(modality) || !user.OpenUser(CString(), false) || !presets.OpenIfExists(user, kPresetsKey) ||
        !source.OpenIfExists(presets, modality))
        return false;
    // The body part's key and its presets appear together or not at all: a
    // key with part of them would hide the modality's presets for good.
    CGKeyTransaction txn(presets);
    if (!txn.IsActive() || !OpenWritableKey(modality, bodyPart, &target)) return false;
    // The values only: the modality's other body parts stay where they are.
    // Each is written through the key, which makes the user's copy of it.
    RG<CString> names;
    bool copied = source.EnumTags(&names);
    for (int i = 0; copied && i < names.GetSize(); ++i) {
        CString text;
        copied = source.GetTagCString(&text, names[i].GetString()) && target.SetTagCString(names[i].GetString(), text);
    }
    copied = txn.End(copied);
    // The cached answer for this body part would still say it has no key.
    EmptyCache();
    return copied;
}

} // namespace NVLUtils
