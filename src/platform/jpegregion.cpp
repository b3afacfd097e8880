#include "jpegregion.h"

#include "hugebuffer.h"

#include <QSysInfo>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
// After jpeglib.h: the message codes.
#include <jerror.h>

namespace vellicor::platform {

// libjpeg reports a fatal error by calling error_exit, which must not return:
// it jumps back to the call that started the work. The functions that call
// libjpeg hold no objects with destructors across those calls.
struct JpegRegion::State {
    jpeg_decompress_struct info{};
    struct Errors {
        jpeg_error_mgr manager{};
        std::jmp_buf back;
        bool endedEarly = false;
    } errors;
    bool created = false;
    bool headerRead = false;
};

namespace {

[[noreturn]] void jumpBack(j_common_ptr info)
{
    auto *errors = reinterpret_cast<JpegRegion::State::Errors *>(info->err);
    std::longjmp(errors->back, 1);
}

// Corrupt data is decoded as far as it goes, as Qt's reader does. Data that
// ends before the picture does is noted: what is missing would come out grey.
void noteWarning(j_common_ptr info, int level)
{
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        reinterpret_cast<JpegRegion::State::Errors *>(info->err)->endedEarly = true;
}

} // namespace

JpegRegion::JpegRegion() : m(std::make_unique<State>()) {}

JpegRegion::~JpegRegion()
{
    if (m->created)
        jpeg_destroy_decompress(&m->info);
}

bool JpegRegion::open(const QString &path)
{
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly) || m_file.size() == 0)
        return false;
    const uchar *data = m_file.map(0, m_file.size());
    if (!data)
        return false;
    const unsigned long length = static_cast<unsigned long>(m_file.size());
    State &s = *m;
    s.info.err = jpeg_std_error(&s.errors.manager);
    s.errors.manager.error_exit = jumpBack;
    s.errors.manager.emit_message = noteWarning;
    if (setjmp(s.errors.back))
        return false;
    jpeg_create_decompress(&s.info);
    s.created = true;
    jpeg_mem_src(&s.info, data, length);
    jpeg_read_header(&s.info, TRUE);
    s.headerRead = true;
    return true;
}

QSize JpegRegion::size() const
{
    return m->headerRead ? QSize(int(m->info.image_width), int(m->info.image_height)) : QSize();
}

bool JpegRegion::dataEndedEarly() const
{
    return m->errors.endedEarly;
}

QSize JpegRegion::scaledSize(int scale)
{
    State &s = *m;
    if (!s.headerRead || setjmp(s.errors.back))
        return {};
    s.info.scale_num = unsigned(scale);
    s.info.scale_denom = 8;
    jpeg_calc_output_dimensions(&s.info);
    return {int(s.info.output_width), int(s.info.output_height)};
}

QImage JpegRegion::decode(int scale, QRect region, HugeBuffer &buffer)
{
    State &s = *m;
    if (!s.headerRead)
        return {};
    unsigned char *pixels = nullptr;
    JDIMENSION left = JDIMENSION(region.x());
    JDIMENSION width = JDIMENSION(region.width());
    std::size_t stride = 0;
    if (setjmp(s.errors.back))
        return {};
    s.info.scale_num = unsigned(scale);
    s.info.scale_denom = 8;
    // 0xffRRGGBB words, with the fourth byte set: Format_RGB32.
    s.info.out_color_space =
        QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JCS_EXT_BGRA : JCS_EXT_ARGB;
    jpeg_start_decompress(&s.info);
    if (s.info.output_components != 4)
        return {};
    // The decoder cuts at whole blocks: it widens the columns to them.
    if (width < s.info.output_width)
        jpeg_crop_scanline(&s.info, &left, &width);
    stride = std::size_t(width) * 4;
    pixels = buffer.reserve(stride * std::size_t(region.height()));
    if (!pixels) {
        jpeg_abort_decompress(&s.info);
        return {};
    }
    if (region.y() > 0)
        jpeg_skip_scanlines(&s.info, JDIMENSION(region.y()));
    const JDIMENSION end = JDIMENSION(region.y() + region.height());
    while (s.info.output_scanline < end) {
        JSAMPROW rows[16];
        const JDIMENSION first = s.info.output_scanline;
        const JDIMENSION count = std::min<JDIMENSION>(16, end - first);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = pixels + (first - JDIMENSION(region.y()) + i) * stride;
        if (jpeg_read_scanlines(&s.info, rows, count) == 0)
            break;
    }
    const bool complete = s.info.output_scanline >= end;
    // The rows below are not needed: decoding stops here.
    jpeg_abort_decompress(&s.info);
    if (!complete || s.errors.endedEarly)
        return {};
    return QImage(pixels + (JDIMENSION(region.x()) - left) * 4, region.width(), region.height(),
                  qsizetype(stride), QImage::Format_RGB32);
}

} // namespace vellicor::platform
