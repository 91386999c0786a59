// Drawing helpers: fonts, rectangles, labels and the message-box icons.
#include "platform/win32/ui/ui_draw.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <utility>

#include "platform/win32/pixel_target.h"
#include "platform/win32/ui/ui_style.h"

namespace platform::win32::ui {
namespace {

// Provides the drawing primitives shared by the menus and controls. Fonts are created on demand
// and kept for reuse, while brushes live for a single call. Text and rectangles go through GDI;
// the message-box icons are instead computed pixel by pixel, with Coverage sampling a shape and
// Blend mixing its colour into the window's own pixels. Sizes in points are converted using the
// screen's resolution, or 96 dpi when that is not available.
int PointsToPixels(int points) {
  HDC screen = GetDC(nullptr);
  int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return MulDiv(points, dpi > 0 ? dpi : 96, 72);
}

HFONT MakeFont(const std::string& face, int points) {
  // A negative height asks for the character height rather than the cell height, which is how
  // point sizes are meant: 9 points at 96 dpi give 9 * 96 / 72 = 12, passed as -12.
  return CreateFontA(-PointsToPixels(points), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, face.c_str());
}

// Coverage of one pixel by `inside`, from 4 × 4 samples.
template <typename Inside>
float Coverage(int px, int py, Inside inside) {
  // The samples sit at 0.125, 0.375, 0.625 and 0.875 in each direction. An edge that takes in 8 of
  // the 16 gives 0.5, which smooths the outline.
  int hits = 0;
  for (int sy = 0; sy < 4; ++sy)
    for (int sx = 0; sx < 4; ++sx)
      if (inside(px + (sx + 0.5f) / 4.0f, py + (sy + 0.5f) / 4.0f)) ++hits;
  return hits / 16.0f;
}

std::uint32_t Blend(std::uint32_t under, COLORREF color, float alpha) {
  // The 1.0f makes the difference a float; in unsigned arithmetic it would wrap whenever the new
  // colour is darker. From 200 to 100 at 0.5 this gives 150.5, cut to 150.
  auto mix = [alpha](unsigned a, unsigned b) { return static_cast<unsigned>(a + (b - a * 1.0f) * alpha + 0.5f); };
  unsigned r = mix((under >> 16) & 0xFF, GetRValue(color));
  unsigned g = mix((under >> 8) & 0xFF, GetGValue(color));
  unsigned b = mix(under & 0xFF, GetBValue(color));
  // Pixels hold red in the high byte and blue in the low one, the reverse of a COLORREF, so the
  // channels are handled one by one. The result is fully opaque.
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

float DistanceToSegment(float x, float y, float ax, float ay, float bx, float by) {
  float dx = bx - ax, dy = by - ay;
  // Clamping keeps the nearest point on the segment: for (5, 3) and a segment from (0, 0) to (4,
  // 0), 20 / 16 = 1.25 becomes 1, so the distance is measured from the end (4, 0). This also gives
  // the strokes round ends.
  float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
  float ex = x - (ax + t * dx), ey = y - (ay + t * dy);
  return std::sqrt(ex * ex + ey * ey);
}

}  // namespace

HFONT UiFont() {
  // Created once and shared by all callers, so none of them may delete it.
  static HFONT font = MakeFont(kUiFontFace, kUiFontPoints);
  return font;
}

HFONT DialogFont(const std::string& face, int points) {
  // Fonts are cached under the face and size as requested and stay alive, so repeated dialogs
  // share handles that callers must not delete.
  static std::map<std::pair<std::string, int>, HFONT> fonts;
  auto key = std::make_pair(face, points);
  auto it = fonts.find(key);
  if (it != fonts.end()) return it->second;
  HFONT font = MakeFont(face.empty() ? kUiFontFace : face, points > 0 ? points : 8);
  fonts.emplace(key, font);
  return font;
}

void FillSolid(HDC dc, const RECT& rect, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

void FrameSolid(HDC dc, const RECT& rect, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FrameRect(dc, &rect, brush);
  DeleteObject(brush);
}

void DrawFocusDots(HDC dc, const RECT& rect) {
  // Every second pixel is set and the corners are left out: for x from 0 to 10 the dots fall on 1,
  // 3, 5 and 7.
  for (int x = rect.left + 1; x < rect.right - 1; x += 2) {
    SetPixel(dc, x, rect.top, kTextColor);
    SetPixel(dc, x, rect.bottom - 1, kTextColor);
  }
  for (int y = rect.top + 1; y < rect.bottom - 1; y += 2) {
    SetPixel(dc, rect.left, y, kTextColor);
    SetPixel(dc, rect.right - 1, y, kTextColor);
  }
}

void DrawLabel(HDC dc, const std::string& text, RECT rect, UINT format, COLORREF color) {
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, color);
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &rect, format);
}

SIZE MeasureLabel(HDC dc, const std::string& text, UINT format) {
  RECT r{0, 0, 0, 0};
  // DT_CALCRECT only measures. Empty text is measured as a space to get a line's height, but its
  // width is reported as 0.
  DrawTextA(dc, text.empty() ? " " : text.c_str(), text.empty() ? 1 : static_cast<int>(text.size()), &r,
            format | DT_CALCRECT);
  return SIZE{text.empty() ? 0 : r.right - r.left, r.bottom - r.top};
}

char MnemonicOf(const std::string& text) {
  // Stops one short of the end, so a trailing '&' marks nothing. A doubled "&&" is a literal
  // ampersand and is skipped whole: "R&&D &Save" gives 'S'. Without a mnemonic the result is 0.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
  }
  return 0;
}

void DrawBoxIcon(HWND window, BoxIcon icon, int x0, int y0, int size) {
  if (icon == BoxIcon::None) return;
  PixelTarget target;
  if (!AcquireClientPixels(window, target) || target.pixels == nullptr) return;
  const float s = static_cast<float>(size);
  const float c = s / 2.0f;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      int tx = x0 + x, ty = y0 + y;
      // Parts of the icon outside the client area are skipped, since the writes below go straight
      // to memory without GDI's clipping.
      if (tx < 0 || ty < 0 || tx >= target.width || ty >= target.height) continue;
      // The stride counts pixels, not bytes, because it indexes 32-bit values.
      std::uint32_t& pixel = target.pixels[static_cast<std::ptrdiff_t>(ty) * target.stride + tx];
      float shape, mark;
      if (icon == BoxIcon::Warning) {
        // Triangle with its apex at the top centre; "!" as a bar and a dot.
        shape = Coverage(x, y, [&](float px, float py) {
          float top = 1.0f, bottom = s - 2.0f;
          if (py < top || py > bottom) return false;
          // The half-width grows evenly from the apex: at size 32 it is 0 at y = 1, 7.5 at y =
          // 15.5 and 15 at y = 30.
          float half = (py - top) / (bottom - top) * (c - 1.0f);
          return std::fabs(px - c) <= half;
        });
        mark = Coverage(x, y, [&](float px, float py) {
          return DistanceToSegment(px, py, c, s * 0.36f, c, s * 0.66f) <= s * 0.055f ||
                 DistanceToSegment(px, py, c, s * 0.80f, c, s * 0.80f) <= s * 0.065f;
        });
        // The shape is blended first and the mark over that result, so the mark's soft edges mix
        // with the icon's colour rather than the background.
        pixel = Blend(Blend(pixel, kWarningColor, shape), kTextColor, mark);
      } else {
        shape = Coverage(x, y, [&](float px, float py) {
          // A circle one pixel smaller than the half-size, so its smoothed edge stays within the
          // square: radius 15 at size 32.
          return (px - c) * (px - c) + (py - c) * (py - c) <= (c - 1.0f) * (c - 1.0f);
        });
        mark = Coverage(x, y, [&](float px, float py) {
          float a = s * 0.32f, b = s * 0.68f, w = s * 0.06f;
          return DistanceToSegment(px, py, a, a, b, b) <= w || DistanceToSegment(px, py, a, b, b, a) <= w;
        });
        pixel = Blend(Blend(pixel, kErrorColor, shape), RGB(255, 255, 255), mark);
      }
    }
  }
  // Called once after all pixels are written, because direct writes bypass the drawing calls.
  WindowPixelsChanged(window, true);
}

}  // namespace platform::win32::ui
