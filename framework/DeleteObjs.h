#pragma once
// Clearing lists of scene objects: DeleteBadObjs removes and deletes the objects that cannot be
// shown, DeleteObjs deletes all of them. The list owns the objects it holds; deleted objects are
// gone (their virtual destructor runs). Neither throws. Host's thread only.

#include "platform/core/TAry.h"

namespace zel {

class DuTrans;

// Removes from `objs` and deletes every object that cannot be shown, keeping the others in their
// order. An object is bad when it has neither faces nor vertices ("Empty Object"), or when some
// vertex position has a component that is not a number or a squared length x*x + y*y + z*z
// (in double) greater than 1e20 ("Bad coordinates"; equal is good). A null entry is dropped.
// With `report`, one warning (AddWarning, flag true) per reason tells how many were removed:
// "Removed 2 objects: Empty Object". Answers the number of objects removed.
int DeleteBadObjs(PtrTAry<DuTrans>& objs, bool report);

// Deletes every object of `objs` (null entries are skipped) and empties the list; the list keeps
// its buffer, or forgets it when it was borrowed.
void DeleteObjs(PtrTAry<DuTrans>& objs);

} // namespace zel
