/*
 * Wraps a payload in a checksummed, keyed envelope and unwraps it again, and ties both to the
 * files of a CacheFolder. Write encodes and passes the bytes on to be stored; Read loads, decodes
 * and copies the payload out. EncodeFile and DecodeFile take the fields in the same order, so they
 * change together.
 */
#include "platform/cache_files/cache_file.h"

#include <cstring>

namespace platform::cache_files {

namespace {

constexpr std::uint32_t kMagic = 0x31464350;  // "PCF1"

}  // namespace

std::string EncodeFile(const FileKind& kind, const Key& key, std::string_view payload) {
  ByteWriter w;
  w.bytes.reserve(kFileHeaderBytes + payload.size() + kFileTrailerBytes);
  w.U32(kMagic);
  w.Raw(std::string_view(kind.tag, 4));
  w.U32(kind.version);
  w.U64(key.a);
  w.U64(key.b);
  w.U64(payload.size());
  w.Raw(payload);
  // The checksum is computed before U64 appends it, so it covers header and payload but not
  // itself.
  w.U64(Checksum(w.bytes));
  return std::move(w.bytes);
}

bool DecodeFile(std::string_view bytes, const FileKind& kind, const Key& key, std::size_t maxPayload,
                std::string_view& payload) {
  // For input shorter than the trailer, the subtraction below would wrap.
  if (bytes.size() < kFileHeaderBytes + kFileTrailerBytes) return false;
  const std::string_view body = bytes.substr(0, bytes.size() - kFileTrailerBytes);
  ByteReader trailer(bytes.substr(body.size()));
  std::uint64_t stored = 0;
  if (!trailer.U64(stored) || stored != Checksum(body)) return false;

  ByteReader r(body);
  std::uint32_t magic = 0, version = 0;
  std::string_view tag;
  std::uint64_t a = 0, b = 0, size = 0;
  // The size must use up the body exactly: a 100-byte file leaves 100 - 8 - 36 = 56.
  if (!r.U32(magic) || magic != kMagic || !r.View(4, tag) || std::memcmp(tag.data(), kind.tag, 4) != 0 ||
      !r.U32(version) || version != kind.version || !r.U64(a) || !r.U64(b) || Key{a, b} != key || !r.U64(size) ||
      size > maxPayload || size != r.Left())
    return false;
  return r.View(static_cast<std::size_t>(size), payload);
}

bool CacheFolder::Read(const FileKind& kind, const Key& key, std::size_t maxPayload, std::string& payload) const {
  if (!Enabled()) return false;
  std::string bytes;
  std::string_view inside;
  if (!ReadPlainFile(PathOf(key), kFileHeaderBytes + maxPayload + kFileTrailerBytes, bytes) ||
      !DecodeFile(bytes, kind, key, maxPayload, inside))
    return false;
  // The view points into the local bytes, so it is copied before they go; a failed read leaves
  // payload as it was.
  payload.assign(inside);
  return true;
}

bool CacheFolder::Write(const FileKind& kind, const Key& key, std::string_view payload) const {
  return Enabled() && MakePrivateFolders(folder_) && WriteFileAtomically(PathOf(key), EncodeFile(kind, key, payload));
}

}  // namespace platform::cache_files
