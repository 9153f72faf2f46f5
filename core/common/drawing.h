// What a chart draws, as a list of primitives with pixel coordinates: the core lays a
// chart out, render/ paints the list, tests compare the list itself.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace durafin {

inline constexpr int kDefaultTextSize = 9;  // point size of a text whose size is 0

inline constexpr const char* kTeal = "#008080";
inline constexpr const char* kWhite = "#ffffff";
inline constexpr const char* kBlack = "#000000";
inline constexpr const char* kRed = "#ff0000";
inline constexpr const char* kBlue = "#0000ff";
inline constexpr const char* kGreen = "#008000";
inline constexpr const char* kPurple = "#800080";

struct Primitive {
    enum class Kind { Rect, Line, Text };
    Kind kind = Kind::Line;
    std::string color;                   // pen (lines, outlines) or text colour, "#rrggbb"
    std::optional<std::string> fill;     // rectangles: fill colour, none when empty
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // rectangles and lines
    int x = 0, y = 0;                    // texts: top-left
    std::string text;
    int size = 0;  // texts: point size, 0 for the default

    static Primitive rect(const char* color, std::optional<std::string> fill, int x1, int y1, int x2, int y2) {
        return {Kind::Rect, color, std::move(fill), x1, y1, x2, y2, 0, 0, "", 0};
    }
    static Primitive line(const char* color, int x1, int y1, int x2, int y2) {
        return {Kind::Line, color, std::nullopt, x1, y1, x2, y2, 0, 0, "", 0};
    }
    static Primitive label(const char* color, int x, int y, std::string text, int size = 0) {
        return {Kind::Text, color, std::nullopt, 0, 0, 0, 0, x, y, std::move(text), size};
    }
    bool operator==(const Primitive&) const = default;
};

using Drawing = std::vector<Primitive>;

}  // namespace durafin
