#include "framework/TxtHost.h"

#include <atomic>

#include "framework/CmdNames.h"
#include "framework/SceneCaches.h"
#include "framework/SceneHost.h"
#include "framework/ToolFactory.h"
#include "platform/core/Guid.h"
#include "platform/core/Maps.h"
#include "platform/core/mesh/DuTrans.h"
#include "texture/TxtLists.h"
#include "undo/UndoRegistry.h"

namespace zel {

namespace {

// The command run on the scene after a switch to a texture slot.
constexpr GUID kTextureTypeCommand = MakeGuid("{CCC45131-1623-11D4-9975-0050DA1FF45A}");

// Usage word bits.
constexpr uint32_t kUsedByScene = 1;
constexpr uint32_t kUsedBySelected = 2;
constexpr uint32_t kUsedByTxtObj = 4;
constexpr uint32_t kSelected = 8;

// A list: how many textures, and the texture when there is exactly one.
struct ListRecord {
    TxtInfo* single = nullptr;
    int count = 0;

    void Enter(TxtInfo* t) {
        ++count;
        single = count == 1 ? t : nullptr;
    }
};

// List i is the one for (selectedObjs, withTxtObj) with i = 2 * selectedObjs + withTxtObj.
int ListIndex(bool selectedObjs, bool withTxtObj) {
    return 2 * int(selectedObjs) + int(withTxtObj);
}

// The lists a texture belongs to, by the first rule that applies to its usage word.
void EnterByRule(ListRecord (&lists)[4], TxtInfo* t, uint32_t usage) {
    if (usage & kUsedBySelected) {
        for (ListRecord& l : lists)
            l.Enter(t);
    } else if (usage & kUsedByScene) {
        lists[0].Enter(t);
        lists[1].Enter(t);
    } else if (usage & kUsedByTxtObj) {
        lists[1].Enter(t);
        lists[3].Enter(t);
    }
}

// The id of the texture command, looked up until the command database knows it.
int TextureTypeCommandID() {
    static int id = -1;
    if (id <= 0) {
        int found = GuidToCmdID(kTextureTypeCommand);
        id = found > 0 ? found : -1;
    }
    return id;
}

class TxtHostImpl final : public ITxtHost, public CachedModifier {
public:
    TxtHostImpl() { txtObject.selected = 1; }

    int AddRef() override { return ++refs; }
    int Release() override {
        int n = --refs;
        if (n == 0) delete this;
        return n;
    }

    TextureType GetTextureType() override { return type; }
    void SetTextureType(TextureType newType) override;
    DuTrans* GetTxtObject() override { return &txtObject; }
    int CountTxts(bool selectedObjs, bool withTxtObj) override {
        Update();
        return all[ListIndex(selectedObjs, withTxtObj)].count;
    }
    int CountSelTxts(bool selectedObjs, bool withTxtObj) override {
        Update();
        return sel[ListIndex(selectedObjs, withTxtObj)].count;
    }
    TxtInfo* GetSelTxt(bool selectedObjs, bool withTxtObj) override {
        Update();
        return sel[ListIndex(selectedObjs, withTxtObj)].single;
    }
    bool UsedTxtQ(TxtInfo* txt) override { return UsageBitQ(txt, kUsedByScene); }
    bool UsedBySelQ(TxtInfo* txt) override { return UsageBitQ(txt, kUsedBySelected); }

    ObjMask GetLisChannels() override {
        return OBJ_OBJ_PARTS | OBJ_TEXTURE_POINTERS | OBJ_TEXTURE_SELECT | OBJ_REPLACE | OBJ_SELECT |
               GetTextureTypeChannel();
    }
    void OnChange(ChangeInfo&) override { valid = false; }

private:
    ~TxtHostImpl() override = default;

    bool UsageBitQ(TxtInfo* txt, uint32_t bit) {
        if (!txt) return false;
        Update();
        const uint32_t* usage = usageMap.Find(txt);
        return usage && (*usage & bit) != 0;
    }

    void Update();
    void AddUsage(DuTrans* obj, uint32_t bits);

    ListRecord all[4];
    ListRecord sel[4];
    IntMap<uint32_t> usageMap;
    DuTrans txtObject;
    bool valid = true;
    TextureType type = TXT_NONE;
    std::atomic<int> refs{0};
};

void TxtHostImpl::AddUsage(DuTrans* obj, uint32_t bits) {
    for (int p = 0; p < obj->parts.Count(); ++p) {
        TxtInfo* t = obj->parts[p].GetTxt(type);
        if (!t) continue;
        bool isNew = false;
        uint32_t* usage = usageMap.AddNoValue(t, isNew);
        *usage |= bits;
        if (t->selected) *usage |= kSelected;
    }
}

void TxtHostImpl::Update() {
    if (valid) return;
    valid = true;
    for (int i = 0; i < 4; ++i)
        all[i] = sel[i] = ListRecord();
    usageMap.Flush();
    if (!host || type == TXT_NONE) return;
    TAry<DuTrans*> objs;
    host->GetObjs(objs, false, OBJ_NONE);
    for (DuTrans* obj : objs)
        if (obj) AddUsage(obj, kUsedByScene | (obj->selected ? kUsedBySelected : 0));
    AddUsage(&txtObject, kUsedByTxtObj);
    for (IntMap<uint32_t>::Iter it(usageMap); it.More(); ++it) {
        TxtInfo* t = reinterpret_cast<TxtInfo*>(it.GetKey());
        uint32_t usage = it.GetValue();
        EnterByRule(all, t, usage);
        if (usage & kSelected) EnterByRule(sel, t, usage);
    }
}

void TxtHostImpl::SetTextureType(TextureType newType) {
    if (!host) {
        valid = false;
        return;
    }
    if (newType == type) return;
    const ObjMask channel = GetTxtSelectChannel();
    TAry<DuTrans*> objs;
    host->GetObjs(objs, false, channel);
    objs.Add(&txtObject);
    // Every texture of the slot being left becomes selected.
    if (type != TXT_NONE) SelectAllImages(objs, type, true);
    type = newType;
    // The notice invalidates this cache too when it listens; a host that does not forward it
    // must not leave the lists of the old slot standing.
    valid = false;
    host->NotifyObjsChanged(objs, channel);
    if (type != TXT_NONE) {
        int id = TextureTypeCommandID();
        if (id > 0) FindAndRunToolObject(host, id, kTextureTypeCommand);
    }
}

} // namespace

temp_refptr<ITxtHost> CreateTxtHost(SceneHost* host) {
    TxtHostImpl* impl = new TxtHostImpl;
    temp_refptr<ITxtHost> result(static_cast<ITxtHost*>(impl));
    impl->Init(host);
    return result;
}

} // namespace zel
