// Message boxes as tests see them.
//
// Every box shown is recorded. A responder, when set, is asked first: a
// positive answer is the button "pressed" (the box is not shown); 0 shows
// the box for real, to be driven by injected input. Without a responder
// a host that cannot ask the user (the headless one) answers IDOK at once
// and the text goes to standard error, so a test never waits on a box.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace platform::win32::ui {

struct MessageBoxRecord {
  HWND owner = nullptr;
  std::string text;
  std::string caption;
  UINT flags = 0;
  int answer = 0;  // what MessageBoxA returned
};

using MessageBoxResponder = std::function<int(const MessageBoxRecord&)>;

void SetMessageBoxResponder(MessageBoxResponder responder);
const std::vector<MessageBoxRecord>& ShownMessageBoxes();
void ClearShownMessageBoxes();

}  // namespace platform::win32::ui
