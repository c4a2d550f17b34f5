// Procedural textures of the demo models: flat colours, checks, stripes,
// gradients, value noise and painted numbers, from a few words of a
// description line. The same words always give the same pixels.
#pragma once

#include "tools/modelgen/model.h"

#include <string>
#include <vector>

// Fills image (width x height, RGB, or RGBA when alpha is 0..255) from a
// pattern and its words:
//   solid R G B
//   checker R G B R G B CELLS       CELLS squares along each side
//   stripes R G B R G B PERIOD      bands across v, PERIOD texels each
//   gradient R G B R G B            from the top row to the bottom one
//   noise R G B AMPLITUDE SEED      value noise of +-AMPLITUDE over the colour
//   number R G B R G B TEXT         TEXT's digits painted on the background
//   spot R G B                      the colour, its alpha fading from the
//                                   centre to nothing at the edge (always RGBA)
//   plants KIND SEED                four sprite pictures side by side: grass,
//                                   bush or marbles (always RGBA)
// Colours are 0..255. 0, or 1 with a message.
int MdgMakeImage(MdgImage* image, int width, int height, int alpha, const std::vector<std::string>& words,
                 std::string* error);
