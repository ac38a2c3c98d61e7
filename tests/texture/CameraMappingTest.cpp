// The camera model of CameraMapping: creation, projection against an independent pinhole camera
// over seeded random cameras and image edits, the orthographic branch, the matrix cache,
// comparison, cloning, interface ids and memory accounting.

#include "texture/CameraMapping.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <ostream>
#include <random>

#include "platform/core/mesh/DuFace.h"
#include "platform/core/mesh/DuTrans.h"
#include "tests/support/FakeProjMapping.h"
#include "tests/support/SmallMeshes.h"

namespace zel {
namespace {

// An unchecked downcast, valid because the mappings passed in come from CreateCameraMapping or
// Clone. The reference holds no count, so the objptr must outlive it.
CameraMapping& Cam(const objptr<ICameraMapping>& m) {
    return *static_cast<CameraMapping*>(m.get());
}

// ---- An independent pinhole camera ----
// The focal length in pixels from GetFocalLength, the principal point at the centre of the frame
// rectangle (GetFrameRect), the vertical focal length scaled by the frame's pixels per unit
// vertically over horizontally (the frame is aspectRoot wide and 1 / aspectRoot high). Camera
// coordinates from CTransform::Apply, in front of the camera at negative z.
struct PinholeView {
    // Points in front of the camera have a negative z, so `depth` is negative for them: 20 units
    // ahead gives -0.05.
    double u, v;  // normalised image point
    double depth; // 1 / z in camera coordinates
};

// Works from the getters alone and in double precision, so that it shares no matrix and little
// rounding with Project. It needs a perspective camera, with a focal length above 0, and a point
// off the camera plane, where z would be 0.
PinholeView Pinhole(CameraMapping& m, const FVector& p) {
    const TRect<float> frame = m.GetFrameRect();
    const double focal = m.GetFocalLength();
    const double ar = m.GetAspectRoot();
    // The frame is `ar` units wide and 1 / ar high, hence the division here and the product below.
    // A frame of 400 x 100 pixels with ar 2 has 200 pixels per unit both ways, so focalY equals
    // focal; they part when an image is resampled unevenly.
    const double perUnitX = (double(frame.right) - frame.left) / ar;
    const double perUnitY = (double(frame.bottom) - frame.top) * ar;
    const double focalY = focal * perUnitY / perUnitX;
    const FVector c = m.GetTransform()->Apply(p);
    const double ahead = -double(c.z);
    // The frame rectangle is in pixels of the current image, so after a crop its left and top can
    // be negative and its centre need not be the image's centre. Image y grows with camera y, so
    // no sign is changed for the vertical.
    const double px = (double(frame.left) + frame.right) / 2 + focal * c.x / ahead;
    const double py = (double(frame.top) + frame.bottom) / 2 + focalY * c.y / ahead;
    const IPoint size = m.GetImageSize();
    // The division is by the image size, not by the frame's, because Project answers 0 to 1 over
    // the image that is left after edits.
    return {px / size.x, py / size.y, 1.0 / c.z};
}

// The point in object coordinates seen at the normalised image point (u, v) at `ahead` units in
// front of the camera (through the same pinhole model, solved for the point).
FVector PointSeenAt(CameraMapping& m, double u, double v, double ahead) {
    // Runs Pinhole backwards: the pixel's offset from the principal point, times the distance,
    // over the focal length. With focal 500, a pixel 50 right of the centre at 100 units ahead
    // lies 50 * 100 / 500 = 10 units to the side. The inverse transform then takes the point from
    // camera to object coordinates.
    const TRect<float> frame = m.GetFrameRect();
    const double focal = m.GetFocalLength();
    const double ar = m.GetAspectRoot();
    const double focalY =
        focal * ((double(frame.bottom) - frame.top) * ar) / ((double(frame.right) - frame.left) / ar);
    const IPoint size = m.GetImageSize();
    const double cx = (u * size.x - (double(frame.left) + frame.right) / 2) * ahead / focal;
    const double cy = (v * size.y - (double(frame.top) + frame.bottom) / 2) * ahead / focalY;
    return m.GetTransform()->Inverse().Apply(FVector(float(cx), float(cy), float(-ahead)));
}

// Edits are described by how they move pixels, and Project answers in fractions of the image, so
// the fractions are scaled by the size at the time of the call.
FPoint Pixel(CameraMapping& m, const FVector& p) {
    const FPoint n = m.Project(p);
    const IPoint size = m.GetImageSize();
    return FPoint(n.x * float(size.x), n.y * float(size.y));
}

// ---- Seeded random cameras ----

float Uniform(std::mt19937& rng, float lo, float hi) {
    // A new distribution for each call keeps no state between calls, so the sequence depends on
    // the generator alone.
    return std::uniform_real_distribution<float>(lo, hi)(rng);
}
int UniformInt(std::mt19937& rng, int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}

// The ranges keep the transform invertible and well defined: the scale stays at 0.5 or more, and
// the axis has a z of at least 0.1, so it cannot be the zero vector.
CTransform RandomTransform(std::mt19937& rng) {
    CTransform t;
    t.scale = Uniform(rng, 0.5f, 2.0f);
    t.rot = CRotation(FVector(Uniform(rng, -1, 1), Uniform(rng, -1, 1), Uniform(rng, 0.1f, 1)),
                      Uniform(rng, -3, 3));
    t.trans = FVector(Uniform(rng, -50, 50), Uniform(rng, -50, 50), Uniform(rng, -100, 100));
    return t;
}

// An angle from 5 to 60 keeps the camera in the perspective branch, which Pinhole relies on; 0 or
// less would be orthographic. Sides of 40 pixels or more leave room for the crops below.
objptr<ICameraMapping> RandomCamera(std::mt19937& rng) {
    objptr<ICameraMapping> m =
        CreateCameraMapping(IPoint(UniformInt(rng, 40, 2000), UniformInt(rng, 40, 2000)));
    m->SetFieldOfView(Uniform(rng, 5, 60));
    m->SetTransform(RandomTransform(rng));
    return m;
}

// ---- Image and object edits, each with what it does to a point's pixel ----

// Where a point's pixel goes: the point to project after the edit and its expected pixel.
using Follow = std::function<std::pair<FVector, FPoint>(const FVector& p, const FPoint& before)>;

// With y growing downwards a positive angle turns counterclockwise on the screen: at a quarter
// turn (1, 0) becomes (0, -1), which is up.
FPoint Turn(const FPoint& d, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return FPoint(c * d.x + s * d.y, -s * d.x + c * d.y);
}

// `edit` changes the camera and returns the rule for its pixels. The rule must capture what it
// needs by value: it runs after the edit function has returned, when the camera no longer has its
// old size.
struct EditCase {
    const char* name;
    Follow (*edit)(CameraMapping& m, std::mt19937& rng);
};
void PrintTo(const EditCase& c, std::ostream* os) {
    *os << c.name;
}

// The baseline: it shows that the camera agrees with the pinhole model before an edit is blamed.
Follow NoEdit(CameraMapping&, std::mt19937&) {
    return [](const FVector& p, const FPoint& before) { return std::make_pair(p, before); };
}

// The first corner is drawn from the first third and the second from the second half, so the
// result is not empty: a side of 40 leaves at least 20 - 13 = 7 pixels. A point keeps its place in
// the scene and its pixel moves by the cropped corner.
Follow CropEdit(CameraMapping& m, std::mt19937& rng) {
    const IPoint size = m.GetImageSize();
    const IPoint from(UniformInt(rng, 0, size.x / 3), UniformInt(rng, 0, size.y / 3));
    const IPoint to(UniformInt(rng, size.x / 2, size.x), UniformInt(rng, size.y / 2, size.y));
    m.Crop(size, from, to);
    EXPECT_EQ(m.GetImageSize(), IPoint(to.x - from.x, to.y - from.y));
    return [from](const FVector& p, const FPoint& before) {
        return std::make_pair(p, FPoint(before.x - float(from.x), before.y - float(from.y)));
    };
}

// The canvas is at least as large as the image, and `at` is drawn so that the image fits inside
// it. A canvas of the same size gives the range 0 to 0, which the distribution accepts.
Follow ReframeEdit(CameraMapping& m, std::mt19937& rng) {
    const IPoint size = m.GetImageSize();
    const IPoint canvas(size.x + UniformInt(rng, 0, 500), size.y + UniformInt(rng, 0, 500));
    const IPoint at(UniformInt(rng, 0, canvas.x - size.x), UniformInt(rng, 0, canvas.y - size.y));
    m.Reframe(canvas, TRect<int>(at.x, at.y, at.x + size.x, at.y + size.y), false);
    EXPECT_EQ(m.GetImageSize(), canvas);
    return [at](const FVector& p, const FPoint& before) {
        return std::make_pair(p, FPoint(before.x + float(at.x), before.y + float(at.y)));
    };
}

Follow ReframeTurnedEdit(CameraMapping& m, std::mt19937& rng) {
    const IPoint size = m.GetImageSize();
    // The turned image is height x width; it goes into a larger canvas.
    const IPoint canvas(size.y + UniformInt(rng, 0, 400), size.x + UniformInt(rng, 0, 400));
    const IPoint at(UniformInt(rng, 0, canvas.x - size.y), UniformInt(rng, 0, canvas.y - size.x));
    m.Reframe(canvas, TRect<int>(at.x, at.y, at.x + size.y, at.y + size.x), true);
    const FPoint oldCentre(float(size.x) / 2, float(size.y) / 2);
    const FPoint placeCentre(float(at.x) + float(size.y) / 2, float(at.y) + float(size.x) / 2);
    return [oldCentre, placeCentre](const FVector& p, const FPoint& before) {
        // A quarter turn back: (dx, dy) becomes (-dy, dx).
        const FPoint d = before - oldCentre;
        // For an image of 100 x 60 the top left corner, d = (-50, -30), goes to (30, -50) from the
        // place's centre. That is the top right corner of the 60 x 100 place, so the turn is
        // clockwise on the screen.
        return std::make_pair(p, FPoint(placeCentre.x - d.y, placeCentre.y + d.x));
    };
}

// The pixel at the old centre plus `offset` lands in the centre of the new image, and the others
// turn about it. The new size is drawn freely, so its proportions need not match the old ones.
Follow RotateEdit(CameraMapping& m, std::mt19937& rng) {
    const IPoint size = m.GetImageSize();
    const IPoint newSize(UniformInt(rng, 40, 2000), UniformInt(rng, 40, 2000));
    const FPoint offset(Uniform(rng, -30, 30), Uniform(rng, -30, 30));
    const float angle = Uniform(rng, -3.1f, 3.1f);
    // Read before the edit, as the check below needs the old value.
    const float focal = m.GetFocalLength();
    m.RotateImage(newSize, offset, angle);
    EXPECT_NEAR(m.GetFocalLength(), focal, focal * 1e-4f); // the focal length in pixels stays
    EXPECT_EQ(m.GetImageSize(), newSize);
    const FPoint oldCentre(float(size.x) / 2 + offset.x, float(size.y) / 2 + offset.y);
    const FPoint newCentre(float(newSize.x) / 2, float(newSize.y) / 2);
    return [=](const FVector& p, const FPoint& before) {
        return std::make_pair(p, newCentre + Turn(before - oldCentre, angle));
    };
}

// The transform moves the object, and the camera must follow: the moved point x.Apply(p) has to
// appear at the pixel where p was before.
Follow XFormEdit(CameraMapping& m, std::mt19937& rng) {
    const CTransform x = RandomTransform(rng);
    EXPECT_EQ(m.ApplyXForm(x), 0.0f);
    return [x](const FVector& p, const FPoint& before) { return std::make_pair(x.Apply(p), before); };
}

// The two sides are scaled independently, so pixels stop being square. This is the case in which
// the pinhole's focalY differs from its focal length.
Follow ResampleEdit(CameraMapping& m, std::mt19937& rng) {
    const IPoint size = m.GetImageSize();
    const IPoint newSize(UniformInt(rng, 20, 3000), UniformInt(rng, 20, 3000));
    EXPECT_EQ(m.SetImageSize(size, newSize), 0.0f);
    const float sx = float(newSize.x) / float(size.x), sy = float(newSize.y) / float(size.y);
    return [sx, sy](const FVector& p, const FPoint& before) {
        return std::make_pair(p, FPoint(before.x * sx, before.y * sy));
    };
}

class CameraEdits : public ::testing::TestWithParam<EditCase> {};

// Over seeded random cameras: before and after the edit, Project and ProjectWithDepth agree with
// the pinhole camera, and every point's pixel goes where the edit says.
TEST_P(CameraEdits, ProjectAgreesWithAPinholeCamera) {
    // The generator starts from the same seed for each edit, so the edits share their first camera
    // and its points; later cameras differ with the numbers each edit draws.
    std::mt19937 rng(20261227);
    for (int camera = 0; camera < 40; camera++) {
        objptr<ICameraMapping> mapping = RandomCamera(rng);
        CameraMapping& m = Cam(mapping);
        // The pixels have to be taken before the edit runs, since afterwards the camera can no
        // longer tell where a point used to be.
        TAry<FVector> points;
        TAry<FPoint> before;
        for (int i = 0; i < 10; i++) {
            // The range -0.2 to 1.2 includes points a little outside the image, which must project
            // without clipping. Distances of 20 and more keep z well away from 0.
            points.Add(
                PointSeenAt(m, Uniform(rng, -0.2f, 1.2f), Uniform(rng, -0.2f, 1.2f), Uniform(rng, 20, 400)));
            before.Add(Pixel(m, points.Last()));
        }
        const Follow follow = GetParam().edit(m, rng);
        const IPoint size = m.GetImageSize();
        // The error of a normalised coordinate grows with the image when it is turned into pixels:
        // 2000 pixels allow about 0.41 of a pixel, 100 pixels 0.03.
        const float pixelTolerance = 2e-4f * float(std::max(size.x, size.y)) + 1e-2f;
        for (int i = 0; i < points.Count(); i++) {
            auto [p, expected] = follow(points[i], before[i]);
            const PinholeView pin = Pinhole(m, p);
            const FVector q = m.ProjectWithDepth(p);
            const FPoint n = m.Project(p);
            // An edit can move a point far outside the image, so the tolerance becomes relative
            // once the coordinate exceeds 1.
            EXPECT_NEAR(n.x, pin.u, 2e-4 * std::max(1.0, std::fabs(pin.u))) << camera << " " << i;
            EXPECT_NEAR(n.y, pin.v, 2e-4 * std::max(1.0, std::fabs(pin.v))) << camera << " " << i;
            // Exact on purpose: both methods must give the same floats for the same point.
            EXPECT_EQ(q.x, n.x);
            EXPECT_EQ(q.y, n.y);
            EXPECT_NEAR(q.z, pin.depth, 1e-4 * std::fabs(pin.depth)) << camera << " " << i;
            // The pinhole above reads the edited camera's own numbers, so it would also agree with
            // an edit that went wrong consistently. This check compares with pixels measured
            // before the edit, so it catches that.
            const FPoint px = Pixel(m, p);
            EXPECT_NEAR(px.x, expected.x, pixelTolerance) << camera << " " << i;
            EXPECT_NEAR(px.y, expected.y, pixelTolerance) << camera << " " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Edits, CameraEdits,
    ::testing::Values(EditCase{"None", &NoEdit}, EditCase{"Crop", &CropEdit},
                      EditCase{"Reframe", &ReframeEdit}, EditCase{"ReframeTurned", &ReframeTurnedEdit},
                      EditCase{"RotateImage", &RotateEdit}, EditCase{"ApplyXForm", &XFormEdit},
                      EditCase{"SetImageSize", &ResampleEdit}),
    [](const ::testing::TestParamInfo<EditCase>& i) { return std::string(i.param.name); });

// The same over a camera that was cropped first (a window inside the frame).
TEST(CameraMapping, ProjectAgreesWithThePinholeAfterCropAndReframe) {
    // The rules the edits return are dropped here; what counts is that window, frame and size
    // still fit together after several edits. The smallest side left after both crops is 1 pixel,
    // from 40 to 7 and then to 1, so the image is not empty.
    std::mt19937 rng(77);
    for (int camera = 0; camera < 20; camera++) {
        objptr<ICameraMapping> mapping = RandomCamera(rng);
        CameraMapping& m = Cam(mapping);
        CropEdit(m, rng);
        ReframeTurnedEdit(m, rng);
        CropEdit(m, rng);
        for (int i = 0; i < 10; i++) {
            FVector p = PointSeenAt(m, Uniform(rng, 0, 1), Uniform(rng, 0, 1), Uniform(rng, 20, 400));
            const PinholeView pin = Pinhole(m, p);
            const FPoint n = m.Project(p);
            EXPECT_NEAR(n.x, pin.u, 2e-4);
            EXPECT_NEAR(n.y, pin.v, 2e-4);
        }
    }
}

// ---- Creation ----

struct CreateCase {
    // aspectRoot is the root of width over height: 400 x 100 gives 2, and 100 x 400 gives 0.5. A
    // new size needs a ratio whose root is exact, because the test compares with EXPECT_EQ.
    const char* name;
    IPoint size;
    float aspectRoot; // exact in single precision
};
void PrintTo(const CreateCase& c, std::ostream* os) {
    *os << c.name;
}

class CreateCameraMappingSizes : public ::testing::TestWithParam<CreateCase> {};

TEST_P(CreateCameraMappingSizes, SetsTheFrameForTheImage) {
    const CreateCase& c = GetParam();
    objptr<ICameraMapping> m = CreateCameraMapping(c.size);
    CameraMapping& cm = Cam(m);
    EXPECT_EQ(cm.GetAspectRoot(), c.aspectRoot);
    EXPECT_EQ(cm.GetWindow()[0], 0.0f);
    EXPECT_EQ(cm.GetWindow()[1], 0.0f);
    // A new camera's window is the whole frame, aspectRoot wide and 1 / aspectRoot high, so its
    // area is 1 whatever the image size.
    EXPECT_EQ(cm.GetWindow()[2], c.aspectRoot);
    EXPECT_EQ(cm.GetWindow()[3], 1.0f / c.aspectRoot);
    EXPECT_EQ(m->GetImageSize(), c.size);
    EXPECT_TRUE(m->SameSizeQ(c.size));
    EXPECT_TRUE(m->GetTransform()->IdentityQ());
    // A new camera has the angle 20 degrees, and its tangent is taken of the full angle, not of
    // half of it. The check is exact, so it keeps the single precision constants; 0.0055555557 is
    // 1 / 180.
    EXPECT_EQ(cm.GetFovTan(), std::tan(3.1415927f * 20.0f * 0.0055555557f));
    EXPECT_NEAR(m->GetFieldOfView(), 20.0f, 1e-4f);
    EXPECT_EQ(cm.GetStoredClass(), CameraMappingClass::CamMap);
}

// HugeWide has the same area as Huge, 2^17 * 2^15 = 2^32, which would wrap to 0 in 32 bits, but
// the ratio 4. It shows that the aspect is still right and does not fall back to the square frame.
INSTANTIATE_TEST_SUITE_P(
    Sizes, CreateCameraMappingSizes,
    ::testing::Values(CreateCase{"Wide", {400, 100}, 2.0f}, CreateCase{"Tall", {100, 400}, 0.5f},
                      CreateCase{"Square", {640, 640}, 1.0f},
                      // Without image (the quarantine's case): the square frame, not NaN.
                      CreateCase{"NoImage", {0, 0}, 1.0f},
                      // The area 2^32 does not fit in 32 bits.
                      CreateCase{"Huge", {65536, 65536}, 1.0f},
                      CreateCase{"HugeWide", {131072, 32768}, 2.0f}),
    [](const ::testing::TestParamInfo<CreateCase>& i) { return std::string(i.param.name); });

TEST(CameraMapping, ThePointOnTheOpticalAxisProjectsToTheImageCentre) {
    std::mt19937 rng(5);
    for (int i = 0; i < 10; i++) {
        objptr<ICameraMapping> m = RandomCamera(rng);
        // Straight ahead of the camera is (0, 0, -d) in camera coordinates; the inverse transform
        // gives the object point seen there.
        const FVector onAxis = m->GetTransform()->Inverse().Apply(FVector(0, 0, -Uniform(rng, 10, 300)));
        const FPoint n = m->Project(onAxis);
        // The axis meets the centre of the frame, and that is the image's centre as long as
        // nothing has been cropped.
        EXPECT_NEAR(n.x, 0.5f, 1e-5f);
        EXPECT_NEAR(n.y, 0.5f, 1e-5f);
    }
    // The camera position is the inverse transform of the origin.
    objptr<ICameraMapping> m = RandomCamera(rng);
    const FVector eye = GetCameraPosition(m.get());
    const FVector back = m->GetTransform()->Apply(eye);
    EXPECT_NEAR(back.x, 0, 1e-3f);
    EXPECT_NEAR(back.y, 0, 1e-3f);
    EXPECT_NEAR(back.z, 0, 1e-3f);
}

TEST(CameraMapping, CropToTheFullSizeAndReframeIntoTheSameCanvasChangeNothing) {
    objptr<ICameraMapping> m = CreateCameraMapping({640, 480});
    CameraMapping& cm = Cam(m);
    // The four numbers are copied out, because the calls below may write to the window.
    const float window[4] = {cm.GetWindow()[0], cm.GetWindow()[1], cm.GetWindow()[2], cm.GetWindow()[3]};
    const float ar = cm.GetAspectRoot(), fovTan = cm.GetFovTan();
    EXPECT_EQ(m->Crop({640, 480}, {0, 0}, {640, 480}), 0.0f);
    // A crop to the full size must leave the window bit for bit the same, while Reframe below may
    // round and gets a tolerance.
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(cm.GetWindow()[i], window[i]) << i;
    m->Reframe({640, 480}, TRect<int>(0, 0, 640, 480), false);
    for (int i = 0; i < 4; i++)
        EXPECT_NEAR(cm.GetWindow()[i], window[i], 1e-6f) << i;
    EXPECT_NEAR(cm.GetAspectRoot(), ar, 1e-6f);
    EXPECT_NEAR(cm.GetFovTan(), fovTan, 1e-6f);
    EXPECT_EQ(m->GetImageSize(), IPoint(640, 480));
}

// ---- The orthographic branch ----

class Orthographic : public ::testing::TestWithParam<float> {};

// fovTan 0 or less (NaN too): the window scaled by 1 / tz maps straight onto the image.
TEST_P(Orthographic, ProjectsAlongTheViewingAxis) {
    objptr<ICameraMapping> m = CreateCameraMapping({300, 200});
    CameraMapping& cm = Cam(m);
    // The crop gives the window a left and top other than 0 and different margins on each side, so
    // a formula that forgot the window's offset would fail.
    m->Crop({300, 200}, {30, 20}, {270, 160});
    // NaN belongs with zero and the negative angles because a comparison with it is false: it does
    // not count as greater than 0.
    m->SetFieldOfView(GetParam());
    CTransform t;
    // The translation's z sets the zoom here instead of a distance: 4 shrinks the window by 1 / 4.
    t.trans = FVector(0.5f, -0.25f, 4.0f);
    m->SetTransform(t);
    const float k = 1.0f / 4.0f;
    const float* w = cm.GetWindow();
    for (FVector p : {FVector(0, 0, 0), FVector(0.3f, 0.1f, -2), FVector(-1, 2, 7)}) {
        const FVector c = t.Apply(p);
        const FVector q = m->ProjectWithDepth(p);
        EXPECT_NEAR(q.x, (c.x - w[0] * k) / ((w[2] - w[0]) * k), 1e-5f);
        EXPECT_NEAR(q.y, (c.y - w[1] * k) / ((w[3] - w[1]) * k), 1e-5f);
        // The depth is the same for all three points, unlike the 1 / z of a perspective camera, so
        // it cannot order points from front to back.
        EXPECT_EQ(q.z, -1.0f); // w is 1
    }
}

INSTANTIATE_TEST_SUITE_P(Angles, Orthographic, ::testing::Values(0.0f, -30.0f, NAN),
                         [](const ::testing::TestParamInfo<float>& i) {
                             // NaN is tested first, as it is not equal to 0 and would otherwise be
                             // named "Negative". The names are spelled out because a test name
                             // cannot hold a minus sign or a dot.
                             return std::isnan(i.param)
                                        ? std::string("NaN")
                                        : (i.param == 0 ? std::string("Zero") : std::string("Negative"));
                         });

// No transform is set, so the translation's z is still 0 and the window's factor 1 / tz would be a
// division by zero; the projection must not become NaN over it.
TEST(CameraMapping, OrthographicWithTzZeroStaysFinite) {
    objptr<ICameraMapping> m = CreateCameraMapping({100, 100});
    m->SetFieldOfView(0);
    const FPoint n = m->Project(FVector(0, 0, 0));
    EXPECT_FALSE(std::isnan(n.x));
    EXPECT_FALSE(std::isnan(n.y));
}

// ---- The matrix cache ----

struct CacheCase {
    // `change` is a plain function pointer, so the lambdas in the list cannot capture anything;
    // they must bring their numbers with them.
    const char* name;
    void (*change)(ICameraMapping& m);
};
void PrintTo(const CacheCase& c, std::ostream* os) {
    *os << c.name;
}

class CacheClearing : public ::testing::TestWithParam<CacheCase> {};

TEST_P(CacheClearing, EveryChangeOfTransformAngleOrWindowClearsTheCache) {
    objptr<ICameraMapping> m = CreateCameraMapping({640, 480});
    CTransform t;
    t.trans = FVector(1, 2, -50);
    m->SetTransform(t);
    const FVector p(3, -4, 10);
    // Project fills the cache. Without the assertion after it, a cache that had never been filled
    // would pass the check for clearing.
    m->Project(p);
    ASSERT_TRUE(Cam(m).CacheValidQ());
    GetParam().change(*m);
    // This must come before the next Project, which fills the cache again.
    EXPECT_FALSE(Cam(m).CacheValidQ());
    const PinholeView pin = Pinhole(Cam(m), p);
    const FPoint n = m->Project(p);
    EXPECT_TRUE(Cam(m).CacheValidQ());
    // A matrix left over from before the change would still give the old point, so the flag alone
    // is not enough and the value is checked too.
    EXPECT_NEAR(n.x, pin.u, 1e-4);
    EXPECT_NEAR(n.y, pin.v, 1e-4);
}

// SetImageSize is not in the list: it scales the pixels and the image size alike, so the
// normalised projection stays the same, as ResampleEdit expects.
INSTANTIATE_TEST_SUITE_P(
    Changes, CacheClearing,
    ::testing::Values(CacheCase{"SetTransform",
                                [](ICameraMapping& m) {
                                    CTransform moved;
                                    moved.trans = FVector(0, 0, -80);
                                    m.SetTransform(moved);
                                }},
                      CacheCase{"SetFieldOfView", [](ICameraMapping& m) { m.SetFieldOfView(35); }},
                      CacheCase{"ApplyXForm",
                                [](ICameraMapping& m) {
                                    CTransform x;
                                    x.rot = CRotation(FVector(0, 1, 0), 0.2f);
                                    m.ApplyXForm(x);
                                }},
                      CacheCase{"Crop",
                                [](ICameraMapping& m) {
                                    m.Crop({640, 480}, {10, 20}, {600, 400});
                                }},
                      CacheCase{"Reframe",
                                [](ICameraMapping& m) {
                                    m.Reframe({800, 600}, TRect<int>(50, 60, 690, 540), false);
                                }},
                      CacheCase{"RotateImage",
                                [](ICameraMapping& m) {
                                    m.RotateImage({480, 640}, FPoint(), 0.3f);
                                }}),
    [](const ::testing::TestParamInfo<CacheCase>& i) { return std::string(i.param.name); });

// ---- Identity, comparison, cloning ----

TAry<Pin>& PinsOf(ICameraMapping& m) {
    // The live array of the mapping, not a copy: the tests below use it to change single pins
    // behind the mapping's back.
    return *static_cast<TAry<Pin>*>(m.CastTo(&IID_CameraMappingPins));
}

// The transform, window and pins all get values unlike those of a new camera, so a field that
// Clone or Compare forgot would show.
objptr<ICameraMapping> MappingWithPins() {
    objptr<ICameraMapping> m = CreateCameraMapping({640, 480});
    CTransform t;
    t.scale = 2;
    t.rot = CRotation(FVector(1, 1, 0), 0.5f);
    t.trans = FVector(1, 2, -30);
    m->SetTransform(t);
    // The crop leaves 600 - 10 by 400 - 10, that is 590 x 390 pixels; the Width and Height cases
    // of CompareFields depend on these numbers.
    m->Crop({640, 480}, {10, 10}, {600, 400});
    PinsOf(*m).Add(Pin{1, 2, 3, 0.25f, 0.5f, 7, 1.0f});
    PinsOf(*m).Add(Pin{-1, 0, 5, 0.75f, 0.125f, 8, 0.5f});
    return m;
}

TEST(CameraMapping, AnswersItsNameAndItsInterfaceIds) {
    objptr<ICameraMapping> m = CreateCameraMapping({64, 64});
    CameraMapping& cm = Cam(m);
    EXPECT_STREQ(m->GetName(), "Camera Mapping");
    // The pointer becomes ICameraMapping before it becomes void, because callers cast the answer
    // of CastTo back to that interface. The class has several bases, and the address of another
    // one may differ, as for WithFragments below.
    void* mapping = static_cast<ICameraMapping*>(&cm);
    for (const GUID* id :
         {&IID_ICameraMapping, &IID_CameraMappingEquals, &IID_IProjMapping, &IID_CameraMappingObject})
        EXPECT_EQ(m->CastTo(id), mapping);
    EXPECT_EQ(m->CastTo(&IID_CameraMappingPins), &cm.GetPins());
    EXPECT_EQ(m->CastTo(&IID_WithFragments), static_cast<WithFragments*>(&cm));
    // The way back: a holder of the WithFragments side must reach the same interface pointer.
    EXPECT_EQ(static_cast<WithFragments&>(cm).CastTo(IID_ICameraMapping), mapping);
    EXPECT_EQ(m->CastTo(&kNullGuid), nullptr);
    // The starting values differ from the expected ones, so an output that is not written fails
    // the check.
    int x0 = -1, y0 = -1, w = 0, h = 0;
    cm.GetImageRect(x0, y0, w, h);
    EXPECT_EQ(x0, 0);
    EXPECT_EQ(y0, 0);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 64);
}

struct FieldChange {
    const char* name;
    void (*change)(ICameraMapping& m);
};
void PrintTo(const FieldChange& c, std::ostream* os) {
    *os << c.name;
}

class CompareFields : public ::testing::TestWithParam<FieldChange> {};

// A clone compares equal; changing any compared field makes it differ.
TEST_P(CompareFields, AnyComparedFieldMakesMappingsDiffer) {
    objptr<ICameraMapping> a = MappingWithPins();
    objptr<ICameraMapping> b = a->Clone();
    // The clone has to be equal first, or the difference found below could not be put down to the
    // change.
    ASSERT_TRUE(a->Compare(b.get()));
    ASSERT_TRUE(a->Equals(b.get()));
    GetParam().change(*b);
    // One call goes from a to b and the other from b to a, so the answer may not depend on which
    // mapping is asked.
    EXPECT_FALSE(a->Compare(b.get()));
    EXPECT_FALSE(b->Equals(a.get()));
}

// A field newly added to Compare needs a case here, with a change that the other fields do not
// hide where that is possible.
INSTANTIATE_TEST_SUITE_P(
    Fields, CompareFields,
    ::testing::Values(FieldChange{"FieldOfView", [](ICameraMapping& m) { m.SetFieldOfView(21); }},
                      FieldChange{"Window",
                                  [](ICameraMapping& m) {
                                      // Dropping one column moves the window's left edge and also
                                      // takes one pixel off the width.
                                      m.Crop(m.GetImageSize(), {1, 0}, m.GetImageSize());
                                  }},
                      FieldChange{"Width",
                                  [](ICameraMapping& m) {
                                      // One pixel more than the 590 that MappingWithPins leaves;
                                      // the height stays at 390.
                                      m.SetImageSize({}, {591, 390});
                                  }},
                      FieldChange{"Height",
                                  [](ICameraMapping& m) {
                                      m.SetImageSize({}, {590, 391});
                                  }},
                      FieldChange{"Scale", [](ICameraMapping& m) { m.GetTransform()->scale = 3; }},
                      FieldChange{"Translation", [](ICameraMapping& m) { m.GetTransform()->trans.z = 1; }},
                      FieldChange{"Rotation", [](ICameraMapping& m) { m.GetTransform()->rot.w = 0.5f; }},
                      FieldChange{"PinCount", [](ICameraMapping& m) { PinsOf(m).Pop(); }},
                      FieldChange{"PinPoint", [](ICameraMapping& m) { PinsOf(m)[1].z = 6; }},
                      FieldChange{"PinImagePoint", [](ICameraMapping& m) { PinsOf(m)[0].v = 0.0f; }},
                      FieldChange{"AspectRoot",
                                  [](ICameraMapping& m) {
                                      // A canvas 100 pixels wider changes the proportions of the
                                      // frame, and the image size along with them.
                                      m.Reframe(m.GetImageSize() + IPoint(100, 0),
                                                TRect<int>(0, 0, m.GetImageSize().x, m.GetImageSize().y),
                                                false);
                                  }}),
    [](const ::testing::TestParamInfo<FieldChange>& i) { return std::string(i.param.name); });

TEST(CameraMapping, PinsDifferingOnlyInWeightOrIdCompareEqual) {
    objptr<ICameraMapping> a = MappingWithPins();
    objptr<ICameraMapping> b = a->Clone();
    // The weight is written to the stream but is not compared, so two mappings that Compare calls
    // equal can still be stored differently. Code that uses Compare to detect changes does not see
    // an edit of a weight.
    PinsOf(*b)[0].weight = 0.1f;
    PinsOf(*b)[1].id = -1;
    EXPECT_TRUE(a->Compare(b.get()));
    EXPECT_TRUE(a->Equals(b.get()));
}

TEST(CameraMapping, CompareWithNullAnotherKindItselfAndASharedPinBuffer) {
    objptr<ICameraMapping> a = MappingWithPins();
    test::FakeProjMapping other; // another kind of mapping
    EXPECT_FALSE(a->Compare(nullptr));
    EXPECT_FALSE(a->Equals(nullptr));
    // Compare takes a mapping of another kind, so it has to find out the kind before it reads
    // camera fields; the answer must be false, not an error.
    EXPECT_FALSE(a->Compare(&other));
    EXPECT_FALSE(a->Equals(&other));
    EXPECT_TRUE(a->Compare(a.get()));
    // A mapping that borrows the other's pin buffer compares equal through the shared buffer.
    objptr<ICameraMapping> b = a->Clone();
    TAry<Pin>& own = PinsOf(*a);
    // The borrowed buffer still belongs to `a`. `b` is declared later and so is destroyed first,
    // which keeps the buffer alive for as long as it is borrowed.
    PinsOf(*b).Borrow(own.Items(), own.Count());
    EXPECT_TRUE(PinsOf(*b).BorrowedQ());
    EXPECT_TRUE(a->Compare(b.get()));
    EXPECT_TRUE(b->Compare(a.get()));
}

TEST(CameraMapping, CloneCopiesEveryFieldAsCamMap) {
    objptr<ICameraMapping> a = MappingWithPins();
    // Spare room in the source makes capacity and count differ, so the check below can tell which
    // of the two the clone follows.
    PinsOf(*a).Reserve(10);
    a->Project(FVector(1, 1, 1)); // fills the cache
    objptr<ICameraMapping> b = a->Clone();
    CameraMapping &ca = Cam(a), &cb = Cam(b);
    EXPECT_NE(&ca, &cb);
    EXPECT_EQ(cb.GetAspectRoot(), ca.GetAspectRoot());
    EXPECT_EQ(cb.GetFovTan(), ca.GetFovTan());
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(cb.GetWindow()[i], ca.GetWindow()[i]);
    EXPECT_EQ(b->GetImageSize(), a->GetImageSize());
    EXPECT_EQ(*b->GetTransform(), *a->GetTransform());
    // The cache goes along with the clone, which is correct because the fields it was computed
    // from are copied too.
    EXPECT_EQ(cb.CacheValidQ(), ca.CacheValidQ());
    ASSERT_EQ(cb.GetPins().Count(), 2);
    EXPECT_EQ(cb.GetPins().Capacity(), 2); // copied exactly to the count
    // Separate buffers: a change to the clone's pins must not reach the original, which the
    // CompareFields cases also rely on.
    EXPECT_NE(cb.GetPins().Items(), ca.GetPins().Items());
    EXPECT_EQ(cb.GetPins()[1].weight, 0.5f);
    EXPECT_EQ(cb.GetPins()[1].id, 8);
    EXPECT_EQ(b->Project(FVector(1, 1, 1)), a->Project(FVector(1, 1, 1)));

    IProjMapping* raw = nullptr;
    a->CloneInto(&raw);
    ASSERT_NE(raw, nullptr);
    // The objptr raises the count from 0 to 1, so the AddRef below answers 2. Its Release brings
    // the count back to 1 and leaves the last one to the objptr, which frees the clone at the end
    // of the test.
    objptr<IProjMapping> held(raw); // handed out with the count 0
    EXPECT_EQ(held->AddRef(), 2);
    held->Release();
    EXPECT_TRUE(a->Equals(raw));
}

TEST(CameraMapping, AddMemUsageCountsOwnPinsOnly) {
    objptr<ICameraMapping> a = MappingWithPins();
    // Two pins in a buffer for five, so that used and reserved memory come out different.
    PinsOf(*a).Reserve(5);
    double used = 0, reserved = 0, blocks = 0;
    a->AddMemUsage(used, reserved, blocks);
    // Used memory goes by the pin count, reserved memory by the capacity. The second block is the
    // pin buffer; the 4 bytes and the first block are counted even for a mapping without pins of
    // its own, as the second half shows.
    EXPECT_EQ(used, 4.0 + 2 * sizeof(Pin));
    EXPECT_EQ(reserved, 4.0 + 5 * sizeof(Pin));
    EXPECT_EQ(blocks, 2.0);

    objptr<ICameraMapping> b = CreateCameraMapping({10, 10});
    PinsOf(*b).Borrow(PinsOf(*a).Items(), 2);
    // The sums are cleared so that the figures for `b` stand alone.
    used = reserved = blocks = 0;
    b->AddMemUsage(used, reserved, blocks);
    EXPECT_EQ(used, 4.0);
    EXPECT_EQ(reserved, 4.0);
    EXPECT_EQ(blocks, 1.0);
    b = nullptr; // the destructor leaves the borrowed buffer alone
    // Reading the pins through `a` after `b` is gone shows that the buffer was neither freed nor
    // emptied.
    EXPECT_EQ(PinsOf(*a).Count(), 2);
    EXPECT_EQ(PinsOf(*a)[1].z, 5.0f);
}

TEST(CameraMapping, GetMatricesGiveTheProjectionOfProject) {
    objptr<ICameraMapping> m = MappingWithPins();
    ProjMat proj;
    ViewMat view;
    Cam(m).GetMatrices(proj, view);
    const FVector p(0.5f, -1, 3);
    // The view matrix is applied first and the projection second; ApplyProjective includes the
    // division by w.
    const FVector c = (proj * view).ApplyProjective(p);
    const FPoint n = m->Project(p);
    // The matrices give -1 to 1 across the image and Project gives 0 to 1: -1 becomes 0, 0 becomes
    // 0.5 and 1 becomes 1. The y axis is not flipped between them.
    EXPECT_NEAR(n.x, c.x * 0.5f + 0.5f, 1e-5f);
    EXPECT_NEAR(n.y, c.y * 0.5f + 0.5f, 1e-5f);
    // The depth range of the photo camera: near 10 and far 500.
    const FVector nearPoint = m->GetTransform()->Inverse().Apply(FVector(0, 0, -kCameraNear));
    // A point at the near distance must land on -1, the front end of a depth range from -1 to 1.
    EXPECT_NEAR((proj * view).ApplyProjective(nearPoint).z, -1.0f, 1e-3f);
}

TEST(CameraMapping, ComputeTxtCoordsProjectsThePartsCorners) {
    auto obj = test::MakeUnitQuad();
    obj->parts.AddPart();
    objptr<ICameraMapping> m = CreateCameraMapping({256, 256});
    CTransform t;
    t.trans = FVector(-0.5f, -0.5f, -5);
    m->SetTransform(t);
    // The second argument picks the part, so the part added above has to exist before this call.
    m->ComputeTxtCoords(obj.get(), 0, nullptr);
    ASSERT_EQ(obj->tcIdx.Count(), 2);
    // Faces form a linked list, and tcIdx is indexed by the face's id. Its three entries point
    // into tcoords, while the positions come from verts by vertex id; the two index sets are
    // separate. The comparison is exact, so the stored coordinates must be the very values of
    // Project.
    for (DuFace* f = obj->GetFaceList(); f; f = f->next)
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(obj->tcoords[obj->tcIdx[f->id][k]], m->Project(obj->verts[f->v[k]->id]));
}

} // namespace
} // namespace zel
