#pragma once
// The ".mxn" image format, registered with the core's image formats while the subsystem
// "Wavelet Image Format" is initialised (it is added to the subsystem manager when the library
// loads). Its reader answers a new image or null after the warning "Moxels NT Reader: <error>"; its
// writer codes at the quality (as WaveletFile::SetQuality) and answers false after the warning
// "Moxels NT Writer: <error>". Both warnings go out with the flag false.

#include "platform/core/image/ImageFormat.h"

namespace zel {

inline constexpr const char* kWaveletExt = ".mxn";
inline constexpr const char* kWaveletSubsystemName = "Wavelet Image Format";
inline constexpr const char* kWaveletCodingFailed = "wavelet coding failed";
inline constexpr const char* kWaveletDecodingFailed = "wavelet decoding failed";

// The format object (for tests that call it directly).
ImageFormat& GetWaveletImageFormat();

} // namespace zel
