#pragma once

#include <QFile>
#include <QImage>
#include <QSize>

#include <memory>

namespace vellicor::platform {

class HugeBuffer;

// An opaque 16-bit PNG decoded straight through libpng, row by row, into the
// 32-bit layout of QImage::Format_RGB32, its samples rounded to 8 bits. Qt
// decodes such a picture whole at 16 bits a sample, 8 bytes a pixel, and
// converts it afterwards. Decoding stops after the last row. Every other
// kind of PNG,
// which Qt decodes at 8 bits or scales while decoding, is left to Qt: open()
// refuses it, as it refuses transparency and interlacing.
class PngRegion {
public:
    PngRegion();
    ~PngRegion();
    PngRegion(const PngRegion &) = delete;
    PngRegion &operator=(const PngRegion &) = delete;

    // Maps the file and reads its header; false when libpng cannot read it
    // or the picture is of a kind this reader leaves to Qt.
    bool open(const QString &path);
    QSize size() const;
    // The picture decoded into buffer; a view into it, or a null image when
    // the data is broken or ends before the last row (then dataEndedEarly()).
    QImage decode(HugeBuffer &buffer);
    // The file ended before the picture's data did: a copy cut short, or
    // one still being written.
    bool dataEndedEarly() const;

    struct State; // libpng's, kept out of this header

private:
    std::unique_ptr<State> m;
    QFile m_file;
};

} // namespace vellicor::platform
