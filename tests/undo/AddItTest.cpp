// AddIt: how a finished record reaches the scene's undo host, and what the scene host hears.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/EventDispatcher.h"
#include "tests/support/CaseNames.h"
#include "tests/undo/TestRecords.h"
#include "undo/ManyObjUndoes.h"

namespace zel::test {
namespace {

// Runs one record, plain or composite, through AddIt and checks what becomes the undo step, what
// AddIt returns and which notice the scene host gets. A row says which channels change and what
// should follow. The test captures three objects, changes up to two of them, calls AddIt, compares
// the undo list and the host's recorded calls, then undoes and redoes the filed step. The enum
// names the expected step: none, the record itself, one child of the composite, or a composite
// newly made by AddIt.
enum class Filed { Nothing, Record, Transform, Select, NewComposite };

struct AddItCase {
    const char* name;
    // When false the records get a null scene host, so nothing is filed or announced even though
    // the object changed.
    bool withHost;
    bool composite; // a composite of a Transform (value) and a Select (sel) record
    bool keep;      // the Select record's Simplify answers itself (else null)
    // changeValue alters object b and changeSel alters object c, so the notice shows which change
    // was seen.
    bool changeValue, changeSel;
    bool notify;
    Filed filed; // what becomes the undo host's step
    bool resultNull;
    const char* noticeObjs; // the objects of the one notice, by letter; null: no notice at all
    ObjMask noticeMask;
};
void PrintTo(const AddItCase& row, std::ostream* os) {
    *os << row.name;
}

class AddIt : public ::testing::TestWithParam<AddItCase> {
protected:
    void SetUp() override {
        // The dispatcher is shared by the whole process. It is reset before and after each test so
        // that nothing registered in one test reaches the next.
        GetEventDispatcher().Reset();
        undoHost = refptr<IUndoHost>(CreateUndoHost());
    }
    void TearDown() override {
        undoHost = refptr<IUndoHost>();
        GetEventDispatcher().Reset();
    }

    refptr<IUndoHost> undoHost;
};

TEST_P(AddIt, FilesWhatChangedAndAnnouncesOnce) {
    const AddItCase& ac = GetParam();
    FakeSceneHost host(undoHost.get());
    SceneHost* h = ac.withHost ? &host : nullptr;
    TestObj a, b, c;
    a.value = 1;
    b.value = 2;
    c.value = 3;
    std::vector<DuTrans*> objs{AsTrans(&a), AsTrans(&b), AsTrans(&c)};

    refptr<IntUndo> xform(new IntUndo(h, OBJ_TRANSFORM, &TestObj::value));
    refptr<IntUndo> sel(new IntUndo(h, OBJ_SELECT, &TestObj::sel, ac.keep));
    refptr<ObjUndo> rec;
    if (ac.composite) {
        refptr<ManyObjUndoesImpl> comp(new ManyObjUndoesImpl(h));
        comp->Add(xform.get());
        comp->Add(sel.get());
        // comp goes out of scope at the brace, and from then on rec keeps the composite alive.
        rec = comp.get();
    } else {
        rec = sel.get();
    }
    // The objects must be added before the changes below, since the record compares against the
    // state it captured here.
    rec->AddObjs(objs.data(), 3);
    if (ac.changeValue) b.value = 20;
    if (ac.changeSel) c.sel = 1;

    temp_refptr<ObjUndo> result = rec->AddIt(ac.notify, 42);
    EXPECT_EQ(!result, ac.resultNull);

    // What the step should be.
    IUndoInfo* want = nullptr;
    switch (ac.filed) {
    case Filed::Nothing:
        break;
    case Filed::Record:
        want = rec.get();
        break;
    case Filed::Transform:
        want = xform.get();
        break;
    case Filed::Select:
        want = sel.get();
        break;
    case Filed::NewComposite:
        want = result.get();
        break;
    }
    // An assertion, because the lines below read step 0 and must not run on an empty list.
    ASSERT_EQ(undoHost->GetNumUndos(), want ? 1 : 0);
    if (want) {
        EXPECT_EQ(undoHost->GetUndo(0), want);
        EXPECT_EQ(undoHost->GetCmdId(0), 42);
        EXPECT_EQ(result.get(), want);
        // Both children are kept, yet the step is not the record that was filled but a new object,
        // which AddIt returned.
        if (ac.filed == Filed::NewComposite) {
            EXPECT_NE(want, static_cast<IUndoInfo*>(rec.get()));
        }
    }
    std::vector<HostCall> calls;
    if (ac.noticeObjs) {
        std::vector<DuTrans*> named;
        // Letters index the object list: "b" gives 'b' - 'a' = 1, the second object.
        for (const char* l = ac.noticeObjs; *l; ++l)
            named.push_back(objs[*l - 'a']);
        calls.push_back(NotifyCall(named, ac.noticeMask));
    }
    EXPECT_EQ(host.calls, calls);

    // The filed step takes back and puts back exactly its own channels, announcing each time.
    if (want) {
        // Tells which channels the filed step covers. When both changed but the Transform child
        // alone was filed, values is true and sels false: Undo returns b.value to 2 and leaves
        // c.sel at 1.
        bool values = ac.filed != Filed::Select && ac.changeValue;
        bool sels = ac.filed != Filed::Transform && ac.changeSel;
        // Forgets the notice from AddIt, so that the two calls counted next come from Undo.
        host.calls.clear();
        undoHost->Undo();
        ASSERT_EQ(host.calls.size(), 2u);
        EXPECT_EQ(host.calls[0].kind, HostCall::Prepare);
        EXPECT_EQ(host.calls[1].kind, HostCall::Notify);
        EXPECT_EQ(b.value, ac.changeValue && !values ? 20 : 2);
        EXPECT_EQ(c.sel, ac.changeSel && !sels ? 1 : 0);
        undoHost->Redo();
        EXPECT_EQ(b.value, ac.changeValue ? 20 : 2);
        EXPECT_EQ(c.sel, ac.changeSel ? 1 : 0);
    }
}

// A notice does not depend on a step being filed: with keep false a lone Select record files
// nothing but still announces c. A composite with one changed child names just that child's
// object, while one with both changed names all three objects and joins the two masks.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddIt,
    ::testing::Values(
        AddItCase{"Unchanged", true, false, true, false, false, true, Filed::Nothing, true, nullptr,
                  OBJ_NONE},
        AddItCase{"NoHost", false, false, true, false, true, true, Filed::Nothing, true, nullptr, OBJ_NONE},
        AddItCase{"Changed", true, false, true, false, true, true, Filed::Record, false, "c", OBJ_SELECT},
        AddItCase{"ChangedQuietly", true, false, true, false, true, false, Filed::Record, false, nullptr,
                  OBJ_NONE},
        AddItCase{"NothingToKeepStillAnnounces", true, false, false, false, true, true, Filed::Nothing, true,
                  "c", OBJ_SELECT},
        AddItCase{"CompositeUnchanged", true, true, true, false, false, true, Filed::Nothing, true, nullptr,
                  OBJ_NONE},
        AddItCase{"CompositeLoneChild", true, true, true, true, false, true, Filed::Transform, false, "b",
                  OBJ_TRANSFORM},
        AddItCase{"CompositeBoth", true, true, true, true, true, true, Filed::NewComposite, false, "abc",
                  OBJ_TRANSFORM | OBJ_SELECT},
        AddItCase{"CompositeDropsWhatNeedsNoKeeping", true, true, false, true, true, true, Filed::Transform,
                  false, "abc", OBJ_TRANSFORM | OBJ_SELECT}),
    zel::test::CaseName());

} // namespace
} // namespace zel::test
