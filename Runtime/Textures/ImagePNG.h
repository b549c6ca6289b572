#pragma once
// Images as PNG files. Engine images keep their rows bottom-up (as the device reads them back);
// the file stores them top-down, so a picture looks upright in any viewer.
#include <string>

class ImageView;

// Writes an RGB24, RGBA32 or Alpha8 image; false (logged) for other formats, an empty image or a
// file that cannot be written. A partly written file is removed.
bool WriteImageAsPNG(const ImageView& image, const std::string& path);
