// The camera model of CameraMapping: projection, matrices, image edits, comparison, cloning.
// Fragment reading and writing: CameraMappingFragments.cpp.
#include "texture/CameraMapping.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace zel {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kDegreesToTurnFactor = 0.0055555557f; // 1 / 180 in single precision
constexpr float kDefaultFieldOfView = 20.0f;          // degrees, for CreateCameraMapping
constexpr float kQuarterTurnBack = -1.5707964f;       // -pi / 2 in single precision: Reframe's turn
constexpr double kMappingBytes = 4.0;                 // AddMemUsage's figure for the mapping itself
constexpr char kName[] = "Camera Mapping";

// The smallest normal float with the sign of v: keeps divisions by w and z finite.
float SignedEpsilon(float v) {
    return std::copysign(FLT_MIN, v);
}

// Two floats are equal when neither is less than the other.
bool Same(float a, float b) {
    // So 0 equals -0, and a NaN passes as equal to any value, because both comparisons with it are
    // false.
    return !(a < b) && !(b < a);
}

// The downcast relies on the mapping being a CameraMapping, whose constructor passes this function
// to the base class.
FPoint ProjectPoint(IProjMapping& mapping, const FVector& p) {
    return static_cast<CameraMapping&>(mapping).Project(p);
}

} // namespace

CameraMapping::CameraMapping(CameraMappingClass storedClass)
    : ICameraMapping(&ProjectPoint), storedClass_(storedClass) {}

// The cached matrix is copied with its valid flag because everything it was computed from is
// copied too. A new field has to be added to this list by hand.
CameraMapping::CameraMapping(const CameraMapping& other)
    : ICameraMapping(other), ProjCamera(other), WithFragments(other), pins_(other.pins_),
      aspectRoot_(other.aspectRoot_), fovTan_(other.fovTan_), imageSize_(other.imageSize_),
      transform_(other.transform_), cacheValid_(other.cacheValid_), refs_(0),
      storedClass_(CameraMappingClass::CamMap) {
    std::memcpy(window_, other.window_, sizeof window_);
    std::memcpy(matrixCache_, other.matrixCache_, sizeof matrixCache_);
}

CameraMapping::~CameraMapping() = default; // the pin array frees its buffer unless borrowed

void CameraMapping::InitForImage(const IPoint& size) {
    // The area in 64 bits: no overflow for any int size. Without area the frame is square.
    const int64_t area = int64_t(size.x) * size.y;
    // The frame is scaled to area 1: its width is aspectRoot and its height 1 / aspectRoot. For
    // 400 x 100 pixels the root of the area is 200, so aspectRoot is 2 and the window, which
    // covers the whole frame here, runs from (0, 0) to (2, 0.5).
    aspectRoot_ = area > 0 ? float(size.x) / std::sqrt(float(area)) : 1.0f;
    window_[kX0] = 0.0f;
    window_[kY0] = 0.0f;
    window_[kX1] = aspectRoot_;
    window_[kY1] = 1.0f / aspectRoot_;
    imageSize_ = size;
    transform_ = CTransform();
    SetFieldOfView(kDefaultFieldOfView);
}

// ---- IProjMapping ----

int CameraMapping::AddRef() {
    return ++refs_;
}

int CameraMapping::Release() {
    // The count is kept in a local because the member is gone after the delete.
    int left = --refs_;
    if (left == 0) delete this;
    return left;
}

void* CameraMapping::CastTo(const GUID* iid) {
    if (!iid) return nullptr;
    // The pointer leaves as void*, so it has to be the very base that callers such as Compare cast
    // it back to: with several base classes their addresses can differ. No reference is counted
    // for the caller.
    if (*iid == IID_ICameraMapping || *iid == IID_CameraMappingEquals || *iid == IID_IProjMapping ||
        *iid == IID_CameraMappingObject)
        return static_cast<ICameraMapping*>(this);
    if (*iid == IID_CameraMappingPins) return &pins_;
    if (*iid == IID_WithFragments) return static_cast<WithFragments*>(this);
    return nullptr;
}

// The copy goes out with a count of 0, so the receiver has to take the first reference. Whatever
// *out held before is overwritten without a Release.
void CameraMapping::CloneInto(IProjMapping** out) {
    *out = new CameraMapping(*this);
}

bool CameraMapping::Equals(IProjMapping* other) {
    IProjMapping* o = nullptr;
    if (other) o = static_cast<ICameraMapping*>(other->CastTo(&IID_CameraMappingEquals));
    return Compare(o);
}

const char* CameraMapping::GetName() {
    return kName;
}

float CameraMapping::ApplyXForm(const CTransform& x) {
    // The camera's pose (camera to object) follows the object; the transform is its inverse.
    CTransform pose = transform_.Inverse();
    pose.WorldTransform(x);
    SetTransform(pose.Inverse());
    return 0.0f;
}

float CameraMapping::SetImageSize(const IPoint&, const IPoint& newSize) {
    // The cached matrix stays valid, since GetMatrices does not read the image size. The focal
    // length in pixels does change: twice the width doubles it.
    imageSize_ = newSize; // the window stays: the image covers the same part of the frame
    return 0.0f;
}

float CameraMapping::Crop(const IPoint& oldSize, const IPoint& from, const IPoint& to) {
    // Frame units per pixel, taken before the window moves. Cropping 400 columns with the window 0
    // to 2 down to columns 100 to 300 gives dx = 0.005 and the window 0.5 to 1.5. aspectRoot and
    // fovTan stay, and so does the focal length in pixels.
    const float dx = (window_[kX1] - window_[kX0]) / float(oldSize.x);
    const float dy = (window_[kY1] - window_[kY0]) / float(oldSize.y);
    window_[kX0] += float(from.x) * dx;
    window_[kY0] += float(from.y) * dy;
    window_[kX1] -= float(int64_t(oldSize.x) - to.x) * dx;
    window_[kY1] -= float(int64_t(oldSize.y) - to.y) * dy;
    imageSize_ = IPoint(to.x - from.x, to.y - from.y);
    cacheValid_ = 0;
    return 0.0f;
}

void CameraMapping::SetCentredFrame(float focal, float hx, float hy, const IPoint& newSize, float& sx,
                                    float& sy) {
    aspectRoot_ = std::sqrt(hx / hy);
    // Half the frame width over the focal length. With the window the callers set from sx and sy,
    // GetFocalLength gives the same focal length as before.
    fovTan_ = hx / focal;
    sx = aspectRoot_ / (2.0f * hx);
    sy = 1.0f / (2.0f * aspectRoot_ * hy);
    imageSize_ = newSize;
    cacheValid_ = 0;
}

void CameraMapping::Reframe(const IPoint& canvas, const TRect<int>& place, bool turn) {
    TRect<float> frame = GetFrameRect();
    // Read before anything changes, since it depends on the fields that RotateImage and
    // SetCentredFrame overwrite.
    const float focal = GetFocalLength();
    if (turn) {
        // The turned image takes the size of the place; without a turn only the place's left and
        // top are used.
        RotateImage(IPoint(place.right - place.left, place.bottom - place.top), FPoint(0.0f, 0.0f),
                    kQuarterTurnBack);
        frame = GetFrameRect();
    }
    // The optical axis in pixels of the canvas.
    const float cx = (frame.left + frame.right) / 2.0f + float(place.left);
    const float cy = (frame.top + frame.bottom) / 2.0f + float(place.top);
    const float w = float(canvas.x), h = float(canvas.y);
    // The frame is centred on the axis, so it must reach the farther side of the canvas. With w =
    // 100 and cx = 30, hx is 70: the frame is 140 pixels wide and the canvas covers its pixels 40
    // to 140.
    const float hx = std::fmax(cx, w - cx), hy = std::fmax(cy, h - cy);
    float sx, sy;
    SetCentredFrame(focal, hx, hy, canvas, sx, sy);
    window_[kX0] = (hx - cx) * sx;
    window_[kY0] = (hy - cy) * sy;
    window_[kX1] = (hx + w - cx) * sx;
    window_[kY1] = (hy + h - cy) * sy;
}

void CameraMapping::RotateImage(const IPoint& newSize, const FPoint& offset, float angle) {
    const TRect<float> frame = GetFrameRect();
    const float focal = GetFocalLength();
    // Turn the camera about its viewing axis.
    CRotation turn;
    turn.SetQuaternion(0.0f, 0.0f, -std::sin(angle / 2.0f), std::cos(angle / 2.0f));
    transform_.WorldRotate(turn);
    // The old image centre seen from the optical axis, moved by the offset, then turned.
    const float px = (float(imageSize_.x) - frame.left - frame.right) / 2.0f + offset.x;
    const float py = (float(imageSize_.y) - frame.top - frame.bottom) / 2.0f + offset.y;
    const float c = std::cos(angle), s = std::sin(angle);
    const float rx = c * px + s * py;
    const float ry = -s * px + c * py;
    const float nx = float(newSize.x) / 2.0f, ny = float(newSize.y) / 2.0f;
    // The distance from the axis to the farther of the image's two sides, also when the axis lies
    // outside the image.
    const float hx = std::fmax(std::fabs(rx - nx), std::fabs(rx + nx));
    const float hy = std::fmax(std::fabs(ry - ny), std::fabs(ry + ny));
    float sx, sy;
    SetCentredFrame(focal, hx, hy, newSize, sx, sy);
    window_[kX0] = (hx + rx - nx) * sx;
    window_[kY0] = (hy + ry - ny) * sy;
    window_[kX1] = (hx + rx + nx) * sx;
    window_[kY1] = (hy + ry + ny) * sy;
}

bool CameraMapping::SameSizeQ(const IPoint& size) {
    return imageSize_ == size;
}

IPoint CameraMapping::GetImageSize() {
    return imageSize_;
}

void CameraMapping::AddMemUsage(double& used, double& reserved, double& blocks) {
    used += kMappingBytes;
    reserved += kMappingBytes;
    blocks += 1.0;
    if (pins_.BorrowedQ()) return;
    // An owned array counts as one block even when it holds no pins.
    used += double(pins_.Count()) * sizeof(Pin);
    reserved += double(pins_.Capacity()) * sizeof(Pin);
    blocks += 1.0;
}

// ---- ICameraMapping ----

FPoint CameraMapping::Project(const FVector& p) {
    FVector q = ProjectWithDepth(p);
    return FPoint(q.x, q.y);
}

objptr<ICameraMapping> CameraMapping::Clone() {
    return objptr<ICameraMapping>(new CameraMapping(*this));
}

bool CameraMapping::Compare(IProjMapping* other) {
    if (!other) return false;
    auto* otherCamera = static_cast<ICameraMapping*>(other->CastTo(&IID_ICameraMapping));
    if (!otherCamera) return false;
    // CameraMapping is the one implementation of ICameraMapping.
    const CameraMapping& o = *static_cast<CameraMapping*>(otherCamera);
    if (std::strcmp(GetName(), otherCamera->GetName()) != 0) return false;
    if (!Same(aspectRoot_, o.aspectRoot_) || !Same(fovTan_, o.fovTan_)) return false;
    for (int i = 0; i < 4; i++)
        if (!Same(window_[i], o.window_[i])) return false;
    if (imageSize_.y != o.imageSize_.y || imageSize_.x != o.imageSize_.x) return false;
    const CTransform &a = transform_, &b = o.transform_;
    if (!Same(a.scale, b.scale) || !Same(a.trans.x, b.trans.x) || !Same(a.trans.y, b.trans.y) ||
        !Same(a.trans.z, b.trans.z) || !Same(a.rot.x, b.rot.x) || !Same(a.rot.y, b.rot.y) ||
        !Same(a.rot.z, b.rot.z) || !Same(a.rot.w, b.rot.w))
        return false;
    if (&o == this) return true;
    if (pins_.Count() != o.pins_.Count()) return false;
    if (pins_.Items() == o.pins_.Items()) return true; // one shared buffer
    for (int i = 0; i < pins_.Count(); i++) {
        const Pin &p = pins_[i], &q = o.pins_[i];
        // The weight and the id of a pin take no part in the comparison.
        if (!Same(p.x, q.x) || !Same(p.y, q.y) || !Same(p.z, q.z) || !Same(p.u, q.u) || !Same(p.v, q.v))
            return false;
    }
    return true;
}

CTransform* CameraMapping::GetTransform() {
    return &transform_;
}

void CameraMapping::SetTransform(const CTransform& t) {
    transform_ = t;
    cacheValid_ = 0;
}

float CameraMapping::GetFieldOfView() {
    return std::atan(fovTan_) * 180.0f / kPi;
}

void CameraMapping::SetFieldOfView(float degrees) {
    // fovTan is half the frame width over the focal length, so the angle runs from the axis to the
    // frame's side, half of the full horizontal view. 0 degrees gives 0, for which GetMatrices
    // chooses the orthographic projection.
    fovTan_ = std::tan(kPi * degrees * kDegreesToTurnFactor);
    cacheValid_ = 0;
}

FVector CameraMapping::ProjectWithDepth(const FVector& p) {
    // Computed on first use after a change: a method that changes the transform, the window,
    // aspectRoot or fovTan has to clear the flag.
    if (!cacheValid_) {
        ProjMat proj;
        ViewMat view;
        GetMatrices(proj, view);
        proj.Product(view, matrixCache_);
        cacheValid_ = 1;
    }
    float x, y, w;
    ProjMat::TransformXY(matrixCache_, p, x, y, w);
    // With the sign of w the sum cannot cancel to 0, and for ordinary values the addition is lost
    // in rounding. The results then go from -1..1 to 0..1: x / w = 0 lands on 0.5, the middle of
    // the image.
    const float ws = w + SignedEpsilon(w);
    return FVector(x * 0.5f / ws + 0.5f, y * 0.5f / ws + 0.5f, -1.0f / w);
}

float CameraMapping::GetFocalLength() {
    return float(imageSize_.x) * aspectRoot_ / (window_[kX1] - window_[kX0]) * 0.5f / fovTan_;
}

TRect<float> CameraMapping::GetFrameRect() {
    const float w = float(imageSize_.x), h = float(imageSize_.y);
    // Pixels per frame unit. For an image 200 pixels wide with the window 0.5 to 1.5 and
    // aspectRoot 2, the frame runs from -100 to 300, counted from the image's left edge.
    const float sx = w / (window_[kX1] - window_[kX0]);
    const float sy = h / (window_[kY1] - window_[kY0]);
    return TRect<float>(-sx * window_[kX0], -sy * window_[kY0], w + (aspectRoot_ - window_[kX1]) * sx,
                        h + (1.0f / aspectRoot_ - window_[kY1]) * sy);
}

// ---- ProjCamera ----

void CameraMapping::GetImageRect(int& x0, int& y0, int& width, int& height) {
    x0 = 0;
    y0 = 0;
    width = imageSize_.x;
    height = imageSize_.y;
}

void CameraMapping::GetMatrices(ProjMat& proj, ViewMat& view) {
    view.Set(transform_);
    const float x0 = window_[kX0], y0 = window_[kY0], x1 = window_[kX1], y1 = window_[kY1];
    const float ar = aspectRoot_;
    if (!(fovTan_ > 0.0f)) { // orthographic, also for NaN
        const float tz = transform_.trans.z;
        const float k = 1.0f / (tz + SignedEpsilon(tz));
        proj = ProjMat::Ortho(x0 * k, x1 * k, y0 * k, y1 * k, kCameraNear, kCameraFar);
        return;
    }
    const float ar2 = ar * ar;
    // ar2 is the frame's width over its height, so fovTan / ar2 is the tangent of the vertical
    // half angle; it is doubled and passed in degrees.
    proj = ProjMat::Perspective(2.0f * std::atan(fovTan_ / ar2) * 180.0f / kPi, ar2, kCameraNear, kCameraFar,
                                1.0f);
    // Both factors are 1 while the window covers the whole frame; a window of half the width gives
    // sx = 2.
    const float sx = ar / (x1 - x0);
    const float sy = (1.0f / ar) / (y1 - y0);
    proj.Scale(sx, sy, 1.0f);
    // Shift the principal point to the axis of the frame within the window.
    proj.Element(2) = -(1.0f / ar) * (ar - (x0 + x1)) * sx;
    proj.Element(6) = -(1.0f / ar - (y0 + y1)) * ar * sy;
}

// ---- Free functions ----

objptr<ICameraMapping> CreateCameraMapping(const IPoint& size) {
    auto* m = new CameraMapping;
    m->InitForImage(size);
    return objptr<ICameraMapping>(m);
}

const FVector GetCameraPosition(ICameraMapping* mapping) {
    // The transform takes object space to camera space, where the camera sits at the origin; the
    // inverse brings that origin back.
    return mapping->GetTransform()->Inverse().Apply(FVector());
}

} // namespace zel
