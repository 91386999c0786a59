/*
 * Collects compile messages in arrival order and renders them as text. Errors are counted even
 * once the list is full, so a failed compile still shows as failed when its later messages are
 * dropped. Append replays another list through Error and Warning, which puts merged messages under
 * the same cap.
 */
#include "platform/d3dx9/shader/diagnostics.h"

#include <cstdio>

namespace platform::d3dx9 {

namespace {
// The compiler stops repeating itself after this many messages; a file of
// garbage would otherwise produce one per token.
constexpr size_t kMaxMessages = 64;
}  // namespace

void Messages::Error(const SourcePoint& at, MessageCode code, std::string text) {
  ++errors_;
  if (messages_.size() < kMaxMessages) messages_.push_back({at, true, code, std::move(text)});
}

void Messages::Warning(const SourcePoint& at, MessageCode code, std::string text) {
  if (messages_.size() < kMaxMessages) messages_.push_back({at, false, code, std::move(text)});
}

bool Messages::HasError(MessageCode code) const {
  for (const Message& m : messages_)
    if (m.error && m.code == code) return true;
  return false;
}

void Messages::Append(const Messages& other) {
  for (const Message& m : other.messages_) {
    if (m.error) Error(m.at, m.code, m.text);
    else Warning(m.at, m.code, m.text);
  }
}

std::string FormatMessage(const Message& message) {
  // Two ints of up to 11 characters, a word of 7 and a code of up to 11 make at most 49
  // characters, so the header fits.
  char head[64];
  std::snprintf(head, sizeof head, "(%d,%d): %s X%04d: ", message.at.line, message.at.column,
                message.error ? "error" : "warning", static_cast<int>(message.code));
  return message.at.file + head + message.text;
}

std::string Messages::Text() const {
  std::string text;
  for (const Message& m : messages_) text += FormatMessage(m) + "\n";
  return text;
}

}  // namespace platform::d3dx9
