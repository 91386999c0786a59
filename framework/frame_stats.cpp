/*
 * Measures the frame rate and turns it, with the back-buffer size, formats and multisampling, into
 * one line of text. UpdateFrameStats counts a frame on each call, so it belongs once in every
 * rendered frame. Only when the shared counter reports a new rate does it collect the current
 * settings, rebuild the text and, if tracing is on, send it to the debugger.
 */
#include "framework/frame_stats.h"

#include <cstdio>
#include <iterator>

#include "framework/debug_trace.h"
#include "framework/render_app.h"
#include "helpers/frame_timer.h"
#include "settings/value_names.h"

namespace {

// Indexed by the multisample type, 0 to 16.
constexpr const char* kMultisampleSuffixes[] = {
    "",
    " (Nonmaskable Multisample)",
    " (2x Multisample)",
    " (3x Multisample)",
    " (4x Multisample)",
    " (5x Multisample)",
    " (6x Multisample)",
    " (7x Multisample)",
    " (8x Multisample)",
    " (9x Multisample)",
    " (10x Multisample)",
    " (11x Multisample)",
    " (12x Multisample)",
    " (13x Multisample)",
    " (14x Multisample)",
    " (15x Multisample)",
    " (16x Multisample)",
};

// The piece buffers hold at most 99 characters each.
constexpr std::size_t kPieceSize = 100;

// Shared by every caller for the whole run.
FrameRateCounter frameRateCounter;

}  // namespace

// Averages over the time since the last update, which must exceed one second; exactly 1.0 is not
// enough. With the last update at 10.0, the 75th frame arriving at 11.25 gives 75 / 1.25 = 60.
// Until then framesPerSecond is left untouched, and the divisor can never be zero.
bool FrameRateCounter::CountFrame(float now, float& framesPerSecond) {
  ++framesSinceUpdate;
  if (!(now - lastUpdateTime > 1.0f)) return false;
  framesPerSecond = static_cast<float>(framesSinceUpdate) / (now - lastUpdateTime);
  lastUpdateTime = now;
  framesSinceUpdate = 0;
  return true;
}

// The unsigned cast turns a negative value into a large one, so the single upper bound rejects it
// too.
const char* MultisampleSuffix(D3DMULTISAMPLE_TYPE multisampleType) {
  const auto index = static_cast<DWORD>(multisampleType);
  return index < std::size(kMultisampleSuffixes) ? kMultisampleSuffixes[index] : "";
}

void BuildFrameStatsText(const FrameStatsInput& input, char* text, std::size_t size) {
  if (text == nullptr || size == 0) return;

  char strFmt[kPieceSize];
  // Equal formats are named once; otherwise both are shown, the back buffer's first.
  if (input.displayFormat == input.backBufferFormat) {
    std::snprintf(strFmt, sizeof(strFmt), "%s", FormatName(input.displayFormat, false));
  } else {
    std::snprintf(strFmt, sizeof(strFmt), "backbuf %s, adapter %s",
                  FormatName(input.backBufferFormat, false), FormatName(input.displayFormat, false));
  }

  char strDepthFmt[kPieceSize] = "";
  if (input.needsDepthBuffer)
    std::snprintf(strDepthFmt, sizeof(strDepthFmt), " (%s)", FormatName(input.depthFormat, false));

  // snprintf cuts at size − 1 characters and always terminates.
  std::snprintf(text, size, "%.02f fps (%ux%u), %s%s%s",
                static_cast<double>(input.framesPerSecond), input.backBufferWidth,
                input.backBufferHeight, strFmt, strDepthFmt,
                MultisampleSuffix(input.multisampleType));
}

void RenderApp::UpdateFrameStats() {
  const float now = FrameTimer(TimerCommand::ReadAbsolute);
  // The member framesPerSecond is passed by reference and receives the new rate here; between
  // updates the previous text stays in place.
  if (!frameRateCounter.CountFrame(now, framesPerSecond)) return;

  const FrameStatsInput input{
      framesPerSecond,
      backBufferDesc.Width,
      backBufferDesc.Height,
      backBufferDesc.Format,
      settings.CurrentDisplayMode().Format,
      catalog.needsDepthBuffer,
      settings.CurrentDepthFormat(),
      settings.CurrentMultisampleType(),
  };
  BuildFrameStatsText(input, frameStatsText, sizeof(frameStatsText));
  if (DebugTraceEnabled()) {
    // The prefix, newline and terminator take 15 bytes, which leaves room for 113 characters of
    // text.
    char line[128];
    std::snprintf(line, sizeof(line), "frame stats: %s\n", frameStatsText);
    OutputDebugStringA(line);
  }
}
