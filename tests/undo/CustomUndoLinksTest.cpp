// The custom-undo links: after the built-in entries (and this program's own test link, which the
// registry test pushes), the chain appended exactly the vertex-list, texture-coordinate, texture-id
// and object-id entries, in that order, each with the creator of its record.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/undo/ChannelScene.h"
#include "undo/Kst3IdUndo.h"
#include "undo/TxtCoordsUndo.h"
#include "undo/UndoRegistry.h"
#include "undo/VListUndo.h"

namespace zel::test {
namespace {

struct LibraryRow {
    ObjMask mask;
    std::function<bool(ObjUndo*)> isItsRecord;
};

TEST(CustomUndoLinks, AppendRowsFourteenToSeventeenInOrder) {
    InitSubsystemsOnce();
    const LibraryRow rows[4] = {
        {OBJ_GEOMETRY, [](ObjUndo* u) { return u->CastTo(kVListUndoIID) != nullptr; }},
        {OBJ_TEXTURE_COORDS, [](ObjUndo* u) { return dynamic_cast<TxtCoordUndo*>(u) != nullptr; }},
        {OBJ_KST3_ID_TEXTURE, [](ObjUndo* u) { return dynamic_cast<Kst3TxtIdUndo*>(u) != nullptr; }},
        {OBJ_KST3_ID_OBJECT, [](ObjUndo* u) { return dynamic_cast<Kst3ObjIdUndo*>(u) != nullptr; }},
    };
    aryptr<const ObjUndoEntry> reg = GetObjUndoRegistry();
    constexpr int kBuiltIns = 13;
    int first = -1;
    for (int i = kBuiltIns; i < reg.Count() && first < 0; ++i)
        if (reg[i].mask == OBJ_GEOMETRY) first = i;
    ASSERT_GE(first, kBuiltIns);
    // Before them only this program's test link may stand (pushed after the library's links).
    EXPECT_LE(first - kBuiltIns, 1);
    ASSERT_LE(first + 4, reg.Count());
    for (int k = 0; k < 4; ++k) {
        const ObjUndoEntry& e = reg[first + k];
        EXPECT_EQ(e.mask, rows[k].mask) << "row " << 14 + k;
        ASSERT_NE(e.creator, nullptr);
        refptr<ObjUndo> made(e.creator(nullptr));
        EXPECT_TRUE(rows[k].isItsRecord(made.get())) << "row " << 14 + k;
        EXPECT_EQ(made->GetChannels(), rows[k].mask);
    }
}

} // namespace
} // namespace zel::test
