// The mapping stream: unique names, what ExportMapping writes, what ImportMapping restores, and
// how it fails (versions, truncation, huge counts, null mapping entries).

#include "interchange/MappingStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "interchange/UniqueNamer.h"
#include "platform/core/ErrorX.h"
#include "platform/core/Fragments.h"
#include "platform/core/mesh/DuTrans.h"
#include "tests/support/FakeProjMapping.h"
#include "texture/CameraMapping.h"

namespace zel {
namespace {

// ---- Unique names ----

struct NamerCase {
    const char* name;
    // Takes the place of a name that is empty once it has been cut and cleaned.
    const char* fallback;
    // Covers the suffix too, but does not shorten the fallback the first time it is used.
    int maxNameLength;
    std::vector<std::string> texts;
    std::vector<std::string> expected;
};

// GoogleTest finds this through the namespace of NamerCase and prints the case name in place of
// the raw bytes of the struct.
void PrintTo(const NamerCase& c, std::ostream* os) {
    *os << c.name;
}

class UniqueNames : public ::testing::TestWithParam<NamerCase> {};

TEST_P(UniqueNames, AreMadeInTurn) {
    const NamerCase& c = GetParam();
    // One namer serves all texts of a case, because each result depends on the names already given
    // out.
    UniqueNamer namer(c.fallback, c.maxNameLength);
    std::vector<std::string> made;
    for (const std::string& t : c.texts)
        made.push_back(namer.MakeUnique(strptr(t)).c_str());
    EXPECT_EQ(made, c.expected);
}

// A text is cut first, then white space becomes an underscore and other unprintable bytes are
// dropped. CutBeforeDropping shows the order: two control bytes and "ab" cut to 3 leave only "a".
// A repeated name gives up characters for its suffix, so a second "abcd" with length 4 becomes
// "abc0". With length 2 the suffix 10 fills the whole name after a9. With length 0 the fallback
// "object" is used whole once, and then the bare suffix "0" follows.
INSTANTIATE_TEST_SUITE_P(
    Cases, UniqueNames,
    ::testing::Values(
        NamerCase{"ThreeCubes", "object", 10, {"cube", "cube", "cube"}, {"cube", "cube0", "cube1"}},
        NamerCase{"WhiteSpace", "region", 20, {"left arm", "a\tb\nc"}, {"left_arm", "a_b_c"}},
        NamerCase{"EmptyNames", "region", 10, {"", "", ""}, {"region", "region0", "region1"}},
        NamerCase{"CutBeforeTheSuffix", "region", 4, {"abcdef", "abcdef"}, {"abcd", "abc0"}},
        NamerCase{"OtherBytesDropped",
                  "object",
                  10,
                  {"a\x01"
                   "b\xff"
                   "c",
                   "\x02"},
                  {"abc", "object"}},
        NamerCase{"CutBeforeDropping",
                  "object",
                  3,
                  {"\x01\x01"
                   "ab"},
                  {"a"}},
        NamerCase{"LengthZero", "object", 0, {"x", "y"}, {"object", "0"}},
        NamerCase{"SuffixLongerThanTheRoom",
                  "region",
                  2,
                  {"ab", "ab", "ab", "ab", "ab", "ab", "ab", "ab", "ab", "ab", "ab", "ab"},
                  {"ab", "a0", "a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9", "10"}},
        NamerCase{"CaseMatters", "object", 10, {"Cube", "cube"}, {"Cube", "cube"}}),
    [](const ::testing::TestParamInfo<NamerCase>& i) { return std::string(i.param.name); });

// ---- Objects with parts, textures and mappings ----

// A mapping that cannot store itself (no WithFragments) and equals nothing but itself.
using PlainMapping = test::FakeProjMapping;

// The height is fixed, so two cameras are Equals when width and field of view agree, although they
// are separate objects.
objptr<ICameraMapping> Camera(int width, float fov) {
    objptr<ICameraMapping> m = CreateCameraMapping({width, 100});
    m->SetFieldOfView(fov);
    return m;
}

struct PartSpec {
    const char* name;
    bool textured;
    // Only borrowed, and null gives a part without a mapping.
    IProjMapping* mapping;
};

class MappingStreamTest : public ::testing::Test {
protected:
    // The objects are held by pointer, so the address returned stays good when objects_ grows. All
    // textured parts share one texture, because only its presence matters to the stream.
    DuTrans* AddObject(const char* name, std::initializer_list<PartSpec> parts) {
        objects_.push_back(std::make_unique<DuTrans>());
        DuTrans* o = objects_.back().get();
        o->name = name;
        for (const PartSpec& p : parts) {
            ObjPart& part = o->parts.AddPart();
            part.name = p.name;
            if (p.textured) part.SetTexture(texture_);
            part.SetMapping(p.mapping);
        }
        return o;
    }
    // The list borrows its pointers from objects_ and has to be built again after objects_ is
    // cleared.
    TAry<DuTrans*> Objects() {
        TAry<DuTrans*> list;
        for (auto& o : objects_)
            list.Add(o.get());
        return list;
    }
    // Runs object by object and part by part, the same order as Mappings, so an index means the
    // same part in both.
    std::vector<std::string> PartNames() {
        std::vector<std::string> names;
        for (auto& o : objects_)
            for (int p = 0; p < o->parts.Count(); p++)
                names.push_back(o->parts[p].name.c_str());
        return names;
    }
    // Borrowed pointers, with null for a part that has no mapping.
    std::vector<IProjMapping*> Mappings() {
        std::vector<IProjMapping*> m;
        for (auto& o : objects_)
            for (int p = 0; p < o->parts.Count(); p++)
                m.push_back(o->parts[p].GetMapping());
        return m;
    }
    ObjPart& Part(int object, int part) { return objects_[std::size_t(object)]->parts[part]; }

    refptr<TxtInfo> texture_ = refptr<TxtInfo>(new TxtInfo);
    std::vector<std::unique_ptr<DuTrans>> objects_;
};

// The stream as it stands, read field by field.
struct Decoded {
    struct Part {
        // The first is an index into mappings, or -1 for none. The second is an index into names,
        // which holds the names from before the export.
        int32_t mappingIndex, nameIndex;
        std::string newName;
        // Lets the tests compare a whole list of parts at once.
        bool operator==(const Part&) const = default;
    };
    struct Object {
        std::string newName, oldName;
        std::vector<Part> parts;
    };
    int32_t version = 0;
    uint32_t flag = 0;
    std::vector<Object> objects;
    std::vector<std::string> names;
    // An entry is null where the mapping could not store itself. The entry still takes up its
    // index, so later indices stay right.
    std::vector<std::unique_ptr<WithFragments>> mappings;
};

std::string Str(BitStream& s) {
    cstring t;
    ReadString(s, t);
    return t.c_str();
}

Decoded Decode(BitStream& s) {
    // The stream has just been written and stands at its end, so it must be rewound before
    // reading.
    s.SetBitPos(0);
    Decoded d;
    d.version = s.GetSig32();
    d.flag = s.Get32();
    // The count is read once, when the loop starts, and n then counts down. The fields inside must
    // be read in exactly this order, since the stream carries no tags.
    for (uint32_t n = s.Get32(); n > 0; n--) {
        Decoded::Object o;
        o.newName = Str(s);
        o.oldName = Str(s);
        for (uint32_t p = s.Get32(); p > 0; p--) {
            Decoded::Part part;
            part.mappingIndex = s.GetSig32();
            part.nameIndex = s.GetSig32();
            part.newName = Str(s);
            o.parts.push_back(part);
        }
        d.objects.push_back(std::move(o));
    }
    for (uint32_t n = s.Get32(); n > 0; n--)
        d.names.push_back(Str(s));
    for (uint32_t n = s.Get32(); n > 0; n--)
        d.mappings.emplace_back(ReadDataType(s));
    // Data left over would mean that the exporter wrote a field this layout does not know.
    EXPECT_EQ(s.BitsLeft(), 0u);
    return d;
}

TEST_F(MappingStreamTest, ExportRenamesAndWritesNamesAndSharedMappings) {
    objptr<ICameraMapping> shared = Camera(400, 20);
    objptr<ICameraMapping> equal = Camera(400, 20); // another object, Equals `shared`
    objptr<ICameraMapping> other = Camera(300, 35);
    refptr<PlainMapping> plain = refptr<PlainMapping>(new PlainMapping);
    AddObject("cube", {{"left arm", true, shared},
                       {"", true, equal},
                       {"left arm", false, other}, // a mapping without a texture: -1
                       {"seat", true, nullptr}});
    // The empty name becomes "region0" because the first object already holds "region": part names
    // are unique across all objects, not just within one.
    AddObject("cube", {{"", true, shared}, {"x", true, other}, {"p", true, plain}, {"q", true, plain}});
    // An object without parts still gets a record and takes a name, "cube1".
    AddObject("cube", {});
    BitStream s;
    TAry<DuTrans*> list = Objects();
    // Names are limited to 10 characters, and the true comes back as the flag word 1.
    ExportMapping(list, s, 10, true);

    Decoded d = Decode(s);
    EXPECT_EQ(d.version, 3);
    EXPECT_EQ(d.flag, 1u);
    ASSERT_EQ(d.objects.size(), 3u);
    EXPECT_EQ(d.objects[0].newName, "cube");
    EXPECT_EQ(d.objects[1].newName, "cube0");
    EXPECT_EQ(d.objects[2].newName, "cube1");
    for (const Decoded::Object& o : d.objects)
        EXPECT_EQ(o.oldName, "cube");
    // The second part shares mapping 0 because its camera Equals the first. The third has no
    // texture and so gets -1. Its old name "left arm" is already entry 0 in the name table, while
    // its new name needs a suffix to be unique.
    EXPECT_EQ(d.objects[0].parts,
              (std::vector<Decoded::Part>{
                  {0, 0, "left_arm"}, {0, 1, "region"}, {-1, 0, "left_arm0"}, {-1, 2, "seat"}}));
    // The plain mapping is shared by identity: it Equals nothing.
    EXPECT_EQ(d.objects[1].parts,
              (std::vector<Decoded::Part>{{0, 1, "region0"}, {1, 3, "x"}, {2, 4, "p"}, {2, 5, "q"}}));
    EXPECT_TRUE(d.objects[2].parts.empty());
    EXPECT_EQ(d.names, (std::vector<std::string>{"left arm", "", "seat", "x", "p", "q"}));
    ASSERT_EQ(d.mappings.size(), 3u);
    ASSERT_NE(d.mappings[0], nullptr);
    ASSERT_NE(d.mappings[1], nullptr);
    EXPECT_TRUE(shared->Equals(static_cast<IProjMapping*>(d.mappings[0]->CastTo(IID_IProjMapping))));
    EXPECT_TRUE(other->Equals(static_cast<IProjMapping*>(d.mappings[1]->CastTo(IID_IProjMapping))));
    EXPECT_EQ(d.mappings[2], nullptr); // it cannot store itself: a null data type

    // The objects and parts keep their new names; the mappings stay as they were.
    EXPECT_EQ(objects_[1]->name, "cube0");
    EXPECT_EQ(PartNames(), (std::vector<std::string>{"left_arm", "region", "left_arm0", "seat", "region0",
                                                     "x", "p", "q"}));
    // The export only writes the mapping: the part still points to the very same object.
    EXPECT_EQ(Part(0, 0).GetMapping(), shared.get());
}

TEST_F(MappingStreamTest, ImportAfterExportRestoresPartNamesAndMappings) {
    objptr<ICameraMapping> a = Camera(400, 20), b = Camera(640, 45);
    AddObject("house", {{"roof", true, a}, {"wall", true, b}, {"wall", true, a}, {"door", true, nullptr}});
    AddObject("house", {{"roof", true, b}, {"window pane", false, a}});
    BitStream s;
    TAry<DuTrans*> list = Objects();
    ExportMapping(list, s, 16, false);
    // The import depends on these unique names: it finds a part's record by the name the export
    // gave it, so both "wall" parts can be told apart.
    ASSERT_EQ(PartNames(),
              (std::vector<std::string>{"roof", "wall", "wall0", "door", "roof0", "window_pane"}));
    // What the exchange format brought back: the renamed parts, without their mappings.
    for (auto& o : objects_)
        for (int p = 0; p < o->parts.Count(); p++)
            o->parts[p].SetMapping(nullptr);
    Part(1, 1).SetMapping(a); // a part without a texture: its mapping is cleared on import

    // The import reads from the current position, which is the end of the data after the export.
    s.SetBitPos(0);
    ImportMapping(list, s);
    EXPECT_EQ(PartNames(), (std::vector<std::string>{"roof", "wall", "wall", "door", "roof", "window pane"}));
    // In the order of Mappings. "door" had no mapping and the last part has no texture, so both
    // are expected to end with none.
    const IProjMapping* expected[] = {a, b, a, nullptr, b, nullptr};
    std::vector<IProjMapping*> now = Mappings();
    for (std::size_t i = 0; i < now.size(); i++) {
        if (!expected[i]) {
            EXPECT_EQ(now[i], nullptr) << i;
            continue;
        }
        ASSERT_NE(now[i], nullptr) << i;
        EXPECT_NE(now[i], expected[i]) << i; // a clone of its own
        EXPECT_TRUE(now[i]->Equals(const_cast<IProjMapping*>(expected[i]))) << i;
    }
    EXPECT_NE(now[0], now[2]);              // every part gets its own clone
    EXPECT_EQ(objects_[1]->name, "house0"); // object names are not restored
}

// A stream written by hand, field by field.
struct StreamWriter {
    BitStream s;
    // Also serves for the unsigned counts and the flag, since the 32 bits written are the same.
    StreamWriter& Word(int32_t v) {
        s.PutSig32(v);
        return *this;
    }
    StreamWriter& Str(const char* t) {
        WriteString(s, t);
        return *this;
    }
    // Null is allowed and writes an entry without a mapping.
    StreamWriter& Mapping(WithFragments* m) {
        WriteDataType(s, m);
        return *this;
    }
    // Rewinds, so the stream is ready for the import. The reference is good only while the writer
    // lives.
    BitStream& Done() {
        s.SetBitPos(0);
        return s;
    }
};

TEST_F(MappingStreamTest, AVersionTwoStreamHasNoFlagWord) {
    objptr<ICameraMapping> m = Camera(400, 25);
    AddObject("thing", {{"n", true, nullptr}, {"kept", true, nullptr}});
    StreamWriter w;
    // After version 2 comes the object count at once, then the new and old object names, one part
    // count, mapping 0, name 0 and the part's name. Read as version 3, the count 1 would be taken
    // for the flag and the text for a count.
    w.Word(2).Word(1).Str("n-object").Str("old object").Word(1).Word(0).Word(0).Str("n");
    w.Word(1).Str("original");
    w.Word(1).Mapping(static_cast<WithFragments*>(m->CastTo(&IID_WithFragments)));
    TAry<DuTrans*> list = Objects();
    ImportMapping(list, w.Done());
    // Name entry 0 turns "n" into "original". No record is called "kept", so that part is left
    // alone.
    EXPECT_EQ(PartNames(), (std::vector<std::string>{"original", "kept"}));
    ASSERT_NE(Part(0, 0).GetMapping(), nullptr);
    EXPECT_TRUE(m->Equals(Part(0, 0).GetMapping()));
    EXPECT_EQ(Part(0, 1).GetMapping(), nullptr);
    EXPECT_EQ(objects_[0]->name, "thing");
}

class BadVersions : public MappingStreamTest, public ::testing::WithParamInterface<int32_t> {};

// The version must be judged before anything is applied, since an unknown layout may give the
// later words another meaning.
TEST_P(BadVersions, RaiseTheEnhErrorAndChangeNothing) {
    objptr<ICameraMapping> m = Camera(400, 25);
    AddObject("thing", {{"n", true, m}});
    StreamWriter w;
    // Apart from the version, this is a complete version 3 stream. It would rename "n" to
    // "original" and clear its mapping through the -1, so the two checks at the end would show an
    // import that went ahead.
    w.Word(GetParam()).Word(0).Word(1).Str("a").Str("b").Word(1).Word(-1).Word(0).Str("n");
    w.Word(1).Str("original").Word(0);
    TAry<DuTrans*> list = Objects();
    try {
        ImportMapping(list, w.Done());
        FAIL();
    } catch (const ErrorX& e) {
        EXPECT_EQ(
            e.GetMessage(),
            "Incompatible versions of .enh file\nSome mapping information and names will not be restored");
    }
    EXPECT_EQ(Part(0, 0).name, "n");
    EXPECT_EQ(Part(0, 0).GetMapping(), m.get());
}

// Versions 2 and 3 are the ones the import takes. The values here lie just outside that range and
// far from it.
INSTANTIATE_TEST_SUITE_P(Versions, BadVersions, ::testing::Values(0, 1, 4, -1, 0x7FFFFFFF),
                         [](const ::testing::TestParamInfo<int32_t>& i) {
                             // A test name may not contain a minus sign, so -1 becomes "Minus1"
                             // and 4 becomes "V4".
                             return i.param < 0 ? "Minus" + std::to_string(-i.param)
                                                : "V" + std::to_string(i.param);
                         });

TEST_F(MappingStreamTest, TheFirstRecordOfANameWinsAndIndicesOutsideTheTablesClear) {
    objptr<ICameraMapping> m = Camera(400, 25);
    objptr<ICameraMapping> stale = Camera(500, 25);
    // Each part starts with a mapping, so one that was cleared can be told from one that was not
    // touched.
    AddObject("o",
              {{"n", true, stale}, {"far", true, stale}, {"minus", true, stale}, {"other", true, stale}});
    StreamWriter w;
    w.Word(3).Word(0).Word(2);
    w.Str("o1").Str("a").Word(2);
    w.Word(5).Word(0).Str("n");   // first record of "n": mapping index beyond the table
    w.Word(0).Word(7).Str("far"); // name index beyond the names: the name stays
    w.Str("o2").Str("b").Word(2);
    w.Word(0).Word(1).Str("n");       // a later record of "n": not used
    w.Word(-1).Word(-1).Str("minus"); // -1 counts as beyond both tables
    w.Word(2).Str("first").Str("second");
    w.Word(1).Mapping(static_cast<WithFragments*>(m->CastTo(&IID_WithFragments)));
    TAry<DuTrans*> list = Objects();
    ImportMapping(list, w.Done());
    EXPECT_EQ(PartNames(), (std::vector<std::string>{"first", "far", "minus", "other"}));
    // The first record decides alone: its index 5 lies beyond a table of one entry and clears the
    // mapping, although a later record of "n" points to entry 0.
    EXPECT_EQ(Part(0, 0).GetMapping(), nullptr);
    // The two indices are judged apart: name index 7 leaves "far" as it is, while mapping index 0
    // still gives it the camera.
    ASSERT_NE(Part(0, 1).GetMapping(), nullptr);
    EXPECT_TRUE(m->Equals(Part(0, 1).GetMapping()));
    EXPECT_EQ(Part(0, 2).GetMapping(), nullptr);
    EXPECT_EQ(Part(0, 3).GetMapping(), stale.get()); // a name no record has: untouched
}

TEST_F(MappingStreamTest, ObjectsFromElsewhereChangeOnlyWhereNamesMatch) {
    objptr<ICameraMapping> a = Camera(400, 20);
    AddObject("chair", {{"seat", true, a}, {"leg", true, a}});
    BitStream s;
    TAry<DuTrans*> list = Objects();
    ExportMapping(list, s, 16, false); // seat, leg: unchanged names
    // Destroys the objects the list points to, so the list is filled again before its next use.
    objects_.clear();
    objptr<ICameraMapping> b = Camera(300, 30);
    AddObject("table", {{"top", true, b}, {"leg", true, b}, {"region", true, b}});
    list = Objects();
    s.SetBitPos(0);
    ImportMapping(list, s);
    EXPECT_EQ(PartNames(), (std::vector<std::string>{"top", "leg", "region"}));
    // No record is called "top", so the part keeps its own mapping object and not just an equal
    // one.
    EXPECT_EQ(Part(0, 0).GetMapping(), b.get());
    ASSERT_NE(Part(0, 1).GetMapping(), nullptr);
    // Records match by part name alone, whatever the object: the chair's "leg" replaces the
    // mapping of the table's "leg".
    EXPECT_TRUE(a->Equals(Part(0, 1).GetMapping()));
    EXPECT_EQ(Part(0, 2).GetMapping(), b.get());
    EXPECT_EQ(objects_[0]->name, "table");
}

// A mapping that could not store itself comes back as a null entry: the part's mapping is cleared.
TEST_F(MappingStreamTest, ANullMappingEntryClearsThePartsMapping) {
    refptr<PlainMapping> plain = refptr<PlainMapping>(new PlainMapping);
    AddObject("o", {{"a", true, plain}});
    BitStream s;
    TAry<DuTrans*> list = Objects();
    ExportMapping(list, s, 16, false);
    s.SetBitPos(0);
    ImportMapping(list, s);
    EXPECT_EQ(Part(0, 0).name, "a");
    EXPECT_EQ(Part(0, 0).GetMapping(), nullptr);
}

TEST_F(MappingStreamTest, EveryTruncatedPrefixRaisesErrorXAndChangesNothing) {
    objptr<ICameraMapping> a = Camera(400, 20), b = Camera(640, 45);
    AddObject("house", {{"roof", true, a}, {"wall", true, b}});
    AddObject("house", {{"", true, a}});
    BitStream full;
    TAry<DuTrans*> list = Objects();
    ExportMapping(list, full, 16, true);
    // Mappings are taken off so that any mapping set by a failed import shows up.
    for (auto& o : objects_)
        for (int p = 0; p < o->parts.Count(); p++)
            o->parts[p].SetMapping(nullptr);
    // Taken after the export, so the last part is called "region" here. A complete import would
    // turn it back into an empty name.
    const std::vector<std::string> names = PartNames();
    // Every length from no bytes to one byte short must fail. The import therefore has to read the
    // whole stream before it changes the first part.
    for (std::size_t k = 0; k < full.GetByteCount(); k++) {
        BitStream in(full.GetData(), k);
        EXPECT_THROW(ImportMapping(list, in), ErrorX) << k;
        // ASSERT stops at the first change, because later rounds start from the same objects and
        // would only repeat the failure.
        ASSERT_EQ(PartNames(), names) << k;
        for (IProjMapping* m : Mappings())
            ASSERT_EQ(m, nullptr) << k;
    }
    BitStream whole(full.GetData(), full.GetByteCount());
    // The complete data goes through with the same objects, which shows that the errors above came
    // from the missing bytes.
    ImportMapping(list, whole);
    EXPECT_EQ(PartNames(), (std::vector<std::string>{"roof", "wall", ""}));
}

struct CountCase {
    const char* name;
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    void (*write)(StreamWriter& w);
};

void PrintTo(const CountCase& c, std::ostream* os) {
    *os << c.name;
}

class HugeCounts : public MappingStreamTest, public ::testing::WithParamInterface<CountCase> {};

// A count far beyond the data ends in the bit stream's ErrorX; nothing is sized by it first.
TEST_P(HugeCounts, EndInErrorX) {
    AddObject("o", {{"n", true, nullptr}});
    StreamWriter w;
    // The version and flag every case needs. The case goes on from the object count.
    w.Word(3).Word(0);
    GetParam().write(w);
    TAry<DuTrans*> list = Objects();
    EXPECT_THROW(ImportMapping(list, w.Done()), ErrorX);
    EXPECT_EQ(Part(0, 0).name, "n");
}

constexpr int32_t kHuge = -1; // 0xFFFFFFFF as an unsigned count

// The counts before the huge one are small and valid, so the reader gets as far as the count under
// test. "Names" and "Mappings" also supply one real entry, so the read fails at the second entry
// and not at the first.
INSTANTIATE_TEST_SUITE_P(
    Counts, HugeCounts,
    ::testing::Values(CountCase{"Objects", [](StreamWriter& w) { w.Word(kHuge); }},
                      CountCase{"Parts", [](StreamWriter& w) { w.Word(1).Str("a").Str("b").Word(kHuge); }},
                      CountCase{"Names", [](StreamWriter& w) { w.Word(0).Word(kHuge).Str("x"); }},
                      CountCase{"Mappings",
                                [](StreamWriter& w) { w.Word(0).Word(0).Word(kHuge).Mapping(nullptr); }}),
    [](const ::testing::TestParamInfo<CountCase>& i) { return std::string(i.param.name); });

} // namespace
} // namespace zel
