// The sizes of the profile's text settings, apart from the records, so that
// a page holding working copies need not see the whole settings header.
#pragma once

constexpr int PRF_TEXT_SIZE = 32; // names of bikes, paints, riders, helmets, styles
constexpr int PRF_AUTOCHAT_COUNT = 10;
constexpr int PRF_AUTOCHAT_SIZE = 40;
