#pragma once
// The peak resident memory one stretch of a benchmark adds (Linux: /proc/self).
//
//   PeakMemory m;        // gives freed memory back to the system, resets the process's
//                        // resident peak to what is resident now
//   ... the run ...
//   m.AddedBytes();      // the peak since, less what was resident at the start
//
// Memory the run touched and gave back before the end still counts; memory it reserved without
// touching does not. 0 where /proc is not there. Not thread-safe (the peak is the process's).

namespace orvbench {

class PeakMemory {
public:
    PeakMemory();
    double AddedBytes() const;

private:
    double base_;
};

} // namespace orvbench
