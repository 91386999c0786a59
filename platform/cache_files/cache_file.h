// One validated cache file: a header naming what the file holds and in which
// layout, the payload, and a checksum of both.
//
//   u32 magic "PCF1", 4 bytes kind (e.g. "GLPB"), u32 layout version,
//   u64 key a, u64 key b (the key the file is named by), u64 payload size,
//   the payload, u64 checksum of all the bytes before it
//
// A file of another kind or version, of another key, cut short, grown or
// altered is not a cache file: the reader's caller makes the entry again
// and writes it over the bad one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cache_files/cache_bytes.h"
#include "platform/cache_files/cache_folder.h"

namespace platform::cache_files {

struct FileKind {
  char tag[4];            // what the payload is, e.g. {'G','L','P','B'}
  std::uint32_t version;  // bump when the payload's layout or meaning changes
};

constexpr std::size_t kFileHeaderBytes = 4 + 4 + 4 + 8 + 8 + 8;
constexpr std::size_t kFileTrailerBytes = 8;

std::string EncodeFile(const FileKind& kind, const Key& key, std::string_view payload);

// The payload, as a view into bytes, when bytes are exactly a file of this
// kind, version and key with a payload of at most maxPayload bytes.
bool DecodeFile(std::string_view bytes, const FileKind& kind, const Key& key, std::size_t maxPayload,
                std::string_view& payload);

// A cache folder holding files named <key hex><suffix>.
class CacheFolder {
 public:
  explicit CacheFolder(std::string folder, std::string suffix) : folder_(std::move(folder)), suffix_(std::move(suffix)) {}
  bool Enabled() const { return !folder_.empty(); }
  const std::string& Folder() const { return folder_; }
  std::string PathOf(const Key& key) const { return folder_ + "/" + key.Hex() + suffix_; }

  // The payload of the key's file when it is a valid file of this kind.
  bool Read(const FileKind& kind, const Key& key, std::size_t maxPayload, std::string& payload) const;
  // Creates the folder if needed and replaces the key's file. Best effort:
  // a cache that cannot be written only costs time.
  bool Write(const FileKind& kind, const Key& key, std::string_view payload) const;

 private:
  std::string folder_;
  std::string suffix_;
};

}  // namespace platform::cache_files
