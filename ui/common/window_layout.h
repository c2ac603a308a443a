#pragma once

#include <array>

namespace vormak::layout {

// Window geometry in twips (1/1440 inch), 15 to a pixel.
constexpr int Px(int twips) { return (twips + 7) / 15; }

// The channel grid: 15 rows of up to three channels; -1 leaves a place empty.
inline constexpr std::array<std::array<int, 3>, 15> kGridRows = {{
    {0, 1, 2},
    {3, 4, 5},
    {6, 7, 8},
    {12, 10, 11},
    {15, 13, 14},
    {9, 41, 42},
    {16, 24, 32},
    {17, 25, 33},
    {18, 26, 34},
    {19, 27, 35},
    {20, 28, 36},
    {21, 29, 37},
    {22, 30, 38},
    {23, 31, 39},
    {40, -1, -1},
}};

struct GridColumn {
  int option;
  int value;
  int unit;
};
inline constexpr std::array<GridColumn, 3> kGridColumns = {{
    {120, 2040, 2880},
    {3480, 5400, 6240},
    {6840, 8760, 9600},
}};
inline constexpr int kRowPitch = 240;

// Each control's place, with the old form's name of it beside.
struct Rect {
  int x, y, w, h;
};
inline constexpr Rect kClient = {0, 0, 10275, 9480};           // the form
inline constexpr Rect kOption = {0, 0, 1815, 255};             // Option1(n)
inline constexpr Rect kValue = {0, 0, 735, 285};               // Text1(n)
inline constexpr Rect kUnit = {0, 0, 375, 255};                // Label2(n)
inline constexpr Rect kBeaconFrame = {120, 120, 10095, 4575};  // Frame2
inline constexpr Rect kBeaconId = {120, 3960, 4935, 255};      // Label6
inline constexpr Rect kRxTimeCaption = {120, 4200, 975, 255};  // Label4
// Wide enough for a reception time in the platform's bold font.
inline constexpr Rect kRxTime = {1320, 4200, 2400, 255};          // Label5
inline constexpr Rect kObcTime = {5400, 3720, 3855, 255};         // Label1
inline constexpr Rect kLastResetTime = {5400, 3960, 3855, 255};   // Label3
inline constexpr Rect kLastCmdTime = {5400, 4200, 4095, 255};     // Label7
inline constexpr Rect kChartFrame = {120, 4800, 10095, 4095};     // Frame1
inline constexpr Rect kChart = {120, 240, 9855, 3735};            // MSChart1
inline constexpr Rect kBarsCheck = {9600, 3720, 375, 255};        // Check1
inline constexpr Rect kScreenshotButton = {120, 9000, 495, 315};  // Command1
inline constexpr Rect kStatusLine = {720, 9000, 6855, 285};       // Text4
inline constexpr Rect kPositionBox = {7800, 9000, 975, 285};      // Text2
inline constexpr Rect kRecordSelector = {8880, 9000, 1335, 375};  // HScroll1

}  // namespace vormak::layout
