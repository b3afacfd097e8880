#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include <memory>

namespace vellicor::platform {

class HugeBuffer;

// A JPEG decoded straight through libjpeg-turbo: at any scale M/8 (Qt offers
// only 1/2, 1/4 and 1/8), only the columns asked for, the rows above them
// skipped without their inverse DCT and decoding stopped after the last one,
// in the 32-bit layout of QImage::Format_RGB32 so nothing is converted. The
// file is read in pieces, never mapped; one written while it is decoded
// counts as one that ends early. A progressive picture of more scans than
// any encoder writes is refused, and a decode stops when decodeStopped()
// says so for the time it was opened.
class JpegRegion {
public:
    JpegRegion();
    ~JpegRegion();
    JpegRegion(const JpegRegion &) = delete;
    JpegRegion &operator=(const JpegRegion &) = delete;

    // Opens the file and reads its header; false when libjpeg cannot read it.
    bool open(const QString &path);
    // The stored size, before any EXIF turn.
    QSize size() const;
    // The whole picture's size at scale/8, scale from 1 to 8.
    QSize scaledSize(int scale);
    // The region (in pixels of scaledSize(scale)) decoded into buffer; a view
    // into it, or a null image when libjpeg fails (a colour space it cannot
    // give as RGB, such as CMYK, or broken data) or the data ends before the
    // region does (then dataEndedEarly()).
    QImage decode(int scale, QRect region, HugeBuffer &buffer);
    // The file ended before the picture's scans had given every row (a
    // file that only lacks its end marker is whole), or was written while
    // it was read: a copy cut short, or one still being written.
    bool dataEndedEarly() const;
    // Refused for more scans than any encoder writes, or stopped: no other
    // decoder should try it.
    bool refused() const;
    // Of those, the decodes asked to stop (decodestop.h).
    bool stopped() const;
    // The memory libjpeg takes for the whole picture's coefficients, on top
    // of the decoded rows, where its data comes in several scans
    // (progressive pictures): 128 bytes a block, whatever the scale.
    qint64 coefficientBytes() const;

    struct State; // libjpeg's, kept out of this header

private:
    bool noteChange();

    std::unique_ptr<State> m;
};

} // namespace vellicor::platform
