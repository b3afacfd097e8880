#include "jpegregion.h"

#include "decodestop.h"
#include "hugebuffer.h"
#include "picturefile.h"

#include <QSysInfo>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <vector>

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
        bool sawEnd = false;       // the file ended before the decoder was done with it
        bool missingData = false;  // a scan needed data that was not there
        bool refused = false;      // too many scans, or the decode was asked to stop
        bool stopped = false;      // asked to stop
        unsigned start = 0;        // decodeStart() when it was opened
    } errors;
    // The file, read in pieces as libjpeg asks for them.
    struct Source {
        jpeg_source_mgr manager{};
        PictureFile file;
        std::vector<JOCTET> buffer;
        std::size_t offset = 0;
        bool cut = false; // the file gave fewer bytes than it had when opened
    } source;
    jpeg_progress_mgr progress{};
    bool created = false;
    bool headerRead = false;
};

namespace {

// A progressive picture may hold any number of scans, each a pass over the
// whole picture; a few of them is the rule (about ten), thousands make a
// file of a few hundred kilobytes decode for minutes. libjpeg-turbo's own
// advice is a limit of a few hundred.
constexpr int MaxScans = 500;

[[noreturn]] void jumpBack(j_common_ptr info)
{
    auto *errors = reinterpret_cast<JpegRegion::State::Errors *>(info->err);
    std::longjmp(errors->back, 1);
}

// Corrupt data is decoded as far as it goes, as Qt's reader does. Data that
// ends before the picture does is noted: what is missing would come out grey.
void noteWarning(j_common_ptr info, int level)
{
    auto *errors = reinterpret_cast<JpegRegion::State::Errors *>(info->err);
    if (level >= 0)
        return;
    if (info->err->msg_code == JWRN_JPEG_EOF)
        errors->sawEnd = true;
    else if (info->err->msg_code == JWRN_HIT_MARKER)
        errors->missingData = true;
}

// Called between the rows of every scan: where a decode is stopped.
void watchProgress(j_common_ptr info)
{
    auto *errors = reinterpret_cast<JpegRegion::State::Errors *>(info->err);
    const auto *decompress = reinterpret_cast<j_decompress_ptr>(info);
    errors->stopped = decodeStopped(errors->start);
    if (decompress->input_scan_number > MaxScans || errors->stopped) {
        errors->refused = true;
        jumpBack(info);
    }
}

JpegRegion::State::Source &sourceOf(j_decompress_ptr info)
{
    return *reinterpret_cast<JpegRegion::State::Source *>(info->src);
}

void startReading(j_decompress_ptr) {}

// The next piece of the file; where it ends, an end-of-image marker, as
// libjpeg's own readers insert one, with a warning.
boolean fillBuffer(j_decompress_ptr info)
{
    JpegRegion::State::Source &source = sourceOf(info);
    std::size_t got = source.file.readAt(source.offset, source.buffer.data(), source.buffer.size());
    source.offset += got;
    if (got == 0) {
        if (source.offset < source.file.size())
            source.cut = true;
        WARNMS(info, JWRN_JPEG_EOF);
        source.buffer[0] = 0xFF;
        source.buffer[1] = JPEG_EOI;
        got = 2;
    }
    source.manager.next_input_byte = source.buffer.data();
    source.manager.bytes_in_buffer = got;
    return TRUE;
}

void skipData(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    JpegRegion::State::Source &source = sourceOf(info);
    const std::size_t skip = std::size_t(count);
    if (skip <= source.manager.bytes_in_buffer) {
        source.manager.next_input_byte += skip;
        source.manager.bytes_in_buffer -= skip;
        return;
    }
    source.offset += skip - source.manager.bytes_in_buffer;
    source.manager.bytes_in_buffer = 0;
}

void stopReading(j_decompress_ptr) {}

// Whether a progressive picture's scans brought every coefficient of every
// component to its full precision, as every encoder's last scans do.
bool everyCoefficientRefined(const jpeg_decompress_struct &info)
{
    if (!info.progressive_mode || !info.coef_bits)
        return true;
    for (int c = 0; c < info.num_components; ++c) {
        for (int k = 0; k < DCTSIZE2; ++k) {
            if (info.coef_bits[c][k] != 0)
                return false;
        }
    }
    return true;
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
    State &s = *m;
    if (!s.source.file.open(path))
        return false;
    s.source.buffer.resize(std::size_t(64) << 10);
    s.source.manager.init_source = startReading;
    s.source.manager.fill_input_buffer = fillBuffer;
    s.source.manager.skip_input_data = skipData;
    s.source.manager.resync_to_restart = jpeg_resync_to_restart;
    s.source.manager.term_source = stopReading;
    s.progress.progress_monitor = watchProgress;
    s.info.err = jpeg_std_error(&s.errors.manager);
    s.errors.manager.error_exit = jumpBack;
    s.errors.manager.emit_message = noteWarning;
    s.errors.start = decodeStart();
    if (setjmp(s.errors.back))
        return false;
    jpeg_create_decompress(&s.info);
    s.created = true;
    s.info.src = &s.source.manager;
    s.info.progress = &s.progress;
    jpeg_read_header(&s.info, TRUE);
    s.headerRead = true;
    return true;
}

QSize JpegRegion::size() const
{
    return m->headerRead ? QSize(int(m->info.image_width), int(m->info.image_height)) : QSize();
}

qint64 JpegRegion::coefficientBytes() const
{
    const jpeg_decompress_struct &info = m->info;
    if (!m->headerRead || !jpeg_has_multiple_scans(const_cast<j_decompress_ptr>(&info)))
        return 0;
    qint64 bytes = 0;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info &component = info.comp_info[c];
        // Stored in whole rows of blocks of the component's sampling.
        const qint64 columns = (qint64(component.width_in_blocks) + component.h_samp_factor - 1) /
                               component.h_samp_factor * component.h_samp_factor;
        const qint64 rows = (qint64(component.height_in_blocks) + component.v_samp_factor - 1) /
                            component.v_samp_factor * component.v_samp_factor;
        bytes += columns * rows * qint64(sizeof(JBLOCK));
    }
    return bytes;
}

bool JpegRegion::dataEndedEarly() const
{
    return m->errors.sawEnd && m->source.cut;
}

bool JpegRegion::refused() const
{
    return m->errors.refused;
}

bool JpegRegion::stopped() const
{
    return m->errors.stopped;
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
    JDIMENSION left = 0;
    JDIMENSION width = 0;
    std::size_t stride = 0;
    bool complete = false;
    if (setjmp(s.errors.back)) {
        noteChange();
        return {};
    }
    s.info.scale_num = unsigned(scale);
    s.info.scale_denom = 8;
    // 0xffRRGGBB words, with the fourth byte set: Format_RGB32.
    s.info.out_color_space =
        QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JCS_EXT_BGRA : JCS_EXT_ARGB;
    jpeg_start_decompress(&s.info);
    if (s.info.output_components != 4)
        return {};
    // The decoder cuts at whole blocks and widens the columns to them. A
    // block more on each side, where there is one, gives the edge columns'
    // colours the samples beside them that smooth upsampling of the colours
    // takes, so the crop is what a full decode would give.
    left = JDIMENSION(std::max(0, region.x() - 1));
    width = std::min<JDIMENSION>(JDIMENSION(region.x() + region.width() + 1),
                                 s.info.output_width) -
            left;
    if (width < s.info.output_width) {
        jpeg_crop_scanline(&s.info, &left, &width);
    } else {
        left = 0;
        width = s.info.output_width;
    }
    stride = std::size_t(width) * 4;
    pixels = buffer.reserve(stride * std::size_t(region.height()));
    if (!pixels) {
        jpeg_abort_decompress(&s.info);
        return {};
    }
    if (region.y() > 0)
        jpeg_skip_scanlines(&s.info, JDIMENSION(region.y()));
    {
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
        complete = s.info.output_scanline >= end;
    }
    // A file that ends without its end marker is whole when its scans gave
    // every row they were asked for: the data ran out only after that.
    if (s.errors.sawEnd && (s.errors.missingData || !everyCoefficientRefined(s.info)))
        s.source.cut = true;
    // The rows below are not needed: decoding stops here.
    jpeg_abort_decompress(&s.info);
    if (noteChange() || !complete || dataEndedEarly())
        return {};
    return QImage(pixels + (JDIMENSION(region.x()) - left) * 4, region.width(), region.height(),
                  qsizetype(stride), QImage::Format_RGB32);
}

bool JpegRegion::noteChange()
{
    State &s = *m;
    if (s.source.file.unchanged())
        return false;
    // Written while it was read: part old, part new. Passed over this time,
    // as a copy cut short is.
    s.errors.sawEnd = true;
    s.source.cut = true;
    return true;
}

} // namespace vellicor::platform
