// What the controls of dialog 144 draw, read back from the host window's
// pixels: the text margins of a combo box's field and of its dropped list,
// the ellipsis of an entry that does not fit, and the radio button's dot.
#include <cmath>
#include <string>

#include "ui_test_fixture.h"

namespace ui_test {
namespace {

constexpr int kAdapterCombo = 1002;
constexpr int kPresentIntervalCombo = 1010;
constexpr int kWindowed = 1016;

constexpr char kImmediate[] = "D3DPRESENT_INTERVAL_IMMEDIATE";
constexpr char kAdapterName[] = "llvmpipe (LLVM 15.0.6, 256 bits) on Display 0";
constexpr char kTooLong[] = "An adapter whose name is far too long for this list (LLVM 15.0.6, 256 bits) on Display 0";

INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// Pixels of a top-level window's content, in screen coordinates.
class ScreenPixels {
 public:
  ScreenPixels(UiTest& test, HWND topLevel) : test_(test), host_(test.HostOf(topLevel)) {
    GetWindowRect(topLevel, &origin_);
  }
  // 0 (white) to 1 (black).
  double Darkness(int x, int y) const {
    const std::uint32_t p = test_.Host().Pixel(host_, x - origin_.left, y - origin_.top);
    const int sum = static_cast<int>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF));
    return 1.0 - sum / (3.0 * 255.0);
  }
  bool ColumnInked(int x, int top, int bottom) const {
    for (int y = top; y < bottom; ++y)
      if (Darkness(x, y) > 0.25) return true;
    return false;
  }

 private:
  UiTest& test_;
  platform::host::WindowId host_;
  RECT origin_{};
};

RECT ScreenRectOf(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  return r;
}

class ControlDrawingTest : public UiTest {
 protected:
  // Shows dialog 144 with `init` done, runs `look` once it has painted.
  void WithDialog(std::function<void(HWND)> init, std::vector<std::function<void(HWND)>> looks) {
    HWND owner = CreateMainWindow(false);
    init_ = std::move(init);
    std::vector<std::function<void()>> steps;
    for (auto& look : looks) steps.push_back([this, look] { look(dialog_); });
    steps.push_back([this] { EndDialog(dialog_, IDOK); });
    Script(std::move(steps));
    g_self = this;
    DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kDialogId), owner, InitProc, 0);
    EXPECT_TRUE(ScriptFinished());
  }

  static INT_PTR CALLBACK InitProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
      g_self->dialog_ = dialog;
      if (g_self->init_) g_self->init_(dialog);
    }
    return PlainDialogProc(dialog, message, wParam, lParam);
  }

  static void Add(HWND dialog, int id, const char* text) {
    SendDlgItemMessageA(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }

  static inline ControlDrawingTest* g_self = nullptr;
  std::function<void(HWND)> init_;
  HWND dialog_ = nullptr;
};

// The field's text stops well short of the drop-down arrow, however long it
// is; focused, so does the highlight behind it, and the text keeps a padding
// inside the highlight.
TEST_F(ControlDrawingTest, AComboBoxFieldKeepsItsTextClearOfTheArrow) {
  struct FieldCase {
    const char* text;
    bool focused;
    int minimumGap;  // clear pixels left of the arrow
  };
  // The arrow sits 5 pixels inside the 17-pixel button; unfocused text keeps
  // 4 more from the button's edge, a highlight 2 more.
  const std::vector<FieldCase> cases = {{kImmediate, false, 9}, {kTooLong, false, 9},
                                        {kImmediate, true, 6}, {kTooLong, true, 6}};
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.focused ? ", focused" : ""));
    int gap = -1, padding = -1;
    WithDialog([&c](HWND dialog) {
                 Add(dialog, kPresentIntervalCombo, c.text);
                 SendDlgItemMessageA(dialog, kPresentIntervalCombo, CB_SETCURSEL, 0, 0);
               },
               {[&](HWND dialog) {
                 HWND combo = GetDlgItem(dialog, kPresentIntervalCombo);
                 if (c.focused) SetFocus(combo);
               },
                [&](HWND dialog) {
                  const ScreenPixels pixels(*this, dialog);
                  const RECT field = ScreenRectOf(GetDlgItem(dialog, kPresentIntervalCombo));
                  const int top = field.top + 3, bottom = field.bottom - 3;
                  // From the right border inwards: the arrow, clear columns, then
                  // the text (or the highlight).
                  int x = field.right - 2;
                  while (x > field.left && !pixels.ColumnInked(x, top, bottom)) --x;
                  while (x > field.left && pixels.ColumnInked(x, top, bottom)) --x;
                  const int arrowLeft = x + 1;
                  while (x > field.left && !pixels.ColumnInked(x, top, bottom)) --x;
                  gap = arrowLeft - (x + 1);
                  if (!c.focused) return;
                  // Inside the highlight: the last column of white text.
                  const int highlightRight = x;
                  auto textInColumn = [&](int column) {
                    for (int y = top; y < bottom; ++y)
                      if (pixels.Darkness(column, y) < 0.2) return true;
                    return false;
                  };
                  while (x > field.left && !textInColumn(x)) --x;
                  padding = highlightRight - x;
                }});
    EXPECT_GE(gap, c.minimumGap) << "clear pixels between the field and the arrow";
    if (c.focused) {
      EXPECT_GE(padding, 2) << "highlight pixels right of the text";
    }
    DestroyWindow(main_);
  }
}

// Each row of the dropped list keeps a clear margin inside the list's right
// border; an entry too long for it ends in an ellipsis inside the margin.
TEST_F(ControlDrawingTest, DroppedListRowsKeepARightMarginAndEllipsizeLongEntries) {
  int itemHeight = 0;
  RECT list{};
  std::vector<int> lastInkedColumn;
  std::vector<bool> endsInDots;
  WithDialog([](HWND dialog) {
               for (const char* text : {"short", kAdapterName, kTooLong}) Add(dialog, kAdapterCombo, text);
               SendDlgItemMessageA(dialog, kAdapterCombo, CB_SETCURSEL, 0, 0);
             },
             {[&](HWND dialog) {
                SetFocus(GetDlgItem(dialog, kAdapterCombo));
                Host().TapKey(VK_F4);
              },
              [&](HWND dialog) {
                HWND popup = NewestPopup();
                ASSERT_NE(popup, nullptr);
                list = ScreenRectOf(popup);
                itemHeight = static_cast<int>(SendDlgItemMessageA(dialog, kAdapterCombo, CB_GETITEMHEIGHT, 0, 0));
                const ScreenPixels pixels(*this, popup);
                for (int row = 1; row <= 2; ++row) {  // row 0 is selected: white on blue
                  const int top = list.top + 1 + row * itemHeight, bottom = top + itemHeight;
                  int x = list.right - 2;  // inside the border
                  while (x > list.left && !pixels.ColumnInked(x, top, bottom)) --x;
                  lastInkedColumn.push_back(x);
                  // An ellipsis is three dots on the baseline: nothing inked in
                  // the upper half of the row over its last few columns.
                  bool dots = true;
                  for (int c = x - 10; c <= x; ++c)
                    if (pixels.ColumnInked(c, top, top + itemHeight / 2)) dots = false;
                  endsInDots.push_back(dots);
                }
                Host().TapKey(VK_ESCAPE);
              }});
  ASSERT_EQ(lastInkedColumn.size(), 2u);
  for (int x : lastInkedColumn) EXPECT_LE(x, list.right - 1 - 4) << "at least 3 clear pixels before the border";
  EXPECT_TRUE(endsInDots[1]) << "the long entry ends in an ellipsis";
}

// The checked radio button's dot is a disc: its ink (its area) is about
// π/4 of the square of its width across the middle, where a square dot has
// all of it; and it is as tall as it is wide.
TEST_F(ControlDrawingTest, TheRadioButtonsDotIsRound) {
  double area = 0, across = 0, down = 0;
  WithDialog([](HWND dialog) { CheckRadioButton(dialog, kWindowed, 1018, kWindowed); },
             {[&](HWND dialog) {
               SetFocus(GetDlgItem(dialog, kAdapterCombo));
               const ScreenPixels pixels(*this, dialog);
               const RECT r = ScreenRectOf(GetDlgItem(dialog, kWindowed));
               // The 13-pixel mark sits at the left, vertically centred; the dot
               // is the ink well inside its ring.
               const int left = r.left, top = r.top + (r.bottom - r.top - 13) / 2;
               const double c = 6.5;
               for (int y = 0; y < 13; ++y)
                 for (int x = 0; x < 13; ++x) {
                   if (std::hypot(x + 0.5 - c, y + 0.5 - c) > 4.5) continue;
                   const double ink = pixels.Darkness(left + x, top + y);
                   area += ink;
                   if (y == 6) across += ink;
                   if (x == 6) down += ink;
                 }
             }});
  EXPECT_GE(across, 4.5) << "a dot that shows";
  EXPECT_NEAR(down, across, 0.3);
  EXPECT_NEAR(area / (across * across), 0.785, 0.06);
}

}  // namespace
}  // namespace ui_test
