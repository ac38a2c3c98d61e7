// CameraMapping as named fragments: what each stored class reads, what every mapping writes, and
// the four creators registered with the fragment factory at load.
//
// Older fragments, read only:
// - "CameraMap": aspectRoot, fovTan, x0, y0, x1, y1 (floats), width, height (ints), then the older
//   parameter block;
// - "Projective1": focal length in pixels (float), a skipped word, image width and height, frame
//   width and height, x and y offset of the image in the frame (ints), then the older block;
// - "Projective": fovTan (float), a skipped word, then the older block (size and window stay 0);
// - pins "WithPins" (u, v), "WithPins2" (u, v, x, y, z); "3.WithPins" adds the weight.
// The older parameter block holds the fields of ReadParameters, with the rotation inverted.
#include <cmath>
#include <iterator>

#include "texture/CameraMapping.h"

namespace zel {

namespace {

constexpr char kCamMapName[] = "CamMap";
constexpr char kPinsName[] = "3.WithPins";

// The pin fragments by pin version (the index).
constexpr const char* kPinFragments[] = {"WithPins", "WithPins2", kPinsName};
constexpr int kPinVersionPoints = 1; // from this version on pins carry their 3-D point
constexpr int kPinVersionWeight = 2; // and from this one their weight

float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

} // namespace

// Which fragment each stored class takes, and how it reads it.
struct CameraMappingReaders {
    struct Row {
        CameraMappingClass storedClass;
        const char* fragment;
        void (CameraMapping::*read)(BitStream&);
    };
    static constexpr Row kRows[] = {
        {CameraMappingClass::CamMap, kCamMapName, &CameraMapping::ReadCamMap},
        {CameraMappingClass::CameraMap, "CameraMap", &CameraMapping::ReadCameraMap},
        // The "CamMap" layout, with the older parameter block (ReadParameters knows the class).
        {CameraMappingClass::CameraMap, kCamMapName, &CameraMapping::ReadCamMap},
        {CameraMappingClass::Projective1, "Projective1", &CameraMapping::ReadProjective1},
        {CameraMappingClass::Projective, "Projective", &CameraMapping::ReadProjective},
    };
    // Only "CamMap" and "CameraMap" take pin fragments.
    static bool TakesPinsQ(CameraMappingClass c) {
        return c == CameraMappingClass::CamMap || c == CameraMappingClass::CameraMap;
    }
};

bool CameraMapping::Read(FragmentRecord& fragment) {
    BitStream& s = *fragment.stream;
    for (const CameraMappingReaders::Row& row : CameraMappingReaders::kRows)
        if (row.storedClass == storedClass_ && fragment.name == row.fragment) {
            (this->*row.read)(s);
            cacheValid_ = 0;
            return true;
        }
    if (CameraMappingReaders::TakesPinsQ(storedClass_))
        for (int version = 0; version < int(std::size(kPinFragments)); version++)
            if (fragment.name == kPinFragments[version]) return ReadPins(s, version);
    return false;
}

void CameraMapping::ReadParameters(BitStream& s) {
    float q[4];
    for (float& c : q)
        c = s.GetFloat();
    transform_.rot.SetQuaternion(q[0], q[1], q[2], q[3]);
    if (OlderParametersQ()) { // the older streams hold the inverse rotation
        transform_.rot.x = -transform_.rot.x;
        transform_.rot.y = -transform_.rot.y;
        transform_.rot.z = -transform_.rot.z;
    }
    transform_.trans.x = s.GetFloat();
    transform_.trans.y = s.GetFloat();
    transform_.trans.z = s.GetFloat();
    transform_.scale = s.GetFloat();
    cacheValid_ = 0;
}

void CameraMapping::ReadCamMap(BitStream& s) {
    aspectRoot_ = s.GetFloat();
    fovTan_ = s.GetFloat();
    for (float& w : window_)
        w = s.GetFloat();
    imageSize_.x = s.GetSig32();
    imageSize_.y = s.GetSig32();
    ReadParameters(s);
}

void CameraMapping::ReadCameraMap(BitStream& s) {
    ReadCamMap(s); // the same fields; ReadParameters reads the older block for this class
}

void CameraMapping::ReadProjective1(BitStream& s) {
    const float focal = s.GetFloat();
    s.Get32(); // skipped
    const int32_t width = s.GetSig32(), height = s.GetSig32();
    const int32_t frameWidth = s.GetSig32(), frameHeight = s.GetSig32();
    const int32_t xOffset = s.GetSig32(), yOffset = s.GetSig32();
    // 64-bit integer arithmetic: no overflow for any stored value.
    const float scale = std::sqrt(1.0f / float(int64_t(frameWidth) * frameHeight));
    aspectRoot_ = float(frameWidth) * scale;
    const float right = aspectRoot_, bottom = 1.0f / aspectRoot_;
    window_[kX0] = Clamp(float(xOffset) * scale, 0.0f, right);
    window_[kY0] = Clamp(float(yOffset) * scale, 0.0f, bottom);
    window_[kX1] = Clamp(float(int64_t(width) + xOffset) * scale, 0.0f, right);
    window_[kY1] = Clamp(float(int64_t(height) + yOffset) * scale, 0.0f, bottom);
    imageSize_ = IPoint(width, height);
    fovTan_ = float(frameWidth / 2) / focal; // integer halving towards 0
    ReadParameters(s);
}

void CameraMapping::ReadProjective(BitStream& s) {
    fovTan_ = s.GetFloat();
    s.Get32(); // skipped
    ReadParameters(s);
}

bool CameraMapping::ReadPins(BitStream& s, int pinVersion) {
    const int32_t count = s.GetSig32();
    if (count < 1) return false;
    // Pins are appended as they arrive: a count larger than the data fails at the data's end.
    for (int32_t i = 0; i < count; i++) {
        Pin p;
        p.id = -1;
        p.u = s.GetFloat();
        p.v = s.GetFloat();
        if (pinVersion >= kPinVersionPoints) {
            p.x = s.GetFloat();
            p.y = s.GetFloat();
            p.z = s.GetFloat();
        }
        p.weight = pinVersion >= kPinVersionWeight ? s.GetFloat() : 1.0f;
        pins_.Add(p);
    }
    return true;
}

void CameraMapping::Write(FragmentList& fragments) {
    BitStream& s = fragments.Add(kCamMapName).data;
    s.Reset(BitStream::kWriteMode);
    s.PutFloat(aspectRoot_);
    s.PutFloat(fovTan_);
    for (float w : window_)
        s.PutFloat(w);
    s.PutSig32(imageSize_.x);
    s.PutSig32(imageSize_.y);
    const CRotation& q = transform_.rot;
    for (float c : {q.x, q.y, q.z, q.w})
        s.PutFloat(c);
    s.PutFloat(transform_.trans.x);
    s.PutFloat(transform_.trans.y);
    s.PutFloat(transform_.trans.z);
    s.PutFloat(transform_.scale);
    if (pins_.EmptyQ()) return;

    BitStream& p = fragments.Add(kPinsName).data;
    p.Reset(BitStream::kWriteMode);
    p.PutSig32(pins_.Count());
    for (const Pin& pin : pins_)
        for (float v : {pin.u, pin.v, pin.x, pin.y, pin.z, pin.weight})
            p.PutFloat(v);
}

namespace {

template <CameraMappingClass C>
WithFragments* CreateStored() {
    return static_cast<WithFragments*>(new CameraMapping(C));
}

// The four creators, "CamMap" first: the factory names a class by its first registered name, and
// all four make this class, so every mapping is written as "CamMap".
struct Registration {
    Registration() {
        WithFragmentsFactory& f = GetWithFragmentsFactory();
        f.Register(&CreateStored<CameraMappingClass::CamMap>, kCamMapName);
        f.Register(&CreateStored<CameraMappingClass::CameraMap>, "CameraMap");
        f.Register(&CreateStored<CameraMappingClass::Projective1>, "Projective1");
        f.Register(&CreateStored<CameraMappingClass::Projective>, "Projective");
    }
} g_registration;

} // namespace

} // namespace zel
