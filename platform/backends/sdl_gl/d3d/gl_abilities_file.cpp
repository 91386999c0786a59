/*
 * Saves the probed answers for the current GL in one cache file and reads them back at the next
 * start. CurrentGlIdentity supplies the strings that head the payload; WriteAbilitiesFile adds the
 * HAL's answers, a flag, and the REF answers when that flag is 1. ReadAbilitiesFile walks the same
 * order and compares the strings before it reads any answers. Because ReadAbilities checks each
 * value against this build's format table, a payload that disagrees anywhere is refused whole and
 * the caller's result stays as it was.
 */
#include "platform/backends/sdl_gl/d3d/gl_abilities_file.h"

#include <cmath>
#include <cstring>

#include "platform/cache_files/cache_file.h"

namespace platform::d3d9::gl {
namespace {

constexpr cache_files::FileKind kKind{{'G', 'L', 'A', 'B'}, kAbilitiesFileVersion};
// Enough for two descriptions of every format with every sample count.
constexpr std::size_t kMaxPayload = 64 * 1024;
constexpr std::size_t kMaxString = 1024;
constexpr std::uint32_t kMaxSampleCounts = 16;

// One file per folder, whatever GL it describes: the name's key is fixed,
// the GL it describes is inside.
cache_files::Key FileKey() {
  cache_files::KeyHasher hasher;
  hasher.Add("the GL driver's probed abilities");
  return hasher.Result();
}

cache_files::CacheFolder FolderOf(const std::string& folder) { return cache_files::CacheFolder(folder, ".abilities"); }

// glGetString may return null, for instance on an error, and a std::string must not be built from
// a null pointer, so null becomes an empty string.
std::string StringOf(const GLubyte* text) { return text != nullptr ? reinterpret_cast<const char*>(text) : ""; }

// These bits are stored in the file, so a changed value changes the layout. The reader refuses
// flags above 15, the sum of all four; a fifth flag needs that bound raised too.
enum FormatFlag : std::uint32_t {
  kFlagTexture = 1,
  kFlagRenderTarget = 2,
  kFlagDepthStencil = 4,
  kFlagDecoded = 8,  // a compressed format the driver decodes to RGBA8 itself
};

// The order of these writes is the file's layout, and ReadAbilities repeats it field by field. A
// change here needs the same change there and a higher kAbilitiesFileVersion.
void WriteAbilities(cache_files::ByteWriter& w, const GlAbilities& gl) {
  w.Str(gl.renderer);
  w.U32(gl.maxTextureSize);
  w.U32(gl.maxRenderbufferSize);
  // The float travels as its raw 32 bits, so it comes back exactly as it was probed.
  std::uint32_t anisotropy = 0;
  static_assert(sizeof anisotropy == sizeof gl.maxAnisotropy);
  std::memcpy(&anisotropy, &gl.maxAnisotropy, sizeof anisotropy);
  w.U32(anisotropy);
  w.U32((gl.s3tc ? 1u : 0u) | (gl.clipControl ? 2u : 0u));
  w.U32(static_cast<std::uint32_t>(gl.formats.size()));
  for (const FormatAbilities& format : gl.formats) {
    // The table's own entry, or the decoded stand-in the probe chose.
    const bool decoded = format.format != FindGlFormat(format.format->d3d);
    w.U32(static_cast<std::uint32_t>(format.format->d3d));
    w.U32((format.texture ? kFlagTexture : 0u) | (format.renderTarget ? kFlagRenderTarget : 0u) |
          (format.depthStencil ? kFlagDepthStencil : 0u) | (decoded ? kFlagDecoded : 0u));
    w.U32(static_cast<std::uint32_t>(format.sampleCounts.size()));
    for (int count : format.sampleCounts) w.U32(static_cast<std::uint32_t>(count));
  }
}

// Formats must come in the table's order, each once: a file written by a
// build with another table describes formats this one may not have.
bool ReadAbilities(cache_files::ByteReader& r, GlAbilities& gl) {
  std::uint32_t anisotropy = 0;
  std::uint32_t features = 0;
  std::uint32_t formatCount = 0;
  if (!r.Str(gl.renderer, kMaxString) || !r.U32(gl.maxTextureSize) || !r.U32(gl.maxRenderbufferSize) ||
      !r.U32(anisotropy) || !r.U32(features) || !r.U32(formatCount)) {
    return false;
  }
  std::memcpy(&gl.maxAnisotropy, &anisotropy, sizeof anisotropy);
  // Any 32 bits can arrive here as a float, so NaN, infinity and values outside 1 to 64 are
  // refused. Features has two bits, 1 and 2, so 3 is the highest valid value.
  if (!std::isfinite(gl.maxAnisotropy) || gl.maxAnisotropy < 1.0f || gl.maxAnisotropy > 64.0f || features > 3u) {
    return false;
  }
  gl.s3tc = (features & 1u) != 0;
  gl.clipControl = (features & 2u) != 0;
  if (formatCount != static_cast<std::uint32_t>(GlFormatsEnd() - GlFormatsBegin())) return false;
  gl.formats.clear();
  for (const GlFormat* entry = GlFormatsBegin(); entry != GlFormatsEnd(); ++entry) {
    std::uint32_t d3d = 0;
    std::uint32_t flags = 0;
    std::uint32_t samples = 0;
    if (!r.U32(d3d) || d3d != static_cast<std::uint32_t>(entry->d3d) || !r.U32(flags) || flags > 15u ||
        !r.U32(samples) || samples > kMaxSampleCounts) {
      return false;
    }
    FormatAbilities format;
    format.format = entry;
    // The file holds no pointer, only the flag: the decoded entry is looked up again. A flag on an
    // uncompressed format, or one without a decoded entry, refuses the file.
    if ((flags & kFlagDecoded) != 0) {
      if (!entry->compressed || (format.format = FindDecodedGlFormat(entry->d3d)) == nullptr) return false;
    }
    format.texture = (flags & kFlagTexture) != 0;
    format.renderTarget = (flags & kFlagRenderTarget) != 0;
    format.depthStencil = (flags & kFlagDepthStencil) != 0;
    // Starting at 1 makes the first count at least 2: the list 2, 4, 8 passes, while 4, 4 fails on
    // its second entry. A count too large for int turns negative and fails the same test.
    int previous = 1;
    for (std::uint32_t i = 0; i < samples; ++i) {
      std::uint32_t count = 0;
      // Ascending, each above one and at most 16, as the probe gives them.
      if (!r.U32(count) || static_cast<int>(count) <= previous || count > 16u) return false;
      previous = static_cast<int>(count);
      format.sampleCounts.push_back(previous);
    }
    gl.formats.push_back(std::move(format));
  }
  return true;
}

}  // namespace

GlIdentity CurrentGlIdentity() {
  return {StringOf(glGetString(GL_VENDOR)), StringOf(glGetString(GL_RENDERER)), StringOf(glGetString(GL_VERSION))};
}

std::string AbilitiesFilePath(const std::string& folder) { return FolderOf(folder).PathOf(FileKey()); }

bool ReadAbilitiesFile(const std::string& folder, const GlIdentity& identity, DriverAbilities& out) {
  std::string payload;
  if (!FolderOf(folder).Read(kKind, FileKey(), kMaxPayload, payload)) return false;
  cache_files::ByteReader r(payload);
  GlIdentity written;
  std::uint32_t refOffered = 0;
  DriverAbilities read;
  if (!r.Str(written.vendor, kMaxString) || !r.Str(written.renderer, kMaxString) ||
      !r.Str(written.version, kMaxString) || written != identity || !ReadAbilities(r, read.hal) ||
      !r.U32(refOffered) || refOffered > 1u) {
    return false;
  }
  read.refOffered = refOffered == 1u;
  if (read.refOffered && !ReadAbilities(r, read.ref)) return false;
  // Bytes left over mean that the payload does not have the layout just read, even though each
  // field passed.
  if (r.Left() != 0) return false;
  out = std::move(read);
  return true;
}

bool WriteAbilitiesFile(const std::string& folder, const GlIdentity& identity, const DriverAbilities& abilities) {
  cache_files::ByteWriter w;
  w.Str(identity.vendor);
  w.Str(identity.renderer);
  w.Str(identity.version);
  WriteAbilities(w, abilities.hal);
  w.U32(abilities.refOffered ? 1u : 0u);
  if (abilities.refOffered) WriteAbilities(w, abilities.ref);
  return FolderOf(folder).Write(kKind, FileKey(), w.bytes);
}

}  // namespace platform::d3d9::gl
