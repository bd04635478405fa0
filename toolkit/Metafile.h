// Picture exports of a recorded canvas: an enhanced metafile (EMF) and SVG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/Recording.h"

namespace vx {

// An EMF of the recording: header (bounds, frame in 0.01 mm at 96 pixels per inch, record
// count, size), pens, brushes and fonts created, selected and deleted as needed, lines,
// shapes, text as EMR_EXTTEXTOUTW, bitmaps as 24-bit EMR_STRETCHDIBITS, end of file.
std::vector<std::uint8_t> RecordingToEmf(const TRecordingCanvas& recording);
bool SaveEmfFile(const TRecordingCanvas& recording, const std::string& fileName);

// An SVG document (UTF-8) of the recording, width x height pixels.
std::string RecordingToSvg(const TRecordingCanvas& recording);
bool SaveSvgFile(const TRecordingCanvas& recording, const std::string& fileName);

}  // namespace vx
