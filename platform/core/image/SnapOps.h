#pragma once
// Image operations of the core library over Snap: resampling and channel conversions.
//
// A pixel's colour is its first byte (grey, 1 or 2 bytes per pixel) or its first three bytes (3 or
// 4); its alpha is its last byte when it has an even number of bytes per pixel. Grey from colour
// follows the colour metric: COLOR_METRIC_AVERAGE the mean of the three channels,
// COLOR_METRIC_LUMA the weights 0.299, 0.587, 0.114. A result's alpha that no source gives is 255.
// Nothing is kept between calls; all run on the caller's thread.

#include "platform/core/mesh/Snap.h"

namespace zel {

enum ColorMetricType : int {
    COLOR_METRIC_AVERAGE = 0,
    COLOR_METRIC_LUMA = 1,
};

// Fills `dst` (already sized) from `src` by bilinear sampling over pixel centres; a channel count
// that differs is converted as CopySnapChannel does without its alpha flag. An empty source or
// destination leaves `dst` as it is.
void Resample(const Snap& src, Snap& dst);

// Writes into `dst` (same size as `src`, any channel count) the colour of `src`, or with
// `useAlpha` its alpha channel taken as grey (its colour when it has no alpha). A size mismatch
// leaves `dst` as it is.
void CopySnapChannel(const Snap& src, bool useAlpha, Snap& dst, ColorMetricType metric);

// Writes into `dst` (2 or 4 bytes per pixel, the sources' size) the colour of `colour` (its alpha
// channel as grey with `colourUseAlpha`) and as alpha the alpha channel of `alpha` (with
// `alphaUseAlpha`) or its grey (without). A size mismatch leaves `dst` as it is.
void MixSnap(const Snap& colour, bool colourUseAlpha, const Snap& alpha, bool alphaUseAlpha, Snap& dst,
             ColorMetricType metric);

} // namespace zel
