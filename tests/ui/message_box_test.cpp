// Message boxes: what a test sees of them, and the real modal box on the
// headless host: its ways to close, its icon, its owner and its loop.
#include "ui_test_fixture.h"

namespace ui_test {
namespace {

using platform::win32::ui::MessageBoxRecord;
using platform::win32::ui::SetMessageBoxResponder;
using platform::win32::ui::ShownMessageBoxes;

// Checks what MessageBoxA answers, records and shows. A responder that returns a button id decides
// the answer, while one that returns 0 asks for the real box; with no responder the headless host
// answers IDOK and writes the text to standard error. The real box blocks in its own modal loop,
// so tests queue the steps that inspect and close it with Script before they call MessageBoxA.
class MessageBoxTest : public UiTest {};

// Nobody sees the headless host's windows: the box's text goes to
// standard error instead, so that a fatal message is never lost.
TEST_F(MessageBoxTest, WithoutAResponderTheHeadlessHostAnswersOkAndWritesTheBox) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxA(nullptr, "Could not find any compatible Direct3D\ndevices.\n\nThis sample will now exit.",
                        "Demo", MB_ICONERROR | MB_OK),
            IDOK);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Demo: Could not find any compatible Direct3D\ndevices.\n\nThis sample will now exit.\n");
  // Checked with ASSERT because the next line reads element 0.
  ASSERT_EQ(ShownMessageBoxes().size(), 1u);
  const MessageBoxRecord& box = ShownMessageBoxes()[0];
  EXPECT_EQ(box.text, "Could not find any compatible Direct3D\ndevices.\n\nThis sample will now exit.");
  EXPECT_EQ(box.caption, "Demo");
  EXPECT_EQ(box.flags, static_cast<UINT>(MB_ICONERROR | MB_OK));
  EXPECT_EQ(box.owner, nullptr);
  EXPECT_EQ(box.answer, IDOK);
  EXPECT_EQ(NewestPopup(), nullptr) << "no window was made";
}

TEST_F(MessageBoxTest, AResponderSeesEachBoxAndChoosesTheAnswer) {
  HWND owner = CreateMainWindow();
  std::vector<std::string> seen;
  SetMessageBoxResponder([&](const MessageBoxRecord& box) {
    seen.push_back(box.caption + ": " + box.text);
    // The answer depends on the flags, so the two calls below get different results and show that
    // the responder's value is passed through.
    return box.flags & MB_ICONWARNING ? IDCANCEL : IDOK;
  });
  EXPECT_EQ(MessageBoxA(owner, "first", "one", MB_ICONWARNING), IDCANCEL);
  EXPECT_EQ(MessageBoxA(nullptr, "second", "ERROR", MB_OK), IDOK);
  EXPECT_EQ(seen, (std::vector<std::string>{"one: first", "ERROR: second"}));
  ASSERT_EQ(ShownMessageBoxes().size(), 2u);
  EXPECT_EQ(ShownMessageBoxes()[0].owner, owner);
  // The responder would answer IDOK to these flags, so a result of 0 shows that the bad owner
  // handle makes the call fail.
  EXPECT_EQ(MessageBoxA(reinterpret_cast<HWND>(0x1234), "stale owner", "x", MB_OK), 0);
}

// close runs as a script step inside the box's loop. It gets the box's handle because MessageBoxA
// gives its caller none.
struct CloseCase {
  const char* name;
  std::function<void(UiTest&, HWND box)> close;
};

// The real box (the responder asks for it with 0), driven like a person.
TEST_F(MessageBoxTest, TheShownBoxClosesWithOkInEveryWay) {
  const std::vector<CloseCase> cases = {
      {"Enter", [](UiTest& t, HWND) { t.Host().TapKey(VK_RETURN); }},
      {"Esc", [](UiTest& t, HWND) { t.Host().TapKey(VK_ESCAPE); }},
      {"Space on the button", [](UiTest& t, HWND) { t.Host().TapKey(VK_SPACE); }},
      {"click on OK", [](UiTest& t, HWND box) { t.Click(GetDlgItem(box, IDOK)); }},
      {"close button", [](UiTest& t, HWND box) { t.Host().RequestClose(t.HostOf(box)); }},
  };
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.name);
    HWND owner = CreateMainWindow();
    Pump();
    SetMessageBoxResponder([](const MessageBoxRecord&) { return 0; });
    HWND box = nullptr;
    // Starts as true so that the check below fails if the step never ran.
    bool ownerEnabled = true;
    std::string title;
    Script({[&] {
      // The box is the newest popup while its loop runs, which is how the step finds it.
      box = NewestPopup();
      ownerEnabled = IsWindowEnabled(owner);
      char text[64] = {};
      GetWindowTextA(box, text, sizeof text);
      title = text;
      c.close(*this, box);
    }});
    // IDOK is expected even for Esc and the close button, because OK is the only button this box
    // has.
    EXPECT_EQ(MessageBoxA(owner, "Line one\nLine two", "Caption", MB_ICONWARNING | MB_OK), IDOK);
    EXPECT_TRUE(ScriptFinished());
    EXPECT_EQ(title, "Caption");
    EXPECT_FALSE(ownerEnabled) << "the owner is disabled while the box is up";
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_FALSE(IsWindow(box));
    DestroyWindow(owner);
  }
}

TEST_F(MessageBoxTest, TheBoxIsCentredOverItsOwnerShowsItsIconAndKeepsTheOwnerPainting) {
  HWND owner = CreateMainWindow();
  Pump();
  Log().clear();
  SetMessageBoxResponder([](const MessageBoxRecord&) { return 0; });
  struct Seen {
    RECT box{};
    std::uint32_t iconPixel = 0;
    int textPixels = 0;
  };
  // Shows one box and fills seen from inside its loop. The first step invalidates the owner, so
  // its repaint can only come from the box's loop; the second samples the pixels and then closes
  // the box with Enter. Capturing seen by reference works because MessageBoxA returns only after
  // the steps have run.
  auto run = [&](UINT flags, Seen& seen) {
    Script({[&] { InvalidateRect(owner, nullptr, TRUE); },
            [&] {
              HWND box = NewestPopup();
              GetWindowRect(box, &seen.box);
              const auto id = HostOf(box);
              // The icon's 32 × 32 square starts 24 px in; sample inside the
              // shape, away from its mark.
              seen.iconPixel = flags & MB_ICONERROR ? Host().Pixel(id, 24 + 16, 24 + 5) : Host().Pixel(id, 24 + 10, 24 + 27);
              // Counts dark pixels to the right of the icon, which ends at 24 + 32 = 56, so that
              // the icon's own mark does not count as text. Only the blue channel is tested.
              for (int y = 0; y < seen.box.bottom - seen.box.top; ++y)
                for (int x = 68; x < seen.box.right - seen.box.left; ++x)
                  seen.textPixels += (Host().Pixel(id, x, y) & 0xFF) < 80 ? 1 : 0;
              Host().TapKey(VK_RETURN);
            }});
    MessageBoxA(owner, "A longer line of text that sets the width\nand a second one", "Caption", flags);
  };
  Seen warning, error;
  run(MB_ICONWARNING, warning);
  // Checked before the second run, so the paint is known to come from the warning box's loop.
  EXPECT_FALSE(Of(owner, WM_PAINT).empty()) << "the owner repaints under the box";
  run(MB_ICONERROR, error);

  RECT ownerRect;
  GetWindowRect(owner, &ownerRect);
  // One pixel of slack allows for rounding when odd sums are halved.
  EXPECT_NEAR((warning.box.left + warning.box.right) / 2, (ownerRect.left + ownerRect.right) / 2, 1);
  EXPECT_NEAR((warning.box.top + warning.box.bottom) / 2, (ownerRect.top + ownerRect.bottom) / 2, 1);
  EXPECT_GT(warning.box.right - warning.box.left, 250) << "sized to the longer line";
  EXPECT_GT(warning.textPixels, 100) << "the text is drawn";
  // The icons are told apart by colour ranges rather than exact values: green below 90 separates
  // red from yellow, which needs green above 160.
  const auto red = [](std::uint32_t p) { return ((p >> 16) & 0xFF) > 180 && ((p >> 8) & 0xFF) < 90; };
  const auto yellow = [](std::uint32_t p) { return ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 160 && (p & 0xFF) < 90; };
  EXPECT_TRUE(yellow(warning.iconPixel)) << std::hex << warning.iconPixel;
  EXPECT_TRUE(red(error.iconPixel)) << std::hex << error.iconPixel;
}

}  // namespace
}  // namespace ui_test
