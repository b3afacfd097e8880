#pragma once

class QString;

namespace vellicor {
class Program;
}

namespace vellicor::browse {

// Adds the picture's name to the exclude list, whose lines are then written
// from last to first with neighbouring repeats dropped, and says so. The list
// is replaced whole: on any failure it stays as it was, and the box says so.
void ExcludeFile(Program &program, const QString &name);

} // namespace vellicor::browse
