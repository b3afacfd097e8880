#pragma once

#include "rotation/monitorchoice.h"

#include <functional>
#include <vector>

namespace vellicor {
class Program;
}

namespace vellicor::rotation {

// Random order: the next n different pictures of the shuffled pass over the
// file list (list positions), passing over excluded names and the pictures
// usable refuses; fewer when the list has fewer. The pass is the one stored
// in the data folder while the folder holds the same pictures, else a new
// one whose first pictures are none of shown (the pictures just shown). Once
// some are taken the pass is kept and stored; when none are, or stopped()
// says so, it stays as it was. The exclude list is brought up to date, and
// the allowed positions worked out, by the caller.
std::vector<int> TakeRandomPictures(Program &program, int n, const std::vector<int> &shown,
                                    const UsableAt &usable, const std::function<bool()> &stopped);

// The pictures the next TakeRandomPictures will most likely give, without
// using them up: a pass made on the way is kept for that change.
std::vector<int> PeekRandomPictures(Program &program, int n, const std::vector<int> &shown);

} // namespace vellicor::rotation
