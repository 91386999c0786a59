// Text drawing costs: DrawTextA of the overlay hint line into a 512-wide DIB
// (target: under 50 us per call) and the glyph-at-a-time ExtTextOutA that
// rasterising a glyph texture does. The "rasterised" counter shows how many
// glyph images were made during the timed loop: 0, since each glyph is
// rasterised once, on the warm-up call.
#include <benchmark/benchmark.h>
#include <windows.h>

#include <cstring>

#include "platform/backends/fonts/font_rasterizer.h"

namespace {

struct TextTarget {
  TextTarget(int width, int height) {
    dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    oldBitmap = SelectObject(dc, dib);
    font = CreateFontA(-16, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH, "Arial");
    oldFont = SelectObject(dc, font);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkColor(dc, RGB(0, 0, 0));
  }
  ~TextTarget() {
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(font);
    DeleteObject(dib);
    DeleteDC(dc);
  }
  HDC dc = nullptr;
  HBITMAP dib = nullptr;
  HFONT font = nullptr;
  HGDIOBJ oldBitmap = nullptr;
  HGDIOBJ oldFont = nullptr;
};

void BM_DrawTextHintLine(benchmark::State& state) {
  TextTarget target(512, 32);
  static const char kHint[] = "Press 'F2' to configure display";
  RECT rect{0, 0, 512, 32};
  DrawTextA(target.dc, kHint, -1, &rect, DT_LEFT | DT_TOP | DT_SINGLELINE);  // warm-up: rasterises
  const auto before = platform::fonts::RasterisationCount();
  for (auto _ : state) {
    benchmark::DoNotOptimize(DrawTextA(target.dc, kHint, -1, &rect, DT_LEFT | DT_TOP | DT_SINGLELINE));
  }
  state.counters["rasterised"] = double(platform::fonts::RasterisationCount() - before);
}
BENCHMARK(BM_DrawTextHintLine);

void BM_ExtTextOutGlyphCells(benchmark::State& state) {
  TextTarget target(256, 256);
  char ascii[95];
  for (int i = 0; i < 95; ++i) ascii[i] = char(32 + i);
  for (auto _ : state) {
    int x = 0, y = 0;
    for (char c : ascii) {
      SIZE size;
      GetTextExtentPoint32A(target.dc, &c, 1, &size);
      if (x + size.cx > 256) {
        x = 0;
        y += size.cy + 1;
      }
      ExtTextOutA(target.dc, x, y, ETO_OPAQUE, nullptr, &c, 1, nullptr);
      x += size.cx;
    }
  }
  state.SetItemsProcessed(state.iterations() * 95);
}
BENCHMARK(BM_ExtTextOutGlyphCells);

}  // namespace
