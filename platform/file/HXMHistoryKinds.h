#pragma once
// The kinds of progressive history a history file keeps besides the plain `HXMHistory`.
//
// A history class derived from HXMHistory that keeps data of its own registers a kind under its
// type tag (GetHistoryType): how to make an empty history of the class for an object being read,
// how to write the data it keeps besides the records, and how to read that data back. The writer
// stores the tag of every history and, for a registered kind, the kind's data in a frame of its own
// after the records (FORMAT.md); the reader makes the history by the tag, so the object comes back
// with a history of the same class. A file naming a tag no kind is registered for raises ErrorX.
//
// Kinds are registered once at load by the library that defines the class and removed at unload
// (HXMHistoryKindRegistration); lookups may come from any thread (the registry is locked).

#include "platform/file/HXMHistory.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace zel {

class BitStream;
class DuTrans;
struct DuVert;

// What a kind's writer gets: the stream of its frame and the object's vertex places.
class HXMHistoryWriteData {
public:
    HXMHistoryWriteData(BitStream& stream, const std::vector<int>& vertPlaceById, int records)
        : stream_(stream), vertPlace_(vertPlaceById), records_(records) {}
    BitStream& Stream() { return stream_; }
    // The place of one of the object's vertices in the file. Throws ErrorX for a null vertex or one
    // outside the object.
    uint32_t VertPlace(const DuVert* v) const;
    // The records written for the history (its GetMaxPos()).
    int Records() const { return records_; }

private:
    BitStream& stream_;
    const std::vector<int>& vertPlace_;
    int records_;
};

// What a kind's reader gets: the stream of its frame (reading past it raises ErrorX) and the read
// object's vertices by place.
class HXMHistoryReadData {
public:
    HXMHistoryReadData(BitStream& stream, DuVert* verts, int numVerts, int records)
        : stream_(stream), verts_(verts), numVerts_(numVerts), records_(records) {}
    BitStream& Stream() { return stream_; }
    // A count word, checked against the data left in the frame (`bitsEach` per item) before the
    // caller sizes anything by it. Throws ErrorX "Bad history file: <what>".
    int Count(uint64_t bitsEach, const char* what);
    // The vertex of a place word. Throws ErrorX "Bad history file: <what>" for a place out of range.
    DuVert* Vert(uint32_t place, const char* what) const;
    // The records the history was given from the file (its GetMaxPos()).
    int Records() const { return records_; }
    // Throws ErrorX "Bad history file: <what>".
    [[noreturn]] static void Bad(const char* what);

private:
    BitStream& stream_;
    DuVert* verts_;
    int numVerts_;
    int records_;
};

struct HXMHistoryKind {
    uint32_t tag = 0;
    // A new empty history of the kind for `object` (owned by the caller); never null.
    HXMHistory* (*make)(DuTrans* object) = nullptr;
    // Writes the kind's own data of `h` (a history whose tag is the kind's). Throws ErrorX.
    void (*write)(const HXMHistory& h, HXMHistoryWriteData& out) = nullptr;
    // Reads it back into `h`, made by `make`, which holds the file's records and hidden data, at
    // position 0. Throws ErrorX for bad data.
    void (*read)(HXMHistory& h, HXMHistoryReadData& in) = nullptr;
};

// Registers `kind`, replacing a kind of the same tag. The plain tag kHXMHistoryType, a tag of 0 and a
// kind without all three functions are ignored.
void RegisterHXMHistoryKind(const HXMHistoryKind& kind);
// Removes the kind of `tag` (nothing when there is none).
void UnregisterHXMHistoryKind(uint32_t tag);
// The kind registered for `tag`, if any.
std::optional<HXMHistoryKind> FindHXMHistoryKind(uint32_t tag);

// Registers a kind for its lifetime (a static object of the defining library, or a test's scope).
class HXMHistoryKindRegistration {
public:
    explicit HXMHistoryKindRegistration(const HXMHistoryKind& kind) : tag_(kind.tag) {
        RegisterHXMHistoryKind(kind);
    }
    ~HXMHistoryKindRegistration() { UnregisterHXMHistoryKind(tag_); }
    HXMHistoryKindRegistration(const HXMHistoryKindRegistration&) = delete;
    HXMHistoryKindRegistration& operator=(const HXMHistoryKindRegistration&) = delete;

private:
    uint32_t tag_;
};

} // namespace zel
