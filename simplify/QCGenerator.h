#pragma once
// QCGenerator: measures quality curves. For each object with a progressive history it finds, for a
// series of projected radii (the bounding sphere's radius on screen, in pixels), the lowest history
// position whose rendering cannot be told from full resolution from any of several view directions
// (QCComparator), and stores the points (radius, position / maximum position) in the object's
// HXMQualCurve aggregate, from radius 0 (quality 0) up to max_rad (quality 1), collinear points
// pruned.
//
// The parameters come from a built-in parameter text (kQCParamText). A generator without its
// renderer, or whose text does not read, is not ready and measures nothing. An object without a
// history gets quality 1.0 at every measured radius (its only position is its full resolution).
// Counted (count 0 from CreateQCGenerator). Compute leaves each object at the position of its last
// rendering. One thread.

#include "platform/core/CString.h"

namespace zel {

class DuTrans;

// The parameter text, line by line.
extern const char* const kQCParamText;

// Told how far the measurement is; answering false stops it.
class QCProgress {
public:
    virtual bool Progress(float fractionDone) = 0;

protected:
    ~QCProgress() = default;
};

class QCGenerator {
public:
    virtual int AddRef() = 0;
    virtual int Release() = 0;
    // Measures each object in list order (with debug on, the caption "object <i> of <count>").
    virtual void Compute(DuTrans** objects, int count, QCProgress* progress) = 0;
    // Measures one object; `progress` may be null.
    virtual void Compute(DuTrans* object, QCProgress* progress) = 0;

protected:
    virtual ~QCGenerator() = default;
};

// A new generator (count 0).
QCGenerator* CreateQCGenerator();
// The same over another parameter text (for tests and tools).
QCGenerator* CreateQCGenerator(strptr paramText);

// Whether a generator is ready (made its renderer and read its text).
bool QCGeneratorReadyQ(QCGenerator* generator);

} // namespace zel
