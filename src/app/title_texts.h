#pragma once
// The texts of the title screen, each printed from column 1 of its row.

#include <array>
#include <string_view>

namespace boxel::title {

using namespace std::string_view_literals;

// The key list, printed from wherever the text cursor stands at start.
inline constexpr std::array kInstructions{
    "Boxel - Draws random solid VGA boxes "sv,    "Press ESC to end"sv,
    "      Space bar to clear screen "sv,         "      Return to Pause "sv,
    "      S to make the display slower."sv,      "      F to make it Faster."sv,
    "      T for Timed screen clear (default)"sv, "      H for Hold screen (no timed clear)"sv,
    "Start with Boxel /p to see palette."sv,
};

// Rows 13 to 18: the distribution notice, whose three rows keep the lengths of the layout (36,
// 30 and 15 characters), and the maker's block, each line within one row: who holds the
// rights, which build this is, and where to read about the keys and options. The last two
// name the build the layer is compiled for (BOXEL_TITLE_BUILD and BOXEL_TITLE_KEYS, set by
// the build: the desktop's by default, the page's in the browser build).
#ifndef BOXEL_TITLE_BUILD
#define BOXEL_TITLE_BUILD "Boxel for Linux"
#define BOXEL_TITLE_KEYS "Keys and options: boxel --help"
#endif
inline constexpr std::array kNotice{
    "Boxel is free software: you may use,"sv, "copy and share it with anybody"sv,       "free of charge."sv,
    "(c) 2026 The Boxel contributors"sv,      BOXEL_TITLE_BUILD " " BOXEL_VERSION ""sv, BOXEL_TITLE_KEYS ""sv,
};
static_assert(kNotice[0].size() == 36 && kNotice[1].size() == 30 && kNotice[2].size() == 15);
static_assert(kNotice[3].size() <= 40 && kNotice[4].size() <= 40 && kNotice[5].size() <= 40);

inline constexpr std::string_view kPleaseWait = "One Moment please... ";
inline constexpr std::string_view kGenerating = "Generating color palette.";
// Wipes the progress message on row 23: 29 cells, more than its 21.
inline constexpr std::string_view kWipe = "                             ";
inline constexpr std::string_view kPrompt = "Press any key to start.      ";
static_assert(kWipe.size() == 29 && kPrompt.size() == 29);

inline constexpr int kNoticeRow = 13;
inline constexpr int kMessageRow = 23;

// The normalised command tail that asks for the palette test pattern.
inline constexpr std::string_view kPaletteOption = "/P";

}  // namespace boxel::title
