#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace vellicor::rotation {

// The longer look at whether a large picture's data ends early, taken on
// another thread: a picture cut short, or a JPEG without its end marker, is
// walked or decoded whole, which on the window thread would stall it for as
// long as reading the file takes. Verdicts are kept for the file as it was
// looked at (its size and time of last modification).
class EndChecks {
public:
    EndChecks();
    ~EndChecks();
    EndChecks(const EndChecks &) = delete;
    EndChecks &operator=(const EndChecks &) = delete;

    // Whether the file as it is now ends early: known, or not known yet
    // (nullopt), the look then started or still under way.
    std::optional<bool> endsEarly(const QString &path);

    struct Shared; // with the looks under way, which may outlive this

private:
    std::shared_ptr<Shared> m_shared;
};

} // namespace vellicor::rotation
