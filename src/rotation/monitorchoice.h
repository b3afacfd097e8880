#pragma once

#include <functional>
#include <vector>

namespace vellicor::rotation {

// The pictures of one change with a picture per monitor: list positions in
// the monitors' order (left to right, then top to bottom), each at most once,
// and the position to store for the next change.
struct PictureSet {
    std::vector<int> positions; // fewer than the monitors when fewer can be set
    int stored = 0;
};

// Whether the picture at a list position can be set this turn; asked once
// per position and change.
using UsableAt = std::function<bool(int position)>;

// List order: from start (a position outside the list counts as the first),
// the next n entries that allowed marks and that are usable, wrapping at the
// end of the list. The stored position is the one after the last entry taken,
// as a single picture's change stores it (the list's length wraps to its
// start when read).
PictureSet listedPictureSet(const std::vector<bool> &allowed, int start, int n,
                            const UsableAt &usable);

} // namespace vellicor::rotation
