#pragma once

#include <QString>

#include <cstddef>
#include <ctime>
#include <sys/types.h>

namespace vellicor::platform {

// A picture file read in pieces through its descriptor, never mapped: a
// program that rewrites the file in place (cp, ImageMagick, rsync --inplace)
// truncates it first, and a mapping's pages past the new end would end this
// program with SIGBUS. A read there gives fewer bytes instead.
class PictureFile {
public:
    PictureFile() = default;
    ~PictureFile();
    PictureFile(const PictureFile &) = delete;
    PictureFile &operator=(const PictureFile &) = delete;

    // Opens a regular file without blocking on a named pipe or a device;
    // false for anything else or what cannot be opened.
    bool open(const QString &path);
    // The size when it was opened.
    std::size_t size() const { return m_size; }
    // Up to count bytes at offset into out; fewer where the file ends now
    // (or cannot be read further). Safe between libpng's and libjpeg's
    // jumps: it holds nothing with a destructor.
    std::size_t readAt(std::size_t offset, void *out, std::size_t count) const;
    // Whether the file is as it was when opened: the same size, last
    // modification and last change. False once something wrote it since,
    // so what was read may be part old, part new.
    bool unchanged() const;

private:
    int m_fd = -1;
    std::size_t m_size = 0;
    timespec m_modified{};
    timespec m_changed{};
};

} // namespace vellicor::platform
