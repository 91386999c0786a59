#include "platform/backends/sdl_gl/d3d/gl_sampler_cache.h"
#include "platform/backends/sdl_gl/d3d/gl_state_values.h"
#include "platform/backends/sdl_gl/d3d/gl_stats.h"

#include <algorithm>

namespace platform::d3d9::gl {
namespace {

// Indexed by D3DTEXTUREADDRESS; MIRRORONCE is GL 4.4's mirror-clamp-to-edge.
constexpr GLenum kAddressModes[] = {GL_REPEAT, GL_REPEAT, GL_MIRRORED_REPEAT, GL_CLAMP_TO_EDGE,
                                    GL_CLAMP_TO_BORDER, GL_MIRROR_CLAMP_TO_EDGE};
constexpr GLenum kTextureMaxAnisotropy = 0x84FE;  // GL_TEXTURE_MAX_ANISOTROPY (4.6 / EXT)

std::uint64_t gSamplerObjects = 0;

// Slot 0 is no Direct3D address mode; it and values past MIRRORONCE (5) fall back to repeat
// instead of reading outside the table.
GLenum AddressMode(DWORD value) { return value < std::size(kAddressModes) ? kAddressModes[value] : GL_REPEAT; }

}  // namespace

SamplerKey MakeSamplerKey(const std::array<DWORD, kSamplerStateLimit>& ss, bool mipmapped, float maxAnisotropy) {
  SamplerKey key;
  const bool linearMin = ss[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
  key.minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
  // Without mip levels, or with MIPFILTER NONE, the plain filter above stays and GL reads only the
  // base level. LINEAR with POINT mips gives GL_LINEAR_MIPMAP_NEAREST.
  if (mipmapped && ss[D3DSAMP_MIPFILTER] == D3DTEXF_POINT) {
    key.minFilter = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
  } else if (mipmapped && ss[D3DSAMP_MIPFILTER] >= D3DTEXF_LINEAR) {
    key.minFilter = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
  }
  key.magFilter = ss[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST;
  key.wrap = {AddressMode(ss[D3DSAMP_ADDRESSU]), AddressMode(ss[D3DSAMP_ADDRESSV]),
              AddressMode(ss[D3DSAMP_ADDRESSW])};
  key.borderColour = ss[D3DSAMP_BORDERCOLOR];
  key.minLevel = ss[D3DSAMP_MAXMIPLEVEL];
  key.lodBias = ss[D3DSAMP_MIPMAPLODBIAS];
  const bool anisotropic = ss[D3DSAMP_MINFILTER] == D3DTEXF_ANISOTROPIC || ss[D3DSAMP_MAGFILTER] == D3DTEXF_ANISOTROPIC;
  // The guard also keeps clamp's bounds in order, since a limit of 0 would put the upper one below
  // 1. With a limit of 16, a request of 32 gives 16 and 0 gives 1.
  if (anisotropic && maxAnisotropy > 1.0f)
    key.anisotropy = std::clamp<DWORD>(ss[D3DSAMP_MAXANISOTROPY], 1, static_cast<DWORD>(maxAnisotropy));
  return key;
}

std::size_t SamplerKeyHash::operator()(const SamplerKey& key) const {
  const std::uint32_t words[] = {key.minFilter,  key.magFilter, key.wrap[0], key.wrap[1],   key.wrap[2],
                                 key.borderColour, key.minLevel, key.lodBias, key.anisotropy};
  // FNV-1a's step taken a word at a time, then a final mix: border colours
  // that differ in one channel must spread over the buckets.
  std::uint64_t hash = 14695981039346656037ull;
  for (std::uint32_t word : words) hash = (hash ^ word) * 1099511628211ull;
  hash ^= hash >> 29;
  return static_cast<std::size_t>(hash);
}

namespace {

// `previousAnisotropy`: that of the state the object had before (1 for a
// new object), which must be undone when the new state filters without it.
void SetParameters(GLuint sampler, const SamplerKey& key, DWORD previousAnisotropy) {
  glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(key.minFilter));
  glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(key.magFilter));
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, static_cast<GLint>(key.wrap[0]));
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, static_cast<GLint>(key.wrap[1]));
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, static_cast<GLint>(key.wrap[2]));
  const DWORD c = key.borderColour;
  const float border[4] = {float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f,
                           float(c & 0xFF) / 255.0f, float(c >> 24) / 255.0f};
  glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
  // MAXMIPLEVEL names the largest level used.
  glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, float(key.minLevel));
  glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, FloatBits(key.lodBias));
  // Only where GL offers anisotropy (a key above 1 says it does).
  if (key.anisotropy > 1 || previousAnisotropy > 1)
    glSamplerParameterf(sampler, kTextureMaxAnisotropy, float(key.anisotropy));
}

}  // namespace

SamplerCache::SamplerCache() {
  entries_.reserve(kCapacity);
  slots_.reserve(kCapacity);
  unitSlots_.fill(kNone);
}

GLuint SamplerCache::Use(std::size_t unit, const SamplerKey& key) {
  const auto found = slots_.find(key);
  const std::uint32_t slot = found != slots_.end() ? found->second : Insert(key);
  // Now the most recently used.
  Unlink(slot);
  LinkFirst(slot);
  // The unit lets go of its previous object only now: until the caller
  // binds the new one, GL still samples through the old.
  std::uint32_t& unitSlot = unitSlots_[unit];
  if (unitSlot != slot) {
    if (unitSlot != kNone) --entries_[unitSlot].units;
    ++entries_[slot].units;
    unitSlot = slot;
  }
  return entries_[slot].sampler;
}

std::uint32_t SamplerCache::Insert(const SamplerKey& key) {
  if (entries_.size() < kCapacity) {
    const auto slot = static_cast<std::uint32_t>(entries_.size());
    Entry& entry = entries_.emplace_back();
    entry.key = key;
    glGenSamplers(1, &entry.sampler);
    ++gSamplerObjects;
    SetParameters(entry.sampler, key, 1);
    slots_.emplace(key, slot);
    LinkFirst(slot);
    return slot;
  }
  // Full: the evicted state's map node and GL object serve the new state.
  const std::uint32_t slot = LeastRecentlyUsedUnused();
  Entry& entry = entries_[slot];
  auto node = slots_.extract(entry.key);
  node.key() = key;
  slots_.insert(std::move(node));
  SetParameters(entry.sampler, key, entry.key.anisotropy);
  entry.key = key;
  return slot;
}

// There is always one: at most kUnits entries are in use, fewer than kCapacity.
std::uint32_t SamplerCache::LeastRecentlyUsedUnused() const {
  std::uint32_t slot = tail_;
  while (entries_[slot].units > 0) slot = entries_[slot].newer;
  return slot;
}

void SamplerCache::Unlink(std::uint32_t slot) {
  Entry& entry = entries_[slot];
  if (entry.newer != kNone) entries_[entry.newer].older = entry.older;
  else head_ = entry.older;
  if (entry.older != kNone) entries_[entry.older].newer = entry.newer;
  else tail_ = entry.newer;
  entry.newer = entry.older = kNone;
}

void SamplerCache::LinkFirst(std::uint32_t slot) {
  Entry& entry = entries_[slot];
  entry.older = head_;
  entry.newer = kNone;
  if (head_ != kNone) entries_[head_].newer = slot;
  head_ = slot;
  if (tail_ == kNone) tail_ = slot;
}

void SamplerCache::Release() {
  for (const Entry& entry : entries_) glDeleteSamplers(1, &entry.sampler);
  gSamplerObjects -= entries_.size();
  entries_.clear();
  slots_.clear();
  unitSlots_.fill(kNone);
  head_ = tail_ = kNone;
}

std::uint64_t SamplerObjectsLive() { return gSamplerObjects; }

}  // namespace platform::d3d9::gl
