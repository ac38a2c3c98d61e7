/*
 * Draws camera gizmos as line strips and line pairs. Each draw function first builds scope objects
 * that save a piece of renderer state and set the overlay's own, then sends its vertices; the
 * destructors put the state back in reverse order of construction. The circles share one table of
 * unit points, which each function scales and places: flat on the screen, along the camera's axes,
 * or in the three coordinate planes.
 */
#include "framework/CameraOverlays.h"

#include <cfloat>
#include <cmath>
#include <numbers>

#include "platform/core/camera/QCamera.h"
#include "platform/renderers/VirtRenderer.h"

namespace zel {
namespace {

constexpr float kGrey = 0.4f;
constexpr float kTrackballRadius = 0.8f;
constexpr float kOrthoNear = -1.0f;
constexpr float kOrthoFar = 0.001f;
constexpr float kGizmoMaterial[4] = {0.2f, 0.2f, 0.2f, 1.0f};
constexpr int kColorSize = 4;

// Saves the colour and sets the overlay grey; restores the colour on leaving.
class ColorScope {
public:
    explicit ColorScope(VirtRenderer& r) : r_(r) {
        r_.GetColor(saved_);
        r_.SetColor(kGrey, kGrey, kGrey);
    }
    ~ColorScope() { r_.SetColor(saved_); }
    ColorScope(const ColorScope&) = delete;
    ColorScope& operator=(const ColorScope&) = delete;

private:
    VirtRenderer& r_;
    float saved_[kColorSize];
};

// Switches the depth test off while it lives, when it was on.
class DepthTestOffScope {
public:
    explicit DepthTestOffScope(VirtRenderer& r) : r_(r), wasOn_(r.DepthTestQ()) {
        // A test that was already off is left alone here and stays off on leaving.
        if (wasOn_) r_.DepthTestOff();
    }
    ~DepthTestOffScope() {
        if (wasOn_) r_.DepthTestOn();
    }
    DepthTestOffScope(const DepthTestOffScope&) = delete;
    DepthTestOffScope& operator=(const DepthTestOffScope&) = delete;

private:
    VirtRenderer& r_;
    bool wasOn_;
};

// Saves the material of one kind and sets another; restores it on leaving.
class MaterialScope {
public:
    MaterialScope(VirtRenderer& r, uint8_t kind, const float* material) : r_(r), kind_(kind) {
        r_.GetMaterial(kind_, saved_);
        r_.SetMaterial(kind_, material);
    }
    ~MaterialScope() { r_.SetMaterial(kind_, saved_); }
    MaterialScope(const MaterialScope&) = delete;
    MaterialScope& operator=(const MaterialScope&) = delete;

private:
    VirtRenderer& r_;
    uint8_t kind_;
    float saved_[kColorSize];
};

// Saves the projection and the transform; restores the transform, then the projection.
class ViewScope {
public:
    explicit ViewScope(VirtRenderer& r) : r_(r) {
        r_.GetProjection(proj_);
        r_.GetTransform(xform_);
    }
    ~ViewScope() {
        r_.SetTransform(xform_);
        r_.SetProjection(proj_);
    }
    ViewScope(const ViewScope&) = delete;
    ViewScope& operator=(const ViewScope&) = delete;

private:
    VirtRenderer& r_;
    ProjMat proj_;
    CTransform xform_;
};

struct CircleTable {
    FPoint points[kCirclePoints];
    CircleTable() {
        // One step is a full turn divided by 45, so the last point lies at 352 degrees and the
        // closing point is not stored.
        const float step = std::numbers::pi_v<float> * (2.0f / float(kCirclePoints));
        for (int i = 0; i < kCirclePoints; ++i) {
            const float a = float(i) * step;
            points[i] = FPoint(std::cos(a), std::sin(a));
        }
    }
};

// The index of the table point of circle vertex k: the table in order, then point 0 again.
int CirclePoint(int k) {
    // The largest k is 45, and 45 % 45 is 0, so the strip ends on exactly the values it began with
    // and leaves no gap.
    return k % kCirclePoints;
}

} // namespace

const FPoint* UnitCircle() {
    // Built once, on the first call; the returned pointer stays valid until static objects are
    // destroyed at exit.
    static const CircleTable table;
    return table.points;
}

void DrawTrackballCircle(VirtRenderer& r, QCamera* camera) {
    DepthTestOffScope depth(r);
    ColorScope color(r);
    ViewScope view(r);
    r.SetTransform(CTransform());
    // The box's half-width is the reciprocal of the projection scale: sx = 0.5 gives bx = 2, so
    // the circle of 0.8 reaches 0.4 of the way to the edge. FLT_MIN vanishes beside an ordinary
    // scale but keeps a scale of 0 from dividing by zero.
    const float bx = 1.0f / (camera->sx + FLT_MIN);
    const float by = 1.0f / (camera->sy + FLT_MIN);
    // The vertices below have z = 0, which lies just inside the range from -1 to 0.001.
    viewortho(r, -bx, bx, -by, by, kOrthoNear, kOrthoFar);

    const FPoint* unit = UnitCircle();
    r.BeginLineStrip();
    for (int k = 0; k < kCircleVertices; ++k) {
        const FPoint& p = unit[CirclePoint(k)];
        r.Vertex(FVector(p.x * kTrackballRadius, p.y * kTrackballRadius, 0.0f));
    }
    r.EndLineStrip();

    r.BeginLines();
    r.Vertex(FVector(-kTrackballRadius, 0.0f, 0.0f));
    r.Vertex(FVector(kTrackballRadius, 0.0f, 0.0f));
    r.Vertex(FVector(0.0f, -kTrackballRadius, 0.0f));
    r.Vertex(FVector(0.0f, kTrackballRadius, 0.0f));
    r.EndLines();
}

// Unlike the screen-space overload, this one keeps the caller's transform and projection, so they
// must already be set for the space of `center`.
void DrawTrackballCircle(VirtRenderer& r, QCamera* camera, FVector& center, float radius) {
    DepthTestOffScope depth(r);
    ColorScope color(r);
    FVector ax, ay, az;
    // ax and ay span the plane of the circle, which therefore turns with the camera; az is filled
    // by the call but not used.
    camera->xform.rot.UnApplyXYZ(ax, ay, az);

    const FPoint* unit = UnitCircle();
    r.BeginLineStrip();
    for (int k = 0; k < kCircleVertices; ++k) {
        const FPoint& p = unit[CirclePoint(k)];
        // Table point (1, 0) gives center + ax * radius, the same place as one end of the cross
        // below.
        r.Vertex(center + ax * (radius * p.x) + ay * (radius * p.y));
    }
    r.EndLineStrip();

    r.BeginLines();
    r.Vertex(center - ax * radius);
    r.Vertex(center + ax * radius);
    r.Vertex(center - ay * radius);
    r.Vertex(center + ay * radius);
    r.EndLines();
}

// The depth test is not touched here, so scene geometry can hide this gizmo when the test is on.
void DrawCircle(VirtRenderer& r, const FVector& center, float radius, const FVector&, const FVector&) {
    ColorScope color(r);
    MaterialScope material(r, kMaterialAmbientDiffuse, kGizmoMaterial);

    r.BeginLines();
    for (int axis = 0; axis < 3; ++axis) {
        FVector n;
        n[axis] = -1.0f;
        r.Normal(n);
        // n serves as both normal and direction: for axis 0 and radius 2 the line runs from center
        // - (2, 0, 0) to center + (2, 0, 0), with normals pointing outwards.
        r.Vertex(center + n * radius);
        n[axis] = 1.0f;
        r.Normal(n);
        r.Vertex(center + n * radius);
    }
    r.EndLines();

    // The planes x-y, x-z and y-z: which axes the table's two coordinates go to.
    constexpr int kPlaneAxes[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    const FPoint* unit = UnitCircle();
    for (const auto& axes : kPlaneAxes) {
        r.BeginLineStrip();
        for (int k = 0; k < kCircleVertices; ++k) {
            const FPoint& p = unit[CirclePoint(k)];
            FVector n;
            n[axes[0]] = p.x;
            n[axes[1]] = p.y;
            // The table points have unit length, so n needs no normalising. In the x-z plane with
            // radius 2, point (0, 1) gives the normal (0, 0, 1) and the offset (0, 0, 2).
            r.Normal(n);
            FVector offset;
            offset[axes[0]] = radius * p.x;
            offset[axes[1]] = radius * p.y;
            r.Vertex(center + offset);
        }
        r.EndLineStrip();
    }
}

} // namespace zel
