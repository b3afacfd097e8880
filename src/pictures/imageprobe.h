#pragma once

#include "probebuffer.h"

#include <QString>

namespace vellicor {
struct Module1;
}

namespace vellicor::browse {

// Texts of the message shown when a picture is not readable.
inline constexpr auto BadPictureText = "Picture format is not readable";
inline constexpr auto BadPictureTitle = "BAD PICTURE";

// Width, height and depth of the picture at path, read from the first 65,536
// bytes of the file (one read) whatever its name, without decoding it. Zero
// readings when nothing is recognised or when the file is missing, empty or
// cannot be read. Never creates or changes a file.
ImageInfo GetImageInfo(const QString &path);

// The caption of the information label, "Width:1024  Height:768  Depth:24".
QString imageInfoText(const ImageInfo &info);

// What ShowImageInfo and ShowSlideImageInfo share apart from their window.
struct ImageInfoReport {
    QString caption; // for the window's Label9
    int status = 0;  // 0 readable; 1 width or height is 0: show the BAD PICTURE message
};

// Probes state.CurrentPicture into state.ImageWidth, ImageHeight, ImageDepth
// and ImageKind, and tells the window what to show.
ImageInfoReport probeCurrentPicture(Module1 &state);

} // namespace vellicor::browse
