#pragma once
// Everything a program that drives picturebook uses: `create` and the layout result with its
// lookup (layout.h), the library and its settings (library.h), the limits of what it reads
// and builds (limits.h), nodes and their kinds, touch and re-placement (node.h), the artwork
// they record (sprite_frame.h), timelines with their clips and frame events (timeline.h),
// layout errors (layout_error.h), the layout check (layout_check.h) and the version
// (version.h).
#include "picturebook/geometry.h"
#include "picturebook/layout.h"
#include "picturebook/layout_check.h"
#include "picturebook/layout_error.h"
#include "picturebook/library.h"
#include "picturebook/limits.h"
#include "picturebook/node.h"
#include "picturebook/sprite_frame.h"
#include "picturebook/timeline.h"
#include "picturebook/version.h"
