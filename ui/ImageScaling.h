// Resampling of decoded images to the size a window's scale asks for, and the naming
// rule of the skin's higher-resolution variants.
#pragma once

#include <windows.h>

#include "ui/ResourceTypes.h"
#include "ui/UIString.h"

namespace ui {

// A new image of width x height from src (premultiplied BGRA): an axis that shrinks
// is area-averaged (each target pixel is the coverage-weighted mean of the source
// pixels under it), an axis that grows is interpolated linearly. Null on failure or
// for an empty size; release with FreeImageInfo.
[[nodiscard]] TImageInfo* ResampleImage(const TImageInfo& src, int width, int height);
// The same at a fixed ratio: stepX, stepY source pixels per target pixel. A skin image is
// scaled by the exact factor rather than stretched to its rounded size, so the edges the
// markup cuts at (sprite cells, nine-part corners) fall on whole target pixels.
[[nodiscard]] TImageInfo* ResampleImage(const TImageInfo& src, int width, int height, double stepX, double stepY);

// The size a whole picture drawn at drawnAt is resampled to. A picture whose every row is
// one colour (a shade) resamples to one column of the drawn height: resampling along the
// rows gives each row its own colour again, so the frame spreads the column along them
// instead of holding a copy of the drawn size. Any other picture: drawnAt.
SIZE ResampledSize(const TImageInfo& image, SIZE drawnAt);

// The skin file of a variant drawn for percent % scale: "main/btn.png" at 200 is
// "main/btn@2x.png", at 150 "main/btn@1.5x.png"; 100 is the name itself.
CWideString ImageVariantName(const wchar_t* name, int percent);

// Variant scales the skin may carry beyond the plain image, smallest first.
inline constexpr int kImageVariantPercents[] = {150, 200};

}  // namespace ui
