/*
 * Converts between a plain .x body and its MSZIP blocks, using zlib's raw deflate. Both directions
 * use one zlib stream, reset for every block and primed with up to 32 KiB of the plain bytes
 * before it, so blocks must be handled in order. Inflating checks every size against the input
 * left, the claimed total and a cap before the output grows. On failure the body comes back empty.
 */
#include "platform/d3dx9/xfile/mszip.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace platform::d3dx9::xfile {
namespace {

// Both the largest plain block and the reach of deflate's window, hence also the longest useful
// dictionary.
constexpr std::size_t kBlock = 32768;
constexpr std::uint32_t kHeaderBytes = 16;

std::uint16_t Word(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

void PutWord(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

}  // namespace

// Dividing first keeps the product from overflowing. Above 2 MiB of input the cap applies; 1000
// bytes may give 128000 + 32768 = 160768.
std::size_t MaxInflated(std::size_t compressedBytes) {
  if (compressedBytes > kMaxInflatedBytes / kMaxInflateRatio) return kMaxInflatedBytes;
  return std::min(kMaxInflatedBytes, kMaxInflateRatio * compressedBytes + kBlock);
}

HRESULT InflateMszip(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& body) {
  body.clear();
  if (size < 4) return D3DXERR_INVALIDDATA;
  std::uint32_t claimed;
  std::memcpy(&claimed, data, 4);
  // The size claimed is checked, never trusted: the body may grow no larger
  // than the cap, nor than a real file's ratio to its compressed form.
  // Writers differ on whether the size counts the header; both are taken.
  if (claimed > kMaxInflatedBytes) return E_OUTOFMEMORY;
  // Passing `claimed` means malformed data, passing only `limit` means too much memory; the loop
  // tests them separately.
  const std::size_t limit = std::min<std::size_t>(claimed, MaxInflated(size));
  std::size_t at = 4;

  z_stream stream{};
  // Negative window bits select raw deflate, without zlib header or checksum.
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return E_OUTOFMEMORY;
  HRESULT result = D3D_OK;
  try {
    while (at < size && SUCCEEDED(result)) {
      // The smallest readable block start is two WORDs and "CK".
      if (size - at < 6) { result = D3DXERR_INVALIDDATA; break; }
      const std::size_t plain = Word(data + at), packed = Word(data + at + 2);
      at += 4;
      // The packed size counts "CK", so it is at least 2.
      if (plain == 0 || plain > kBlock || packed < 2 || packed > size - at || data[at] != 'C' || data[at + 1] != 'K' ||
          body.size() + plain > claimed) {
        result = D3DXERR_INVALIDDATA;
        break;
      }
      if (body.size() + plain > limit) {
        result = E_OUTOFMEMORY;
        break;
      }
      // Each block is its own deflate stream; the previous output is its
      // dictionary.
      if (inflateReset(&stream) != Z_OK) { result = D3DXERR_INVALIDDATA; break; }
      // With 65536 bytes already out, only the last 32768 serve as dictionary.
      const std::size_t history = std::min(body.size(), kBlock);
      if (history > 0 &&
          inflateSetDictionary(&stream, body.data() + body.size() - history, static_cast<uInt>(history)) != Z_OK) {
        result = D3DXERR_INVALIDDATA;
        break;
      }
      const std::size_t start = body.size();
      // Growing may move the body, so next_out is set only afterwards.
      body.resize(start + plain);
      stream.next_in = const_cast<Bytef*>(data + at + 2);
      stream.avail_in = static_cast<uInt>(packed - 2);
      stream.next_out = body.data() + start;
      stream.avail_out = static_cast<uInt>(plain);
      const int status = inflate(&stream, Z_FINISH);
      // The block must end its stream and fill exactly its declared size.
      if (status != Z_STREAM_END || stream.avail_out != 0) result = D3DXERR_INVALIDDATA;
      at += packed;
    }
  } catch (const std::bad_alloc&) {
    result = E_OUTOFMEMORY;
  }
  // Reached on every path once the stream is initialised, as exceptions are caught above.
  inflateEnd(&stream);
  // A 100-byte body may claim 100 or 116.
  if (SUCCEEDED(result) && body.size() != claimed && body.size() + kHeaderBytes != claimed) result = D3DXERR_INVALIDDATA;
  if (FAILED(result)) body.clear();
  return result;
}

std::vector<std::uint8_t> DeflateMszip(const std::uint8_t* body, std::size_t size) {
  std::vector<std::uint8_t> out;
  // Written with the header counted, one of the two forms InflateMszip takes.
  const std::uint32_t total = static_cast<std::uint32_t>(size + kHeaderBytes);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(total >> (8 * i)));
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  for (std::size_t start = 0; start < size; start += kBlock) {
    const std::size_t plain = std::min(kBlock, size - start);
    deflateReset(&stream);
    const std::size_t history = std::min(start, kBlock);
    if (history > 0) deflateSetDictionary(&stream, body + start - history, static_cast<uInt>(history));
    // deflateBound gives room to finish in a single call; the 2 is for "CK".
    std::vector<std::uint8_t> packed(deflateBound(&stream, static_cast<uLong>(plain)) + 2);
    packed[0] = 'C';
    packed[1] = 'K';
    stream.next_in = const_cast<Bytef*>(body + start);
    stream.avail_in = static_cast<uInt>(plain);
    stream.next_out = packed.data() + 2;
    stream.avail_out = static_cast<uInt>(packed.size() - 2);
    deflate(&stream, Z_FINISH);
    // Drops the unused tail, leaving "CK" and the stream, the length the block header records.
    packed.resize(packed.size() - stream.avail_out);
    PutWord(out, static_cast<std::uint32_t>(plain));
    PutWord(out, static_cast<std::uint32_t>(packed.size()));
    out.insert(out.end(), packed.begin(), packed.end());
  }
  deflateEnd(&stream);
  return out;
}

}  // namespace platform::d3dx9::xfile
