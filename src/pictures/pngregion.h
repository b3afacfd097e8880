#pragma once

#include <QImage>
#include <QSize>

#include <memory>

namespace vellicor::platform {

class HugeBuffer;

// A PNG decoded row by row into the 32-bit layout Qt's reader gives it:
// libpng reads the header, and the image data of whole-byte samples goes
// through pnginflate (ISA-L), the rest through libpng. QImage::Format_RGB32
// for an opaque picture,
// Format_ARGB32 for one with alpha or a palette with transparent entries
// (premultiplied for an 8-bit picture of a megapixel or more, which Qt's
// smooth scaling takes so).
// 16-bit samples are rounded to 8 bits while decoding (Qt decodes them whole
// at 8 bytes a pixel and converts afterwards). Decoding stops after the last
// row. Interlaced pictures, a grey picture with one transparent colour and
// 16-bit pictures with an alpha channel are left to Qt: open() refuses them.
// The file is read in pieces, never mapped; one written while it is decoded
// counts as one that ends early.
// Qt's reader scales a palette picture within its palette, and a small grey
// one through its painter; decoded here, they are scaled smoothly on 32-bit
// pixels as every other picture is.
class PngRegion {
public:
    PngRegion();
    ~PngRegion();
    PngRegion(const PngRegion &) = delete;
    PngRegion &operator=(const PngRegion &) = delete;

    // Opens the file and reads its header; false when libpng cannot read it
    // or the picture is of a kind this reader leaves to Qt.
    bool open(const QString &path);
    QSize size() const;
    // The picture decoded into buffer; a view into it, or a null image when
    // the data is broken, fails a checksum, or ends before the image data
    // does or the file changed meanwhile (then dataEndedEarly()).
    QImage decode(HugeBuffer &buffer);
    // The file ended before the picture's data did, or was written while it
    // was read: a copy cut short, or one still being written.
    bool dataEndedEarly() const;

    struct State; // libpng's, kept out of this header

private:
    std::unique_ptr<State> m;
};

} // namespace vellicor::platform
