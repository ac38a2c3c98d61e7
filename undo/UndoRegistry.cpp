/*
 * Keeps one program-wide list of undo entries and fills it in two stages. While the program loads,
 * a static object only creates the subsystem, names its two dependencies and hands it to the
 * subsystem manager. The entries themselves arrive later, when the manager calls Initialize, which
 * appends the built-in ones and then lets the custom-undo chain append more. The named channels
 * are allocated by whichever call asks first and then kept in function-local statics.
 */
#include "undo/UndoRegistry.h"

#include "platform/core/Subsystem.h"
#include "undo/ChannelUndo.h"
#include "undo/ReplaceUndo.h"

namespace zel {

namespace {

// Made on first use by whichever comes first: a registration, smart undo or the subsystem.
TAry<ObjUndoEntry>& Registry() {
    static TAry<ObjUndoEntry> entries;
    return entries;
}

// The null is a constant initialiser, set before any load-time constructor runs, so links that
// other files push during load are not overwritten.
FuncChainLink* gCustomUndoHead = nullptr;

// Fills the registry with the built-in records, then runs the custom-undo chain.
class CustomUndoSubsystem final : public Subsystem {
public:
    const char* GetName() override { return "Custom Undo Subsystem"; }
    bool Initialize() override {
        // The order matters where masks overlap: an earlier entry claims its channels first.
        RegisterObjUndo(OBJ_TRANSFORM, &CreateTransformUndo);
        RegisterObjUndo(GetRenderChannel(), nullptr);
        RegisterObjUndo(GetTextureTypeChannel(), nullptr);
        RegisterObjUndo(OBJ_RESOLUTION, nullptr);
        RegisterObjUndo(OBJ_SELECT, &CreateSelectUndo);
        RegisterObjUndo(OBJ_NORMALS, &CreateNormalsUndo);
        RegisterObjUndo(OBJ_REPLACE, &CreateObjReplaceUndo);
        RegisterObjUndo(GetFitToScreenChannel(), &CreateFitToScreenUndo);
        RegisterObjUndo(OBJ_SURFACE_PROPERTIES, &CreateSurfacePropsUndo);
        RegisterObjUndo(OBJ_TEXTURE_PARAMS, &CreateTxtParamsUndo);
        RegisterObjUndo(OBJ_IMAGE_NAME, &CreateImageNameUndo);
        RegisterObjUndo(OBJ_MATERIAL_ID, &CreateMaterialIdUndo);
        RegisterObjUndo(OBJ_TEXTURE_SELECT, &CreateTxtSelectUndo);
        // Runs last, so the entries its links add stand behind the built-in ones and get only the
        // channels those leave unclaimed.
        CallChain(GetCustomUndoInitFuncs());
        return true;
    }
    void Terminate() override {}
};

Subsystem* gCustomUndoSubsystem = nullptr;

struct LoadRegistration {
    LoadRegistration() {
        gCustomUndoSubsystem = new CustomUndoSubsystem;
        gCustomUndoSubsystem->DependOnSubsystem("Object Channels Subsystem");
        gCustomUndoSubsystem->DependOnSubsystem("App Init Instance");
        // The manager gets the address of the pointer variable, not the pointer. The variable has
        // static storage, so that address still holds after this constructor returns.
        GetSubsystemManager().Add(&gCustomUndoSubsystem);
    }
} const gLoadRegistration;

} // namespace

void RegisterObjUndo(const ObjMask& mask, ObjUndoCreator creator) {
    TAry<ObjUndoEntry>& entries = Registry();
    // Growth by doubling, with one slot as the least step: capacity 0 gives twice = 0, so 1 is
    // reserved; 1 goes to 2, 2 to 4, 4 to 8. Growing may move the entries, which ends the life of
    // views handed out earlier.
    if (entries.Count() == entries.Capacity()) {
        int twice = 2 * entries.Capacity();
        entries.Reserve(twice > entries.Count() + 1 ? twice : entries.Count() + 1);
    }
    entries.Add(ObjUndoEntry{mask, creator});
}

aryptr<const ObjUndoEntry> GetObjUndoRegistry() {
    const TAry<ObjUndoEntry>& entries = Registry();
    return entries.View();
}

FuncChainLink*& GetCustomUndoInitFuncs() {
    return gCustomUndoHead;
}

ObjMask GetRenderChannel() {
    static const ObjMask channel = GetObjChannels().Alloc("Render");
    return channel;
}

ObjMask GetTextureTypeChannel() {
    static const ObjMask channel = GetObjChannels().Alloc("TextureType");
    return channel;
}

ObjMask GetFitToScreenChannel() {
    static const ObjMask channel = GetObjChannels().Alloc("Fit To Screen");
    return channel;
}

ObjMask GetTxtSelectChannel() {
    static const ObjMask channel = GetTextureTypeChannel() | OBJ_TEXTURE_SELECT;
    return channel;
}

} // namespace zel
