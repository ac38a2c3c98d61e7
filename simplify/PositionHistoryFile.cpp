// How a history file keeps a position history: the kind of tag 'hxmq', registered when the library
// is loaded. Its data (FORMAT.md): a word n (at most the history's records), then n position records
// in history order, each three floats and the word place of its vertex.

#include "platform/core/BitStream.h"
#include "platform/core/ErrorX.h"
#include "platform/file/HXMHistoryKinds.h"
#include "simplify/HXMPositionHistory.h"

#include <algorithm>

namespace zel {

namespace {

constexpr uint64_t kPositionRecordBits = 3 * 32 + 32;

HXMHistory* MakePositionHistory(DuTrans* object) {
    return new HXMPositionHistory(object);
}

void WritePositionRecords(const HXMHistory& h, HXMHistoryWriteData& out) {
    const auto* ph = dynamic_cast<const HXMPositionHistory*>(&h);
    if (!ph) throw ErrorX("Cannot write history file: a position-history tag on another history");
    aryptr<const PositionRecord> records = ph->Records();
    const int n = std::min(records.Count(), out.Records()); // records past the steps are never used
    BitStream& s = out.Stream();
    s.Put32(uint32_t(n));
    for (int i = 0; i < n; i++) {
        const PositionRecord& r = records[i];
        s.PutFloat(r.position.x);
        s.PutFloat(r.position.y);
        s.PutFloat(r.position.z);
        s.Put32(out.VertPlace(r.vertex));
    }
}

void ReadPositionRecords(HXMHistory& h, HXMHistoryReadData& in) {
    auto* ph = dynamic_cast<HXMPositionHistory*>(&h);
    if (!ph) HXMHistoryReadData::Bad("a position history of another class");
    const int n = in.Count(kPositionRecordBits, "position record count beyond the data");
    if (n > in.Records()) HXMHistoryReadData::Bad("more position records than history steps");
    BitStream& s = in.Stream();
    TAry<PositionRecord> records;
    records.Reserve(n);
    for (int i = 0; i < n; i++) {
        PositionRecord r;
        r.position.x = s.GetFloat();
        r.position.y = s.GetFloat();
        r.position.z = s.GetFloat();
        r.vertex = in.Vert(s.Get32(), "a position record of a vertex out of range");
        records.Add(r);
    }
    ph->SetHistoryOrderedRecords(std::move(records));
}

const HXMHistoryKindRegistration gPositionHistoryKind(HXMHistoryKind{
    kHXMPositionHistoryType, &MakePositionHistory, &WritePositionRecords, &ReadPositionRecords});

} // namespace

} // namespace zel
