// The object and view channel registries, the "Object Channels Subsystem" and the mask printers.

#include "framework/ObjChannels.h"

#include <new>

#include "framework/ViewChannels.h"
#include "platform/core/Subsystem.h"

namespace zel {

const char* const kPredefinedObjChannelNames[26] = {
    "Transform",
    "Topology",
    "Surface Properties",
    "Geometry",
    "Materials",
    "Material ID",
    "Normals",
    "Texture Mapping",
    "Texture Coords",
    "Select",
    "Texture Select",
    "Resolution",
    "Replace",
    "Texture Params",
    "Texture Pixels",
    "Texture Pointers",
    "Decoration",
    "Parts Names",
    "Colors",
    "Obj Parts",
    "KST3 ID (Part)",
    "KST3 ID (Texture)",
    "KST3 ID (Object)",
    "Object Extents",
    "Compression Options",
    "Image Name",
};

void NamePredefinedObjChannels(ChannelsMT<ObjMask>& channels) {
    for (int bit = 0; bit < 26; ++bit)
        channels.SetChannelName(ObjMask(uint64_t(1) << bit), kPredefinedObjChannelNames[bit]);
}

namespace {

// Owns the object registry; names bits 0..25 when the subsystem manager initialises it.
class ObjChannelsSubsystem final : public Subsystem {
public:
    ObjChannelsSubsystem() : channels(OBJ_PREDEFINED) {}

    const char* GetName() override { return "Object Channels Subsystem"; }
    bool Initialize() override {
        NamePredefinedObjChannels(channels);
        return true;
    }
    void Terminate() override {}

    ChannelsMT<ObjMask> channels;
};

// The one instance lives in static storage that is never destroyed, so that the subsystem manager
// and late callers may still reach it while the process exits. Made on first use, so that static
// initialisers of other files that reach the registry early find it built.
ObjChannelsSubsystem& TheObjChannelsSubsystem() {
    alignas(ObjChannelsSubsystem) static unsigned char storage[sizeof(ObjChannelsSubsystem)];
    static ObjChannelsSubsystem* const instance = new (storage) ObjChannelsSubsystem;
    return *instance;
}

// The global pointer whose address the subsystem manager keeps.
Subsystem* gObjChannelsSubsystem = nullptr;

ChannelsMT<ViewMask>& TheViewChannels() {
    static ChannelsMT<ViewMask> channels(VIEW_PREDEFINED);
    static const bool named = [] {
        channels.SetChannelName(VIEW_PREFS, "View Prefs");
        channels.SetChannelName(VIEW_TEXTURES, "View Textures");
        channels.SetChannelName(VIEW_RENDERER_ID, "Renderer ID");
        channels.SetChannelName(VIEW_PANE, "View Pane");
        return true;
    }();
    (void)named;
    return channels;
}

// Load order of this file: the subsystem is made and added to the manager, then the view registry
// is made and its four bits named.
struct LoadRegistration {
    LoadRegistration() {
        gObjChannelsSubsystem = &TheObjChannelsSubsystem();
        GetSubsystemManager().Add(&gObjChannelsSubsystem);
        TheViewChannels();
    }
} const gLoadRegistration;

} // namespace

ChannelsMT<ObjMask>& GetObjChannels() {
    return TheObjChannelsSubsystem().channels;
}

ChannelsMT<ViewMask>& GetViewChannels() {
    return TheViewChannels();
}

cstring& operator<<(cstring& out, const ObjMask& mask) {
    return GetObjChannels().Print(out, mask);
}

cstring& operator<<(cstring& out, const ViewMask& mask) {
    return GetViewChannels().Print(out, mask);
}

} // namespace zel

zel::ObjMask& GetTopologyChannel() {
    using namespace zel;
    static ObjMask mask = OBJ_TOPOLOGY | OBJ_GEOMETRY | OBJ_MATERIALS | OBJ_MATERIAL_ID | OBJ_NORMALS |
                          OBJ_TEXTURE_COORDS | OBJ_COLORS;
    return mask;
}
