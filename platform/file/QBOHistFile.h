#pragma once
// QBOHistFile: writes objects with their progressive histories and plugs to a history file on a
// bit stream (layout: FORMAT.md).
//
// Every object is written as it is at position 0 of its history, with the records that refine it
// and the position it stands at; the reader rebuilds each level bit for bit. Writing moves each
// history to position 0 and back (the aggregates see ResolutionChanged); the object is otherwise
// left unchanged. A history whose type tag is not the plain one is written with the data of its kind
// (HXMHistoryKinds.h); one whose type has no registered kind is refused. For every object each added
// plug factory is asked for a write plug.
// The stream is borrowed. Failures raise ErrorX (objects are then back at their positions).
// One thread; no lock.

#include "platform/core/RefPtr.h"
#include "platform/core/TAry.h"

namespace zel {

class BitStream;
class DuTrans;
class HXMPlugFactory;
class QBOHistOptions;

class QBOHistFile {
public:
    // `sync`: call the stream's Sync once the file is written (for streams over a sink).
    QBOHistFile(BitStream* stream, bool sync);
    ~QBOHistFile();
    QBOHistFile(const QBOHistFile&) = delete;
    QBOHistFile& operator=(const QBOHistFile&) = delete;

    // Adds a factory (a reference is taken; null is ignored); it makes write plugs through its
    // GetWriteFactory().
    void AddHXMPlugFactory(HXMPlugFactory* factory);
    // Writes all objects (nulls are refused) and leaves the bit position at the end. `options` may
    // be null (a table of the write's own is used). Throws ErrorX.
    void Write(aryptr<DuTrans* const> objs, QBOHistOptions* options);

private:
    BitStream* stream_;
    bool sync_;
    RefTAry<HXMPlugFactory> factories_;
};

} // namespace zel
