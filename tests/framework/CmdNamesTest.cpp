/*
 * Checks how commands are recorded by id, name and GUID, how accelerators are attached to them,
 * and how Resolve follows aliases and module references to the command that finally answers. An id
 * above 16 bits carries a module number in its upper part and the command's number in the lower 16
 * bits. The first group of tests runs without a DLL manager, so references to modules stay
 * unbound; the later fixture installs a manager with module 3, so that they bind, warn or fall
 * back to a placeholder. The alias tables that turn namespace names into GUIDs and back are tested
 * on their own in between.
 */
#include "framework/CmdNames.h"

#include "framework/QNamespaces.h"
#include "framework/ResourceH.h"
#include "platform/core/Log.h"
#include "platform/host/HostDllMgr.h"
#include "platform/win/Accel.h"
#include "tests/framework/CommandTestSupport.h"
#include "tests/support/CaseNames.h"
#include "tests/support/HostFakes.h"
#include "tests/support/TestSwitches.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zel {
namespace {

using test::Str;
using test::WarningTexts;

// The GUID of module 3 in the fixture with a DLL manager. The second one belongs to no loaded
// module, until one test adds it as module 4.
constexpr GUID kModuleGuid = MakeGuid("{11111111-2222-3333-4444-555555555555}");
constexpr GUID kOtherGuid = MakeGuid("{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}");

class CmdNamesTest : public test::CommandTest {
protected:
    CmdNames* names() { return GetCmdNames(); }
};

// A table of accelerators for one command, added in order; the list must come out in `want`.
struct AccelCase {
    const char* name;
    std::vector<ACCEL> added;
    std::vector<uint16_t> wantKeys;
};

void PrintTo(const AccelCase& c, std::ostream* os) {
    *os << c.name;
}

class CmdNamesAccel : public CmdNamesTest, public testing::WithParamInterface<AccelCase> {};

TEST_P(CmdNamesAccel, OrderedByModifierCountWithTheRegistryRule) {
    const AccelCase& c = GetParam();
    // The table is destroyed as soon as it has been added, so the registry must keep its own
    // copies of the entries. Adding it also creates the record for 40001, since no AddCommand
    // comes first.
    HACCEL table = CreateAcceleratorTableA(c.added.data(), int(c.added.size()));
    names()->AddAccelTable(table);
    DestroyAcceleratorTable(table);
    CmdInfo* info = names()->Find(40001);
    ASSERT_NE(info, nullptr);
    std::vector<uint16_t> keys;
    for (const CmdAccel& a : info->accels)
        keys.push_back(a.key);
    EXPECT_EQ(keys, c.wantKeys);
    // The modifiers are the table's flag byte.
    for (const CmdAccel& a : info->accels) {
        // The list order differs from the table's, so entries are paired by key. The stored flags
        // include FVIRTKEY, although it does not count when the entries are sorted.
        for (const ACCEL& e : c.added) {
            if (e.key == a.key) {
                EXPECT_EQ(a.modifiers, e.fVirt);
            }
        }
    }
}

constexpr BYTE V = FVIRTKEY;
// Entries are sorted by how many of Ctrl, Shift and Alt they use, with ties placed before the last
// equal entry. In EqualCounts, A stands alone, B goes before it to give B, A, and C goes before
// the last equal entry, A, to give B, C, A. In VirtKeyIsNoModifier both entries count zero, so the
// same rule puts Y before X.
INSTANTIATE_TEST_SUITE_P(
    Cases, CmdNamesAccel,
    testing::Values(
        AccelCase{"PlainBeforeCtrl", {{BYTE(V | FCONTROL), 'O', 40001}, {V, 'P', 40001}}, {'P', 'O'}},
        AccelCase{"CtrlAfterPlain", {{V, 'P', 40001}, {BYTE(V | FCONTROL), 'O', 40001}}, {'P', 'O'}},
        // Equal counts: a new entry lands before the last of them (A, B, C gives B, C, A).
        AccelCase{"EqualCounts", {{V, 'A', 40001}, {V, 'B', 40001}, {V, 'C', 40001}}, {'B', 'C', 'A'}},
        AccelCase{"ThreeLevels",
                  {{BYTE(V | FCONTROL | FSHIFT | FALT), '3', 40001},
                   {BYTE(V | FSHIFT), '1', 40001},
                   {V, '0', 40001},
                   {BYTE(V | FCONTROL | FALT), '2', 40001}},
                  {'0', '1', '2', '3'}},
        // FVIRTKEY is not a modifier.
        AccelCase{"VirtKeyIsNoModifier", {{V, 'X', 40001}, {0, 'Y', 40001}}, {'Y', 'X'}}),
    zel::test::CaseName());

TEST_F(CmdNamesTest, NullAcceleratorTableLogsOnceAndAddsNothing) {
    test::ScopedLog log;
    names()->AddAccelTable(nullptr);
    EXPECT_EQ(Str(GetLogText()), "CmdNames::AddAccelTable: no accelerator table present\r\n");
    // The missing table must not leave an empty record behind under id 0.
    EXPECT_EQ(names()->Find(0), nullptr);
}

TEST_F(CmdNamesTest, AddCommandUpdatesOneRecordUnderBothKeys) {
    CmdInfo* a = names()->AddCommand(0x30007, "Open");
    // The id already exists, so the same record is returned with its name changed. The old name
    // stays as a lookup key, which lets both names find it within module 3, the upper half of
    // 0x30007, but not within module 2.
    CmdInfo* b = names()->AddCommand(0x30007, "OpenFile");
    EXPECT_EQ(a, b);
    EXPECT_EQ(names()->Find(3, "Open"), a);
    EXPECT_EQ(names()->Find(3, "OpenFile"), a);
    EXPECT_EQ(Str(a->name), "OpenFile");
    EXPECT_EQ(names()->Find(2, "Open"), nullptr);
    // The key map ignores case.
    EXPECT_EQ(names()->Find(3, "OPEN"), a);

    // A name in GUID form is stored as the record's GUID and not as its name, which stays empty.
    // An unknown GUID gives id 0.
    CmdInfo* g = names()->AddCommand(0x30008, "{11111111-2222-3333-4444-555555555555}");
    EXPECT_EQ(names()->FindByGUID(kModuleGuid), g);
    EXPECT_TRUE(g->name.EmptyQ());
    EXPECT_EQ(GuidToCmdID(kModuleGuid), 0x30008);
    EXPECT_EQ(GuidToCmdID(kOtherGuid), 0);
}

TEST_F(CmdNamesTest, ForEachVisitsInOrderOfCreation) {
    names()->AddCommand(5, "five");
    names()->AddCommand(3, "three");
    // The repeated id 5 updates the first record, so it is visited once and keeps its place in
    // front of 3.
    names()->AddCommand(5, "again");
    struct Collect : CmdInfoVisitor {
        std::vector<int> ids;
        void Visit(CmdNames*, CmdInfo* info) override { ids.push_back(info->id); }
    } visitor;
    names()->ForEach(visitor);
    EXPECT_EQ(visitor.ids, (std::vector<int>{5, 3}));
}

TEST_F(CmdNamesTest, AliasChainsAreFollowedToTheEnd) {
    // No records at all: only aliases. The chain must still be followed to its end.
    names()->SetAlias(1, 2, true);
    names()->SetAlias(2, 3, true);
    names()->SetAlias(3, 4, true);
    EXPECT_EQ(names()->Resolve(1), 4);
    EXPECT_EQ(names()->Resolve(99), 99);
    names()->SetAlias(7, 7, true); // ignored
    EXPECT_EQ(names()->Resolve(7), 7);
    // With false as the last argument the alias of 2 is removed and the target is ignored. The
    // chain from 1 is then cut short at 2.
    names()->SetAlias(2, 0, false);
    EXPECT_EQ(names()->Resolve(1), 2);
    // A cycle ends.
    names()->SetAlias(10, 11, true);
    names()->SetAlias(11, 10, true);
    // Either member of the cycle is a valid answer; what matters is that the call returns at all.
    int r = names()->Resolve(10);
    EXPECT_TRUE(r == 10 || r == 11);
}

TEST_F(CmdNamesTest, AliasLeadsToAModuleCommand) {
    names()->AddCommand(0x20001, "Target");
    names()->SetAlias(500, 0x20001, true);
    EXPECT_EQ(names()->Resolve(500), 0x20001);
}

TEST_F(CmdNamesTest, LocalIdsAreMadeOnceAndFindTheRecord) {
    CmdInfo* plain = names()->AddCommand(40005, "Plain");
    // An id without a module part serves as its own local id.
    EXPECT_EQ(names()->GetLocalID(plain), 40005);
    CmdInfo* mod = names()->AddCommand(0x40010, "Mod");
    // A module command's id does not fit in 16 bits, so a local one is made at 45000 or above and
    // below 0x10000. It is remembered, so asking again gives the same id, and Find accepts it in
    // place of the full id.
    int local = names()->GetLocalID(mod);
    EXPECT_GE(local, 45000);
    EXPECT_LT(local, 0x10000);
    EXPECT_EQ(names()->GetLocalID(mod), local);
    EXPECT_EQ(names()->Find(local), mod);
    CmdInfo* other = names()->AddCommand(0x40011, "Other");
    EXPECT_EQ(names()->GetLocalID(other), local + 1);
}

TEST_F(CmdNamesTest, WithoutDllManagerModuleLookupsAnswerNotFound) {
    names()->AddCommand(0x30001, "Paste");
    EXPECT_EQ(names()->Find(kModuleGuid, "Paste"), nullptr);
    cstring name("Edit::Paste");
    // The alias cannot be looked up without a manager, so the GUID is null, but the prefix is
    // still cut from the name passed in.
    EXPECT_EQ(StripModulePrefix(3, name), kNullGuid);
    EXPECT_EQ(Str(name), "Paste");
    // A reference to another module's command stays unbound (and can bind later).
    names()->AddCommand(40001, "Paste", kModuleGuid);
    EXPECT_EQ(names()->Resolve(40001), 40001);
    // The flag stays clear when no manager is there to ask, so this does not count as a failed
    // lookup and gives no warning.
    EXPECT_EQ(names()->Find(40001)->flags & CmdInfo::CI_RESOLVED, 0);
    EXPECT_TRUE(WarningTexts().empty());
}

TEST_F(CmdNamesTest, GetCmdNameFallsBackToNumbers) {
    // The value -1 has a form of its own. Other ids without a record print as module number and
    // command number, so 40012 alone gives module 0. With a record, its name is used, and
    // display_name takes priority once it is set.
    EXPECT_EQ(Str(GetCmdName(-1)), "Command #-1");
    EXPECT_EQ(Str(GetCmdName((3 << 16) | 40012)), "3 40012");
    EXPECT_EQ(Str(GetCmdName(40012)), "0 40012");
    CmdInfo* rec = names()->AddCommand(0x30001, "Name");
    EXPECT_EQ(Str(GetCmdName(0x30001)), "Name");
    rec->display_name = "Shown";
    EXPECT_EQ(Str(GetCmdName(0x30001)), "Shown");
}

TEST_F(CmdNamesTest, QNamespacesKeepsTheLatestAliasAndGrows) {
    QNamespaces ns;
    EXPECT_EQ(ns.GetGUID("Edit"), kNullGuid);
    EXPECT_EQ(Str(ns.GetAlias(kModuleGuid)), "{11111111-2222-3333-4444-555555555555}");
    // Two aliases lead to one GUID. Both still find it, but the way back keeps the later one,
    // "Ed", and Count counts the GUID once.
    ns.AddGUID("Edit", kModuleGuid);
    ns.AddGUID("Ed", kModuleGuid);
    EXPECT_EQ(ns.GetGUID("Edit"), kModuleGuid);
    EXPECT_EQ(ns.GetGUID("Ed"), kModuleGuid);
    EXPECT_EQ(Str(ns.GetAlias(kModuleGuid)), "Ed");
    EXPECT_EQ(ns.Count(), 1);
    // Many GUIDs: the inverse table grows past twice its buckets and every alias stays found.
    int buckets = ns.BucketCount();
    std::vector<GUID> guids;
    // Three times the bucket count plus two is well past the point of growth at twice the buckets.
    for (uint32_t i = 0; i < uint32_t(3 * buckets + 2); ++i) {
        GUID g = kOtherGuid;
        // The product wraps at 32 bits. Since the factor is odd, different values of i give
        // different Data1 values, spread over the whole range.
        g.Data1 = i * 2654435761u;
        g.Data2 = uint16_t(i);
        guids.push_back(g);
        ns.AddGUID(std::string("a") + std::to_string(i), g);
    }
    EXPECT_GT(ns.BucketCount(), buckets);
    for (size_t i = 0; i < guids.size(); ++i)
        EXPECT_EQ(Str(ns.GetAlias(guids[i])), "a" + std::to_string(i));
}

TEST(QNamespacesHash, FollowsTheGivenFormula) {
    GUID g = MakeGuid("{12345678-9ABC-DEF0-0000-000000000000}");
    uint32_t d1 = 0x12345678u, d2 = 0x9ABCu, d3 = 0xDEF0u;
    // Worked out in uint32_t, so bits shifted past bit 31 drop out as the formula needs. Data1
    // enters twice, shifted left by 2 and right by 10; the last eight bytes of the GUID do not
    // enter at all.
    uint32_t want = ((((d3 ^ (d1 << 2)) << 10) ^ d2) << 10) ^ (d1 >> 10);
    EXPECT_EQ(QNamespaces::Hash(g), want);
}

// With a DLL manager and one loaded module (number 3).
class CmdNamesModules : public CmdNamesTest {
protected:
    void SetUp() override {
        CmdNamesTest::SetUp();
        // The text after the path is the module's resource header, from which GetCmdName later
        // takes symbols such as ID_PASTE for 40012. The module is added before the manager is made
        // known to the library.
        module_ = dlls_.AddModule(3, kModuleGuid, "/opt/mods/edit.dll",
                                  "#define ID_PASTE 40012\n#define ID_CUT 40013\n");
        SetDllMgr(&dlls_);
    }
    host::HostDllMgr dlls_;
    host::HostModule* module_ = nullptr;
};

TEST_F(CmdNamesModules, HostIdBindsToTheModuleCommandWithItsAccelerators) {
    CmdInfo* target = names()->AddCommand((3 << 16) | 12, "Paste");
    ACCEL accel[] = {{BYTE(FVIRTKEY | FCONTROL), 'V', 40001}};
    HACCEL table = CreateAcceleratorTableA(accel, 1);
    // The accelerator is recorded under host id 40001 before that id is tied to a command, so it
    // has to be carried over when the reference binds.
    names()->AddAccelTable(table);
    DestroyAcceleratorTable(table);
    names()->AddCommand(40001, "Paste", kModuleGuid);

    // Resolving binds 40001 to the module's Paste command. From then on the target owns the
    // accelerator and uses 40001 as its local id, so no new one from 45000 up is made, and looking
    // up 40001 finds the target itself.
    EXPECT_EQ(names()->Resolve(40001), target->id);
    EXPECT_EQ(names()->GetLocalID(target), 40001);
    ASSERT_EQ(target->accels.Count(), 1);
    EXPECT_EQ(target->accels[0].key, 'V');
    EXPECT_EQ(names()->Find(40001), target);
    // Found by module GUID too.
    EXPECT_EQ(names()->Find(kModuleGuid, "Paste"), target);
    EXPECT_EQ(names()->Find(kOtherGuid, "Paste"), nullptr);
}

TEST_F(CmdNamesModules, MissingCommandWarnsOnceAndResolvesToItself) {
    names()->AddCommand(40002, "Nothing", kModuleGuid);
    EXPECT_EQ(names()->Resolve(40002), 40002);
    // The second call must remember the first failure: the list below holds a single warning.
    EXPECT_EQ(names()->Resolve(40002), 40002);
    EXPECT_EQ(WarningTexts(), (std::vector<std::string>{
                                  "UI Error: Command \"Nothing\" not found in DLL \"/opt/mods/edit.dll\""}));
    EXPECT_TRUE(test::Warnings()[0].second);
}

TEST_F(CmdNamesModules, MissingModuleResolvesToThePlaceholder) {
    names()->AddCommand(40003, "Gone", kOtherGuid);
    int id = names()->Resolve(40003);
    // A missing module is handled differently from a missing command: the record takes the id of a
    // shared placeholder tool and no warning is given.
    EXPECT_EQ(id, GetNonExistentToolID());
    EXPECT_EQ(names()->Find(40003)->id, id);
    ASSERT_NE(GetToolFactory(id), nullptr);
    VirtTool* tool = GetToolFactory(id)->GetOrCreate();
    // The placeholder can be asked like any other tool, with a null context here, and answers that
    // it is disabled and unchecked, so callers need no special case for it.
    EXPECT_FALSE(tool->CanRun(nullptr));
    test::UIInfoFake ui;
    tool->GetUIInfo(nullptr, &ui);
    EXPECT_EQ(ui.calls, (std::vector<std::string>{"Enable 0", "SetCheck 0"}));
    EXPECT_TRUE(WarningTexts().empty());
    // The placeholder survives a new global registry.
    DeleteToolFactories();
    EXPECT_NE(GetToolFactory(GetNonExistentToolID()), nullptr);
}

TEST_F(CmdNamesModules, GetCmdNameUsesAliasAndResourceSymbol) {
    // Gives module 3 the alias "Edit", which replaces the module number in the name. The command's
    // number becomes its symbol if the header defines one, as for 40012; 77 has none and stays a
    // number.
    dlls_.ReadToolDB(3, "Edit = \"{11111111-2222-3333-4444-555555555555}\";");
    EXPECT_EQ(Str(GetCmdName((3 << 16) | 40012)), "Edit ID_PASTE");
    EXPECT_EQ(Str(GetCmdName((3 << 16) | 77)), "Edit 77");
    // A module without an alias is named by its GUID text.
    host::HostDllMgr* mgr = &dlls_;
    mgr->AddModule(4, kOtherGuid, "/opt/mods/other.dll");
    EXPECT_EQ(Str(GetCmdName((4 << 16) | 5)), "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE} 5");
    // No module 9 is loaded, so neither an alias nor a GUID is available and both parts stay
    // numbers.
    EXPECT_EQ(Str(GetCmdName((9 << 16) | 5)), "9 5");
}

TEST_F(CmdNamesModules, StripModulePrefixByGuidAliasAndUnknownModule) {
    // Aliases are looked up in the namespaces of the module whose number is passed, so "Other" has
    // a meaning for module 3. The GUID it leads to need not belong to a loaded module.
    module_->GetNamespaces()->AddGUID("Other", kOtherGuid);
    cstring a("{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}::Paste");
    EXPECT_EQ(StripModulePrefix(3, a), kOtherGuid);
    EXPECT_EQ(Str(a), "Paste");
    cstring b("Other::Cut");
    EXPECT_EQ(StripModulePrefix(3, b), kOtherGuid);
    EXPECT_EQ(Str(b), "Cut");
    cstring c("Nobody::Cut");
    // An alias that module 3 does not know gives the null GUID, the same answer as for a name
    // without a prefix, so the return value alone does not tell the two apart.
    EXPECT_EQ(StripModulePrefix(3, c), kNullGuid);
    cstring d("Plain");
    EXPECT_EQ(StripModulePrefix(3, d), kNullGuid);
    EXPECT_EQ(Str(d), "Plain");
    test::ScopedLog log;
    cstring e("Other::Cut");
    // Module 8 is not loaded, so there are no namespaces to search. The call logs this and answers
    // with the null GUID, although module 3 knows the alias.
    EXPECT_EQ(StripModulePrefix(8, e), kNullGuid);
    EXPECT_EQ(Str(GetLogText()), "No such module #8\r\n");
}

} // namespace
} // namespace zel
