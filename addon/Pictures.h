#pragma once
// The add-on's own small pictures, drawn here as rows of pixels: the design-time face, the
// field chooser's up and down arrows and its window icon.

#include <memory>

#include <kolvex/forms/Picture.h>

namespace kolvex {

// 16 by 16: a list with a header of three columns, the middle one closed.
std::shared_ptr<kx::forms::Picture> AddonFacePicture();
// 11 by 11 black arrows.
std::shared_ptr<kx::forms::Picture> UpArrowPicture();
std::shared_ptr<kx::forms::Picture> DownArrowPicture();
// 16 by 16: a ticked and an unticked entry.
std::shared_ptr<kx::forms::Picture> FieldChooserIcon();

} // namespace kolvex
