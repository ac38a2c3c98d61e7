// The recording renderer: calls in order, segments of line batches.

#include "platform/renderers/RecordingRenderer.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

// Every call is logged in order, while a segment appears only for each complete pair of vertices
// inside a batch.
TEST(RecordingRendererTest, RecordsCallsAndPairsBatchVerticesIntoSegments) {
    RecordingRenderer r;
    VirtRenderer& base = r;
    base.BeginLines();
    EXPECT_TRUE(r.InLinesQ());
    base.AddVertex(FPoint(1, 2));
    base.AddVertex(3.0f, 4.0f);
    base.AddVertex(5.0f, 6.0f); // odd last vertex: dropped
    base.EndLines();
    EXPECT_FALSE(r.InLinesQ());
    // Begin, three vertices and End make five calls: the unpaired vertex is left out of the
    // segments but not out of the call log.
    ASSERT_EQ(r.Calls().size(), 5u);
    EXPECT_EQ(r.Calls()[0].kind, RecordingRenderer::CallKind::BeginLines);
    EXPECT_EQ(r.Calls()[2].kind, RecordingRenderer::CallKind::AddVertex);
    // Both 2D forms of AddVertex are stored as 3D positions with z at 0.
    EXPECT_EQ(r.Calls()[2].pos, FVector(3, 4, 0));
    EXPECT_EQ(r.Calls()[4].kind, RecordingRenderer::CallKind::EndLines);
    ASSERT_EQ(r.Segments().size(), 1u);
    EXPECT_EQ(r.Segments()[0].a, FVector(1, 2, 0));
    EXPECT_EQ(r.Segments()[0].b, FVector(3, 4, 0));
    r.Clear();
    EXPECT_TRUE(r.Calls().empty());
    EXPECT_TRUE(r.Segments().empty());
}

TEST(RecordingRendererTest, VerticesOutsideABatchMakeNoSegment) {
    RecordingRenderer r;
    r.AddVertex(FPoint(1, 1));
    r.AddVertex(FPoint(2, 2));
    r.BeginLines();
    r.EndLines();
    // The two loose vertices are logged too, and must not be carried into the batch that opens
    // after them.
    EXPECT_EQ(r.Calls().size(), 4u);
    EXPECT_TRUE(r.Segments().empty());
}

} // namespace
} // namespace zel
