/*
 * Turns Direct3D vertex declarations into GL vertex arrays. MakeGlDeclaration checks the elements
 * and gives the result a serial, which VertexArrayCache::Find pairs with the program's serial to
 * key one array. On a miss Find records attribute formats and stream numbers in a new array but
 * attaches no buffers. Each entry also remembers which buffers it was pointed at, so the Forget
 * methods have to be called when a declaration, program or buffer goes away.
 */
#include "platform/backends/sdl_gl/d3d/gl_vertex_input.h"

#include <iterator>

namespace platform::d3d9::gl {
namespace {

struct GlAttribFormat {
  GLint size;  // GL_BGRA for D3DCOLOR: its bytes are B, G, R, A
  GLenum type;
  GLboolean normalized;
};

// Indexed by D3DDECLTYPE.
constexpr GlAttribFormat kAttribFormats[] = {
    {1, GL_FLOAT, GL_FALSE},                       // FLOAT1
    {2, GL_FLOAT, GL_FALSE},                       // FLOAT2
    {3, GL_FLOAT, GL_FALSE},                       // FLOAT3
    {4, GL_FLOAT, GL_FALSE},                       // FLOAT4
    {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE},          // D3DCOLOR
    {4, GL_UNSIGNED_BYTE, GL_FALSE},               // UBYTE4
    {2, GL_SHORT, GL_FALSE},                       // SHORT2
    {4, GL_SHORT, GL_FALSE},                       // SHORT4
    {4, GL_UNSIGNED_BYTE, GL_TRUE},                // UBYTE4N
    {2, GL_SHORT, GL_TRUE},                        // SHORT2N
    {4, GL_SHORT, GL_TRUE},                        // SHORT4N
    {2, GL_UNSIGNED_SHORT, GL_TRUE},               // USHORT2N
    {4, GL_UNSIGNED_SHORT, GL_TRUE},               // USHORT4N
    {4, GL_UNSIGNED_INT_2_10_10_10_REV, GL_FALSE},  // UDEC3 (the 2-bit w is read too)
    {4, GL_INT_2_10_10_10_REV, GL_TRUE},           // DEC3N
    {2, GL_HALF_FLOAT, GL_FALSE},                  // FLOAT16_2
    {4, GL_HALF_FLOAT, GL_FALSE},                  // FLOAT16_4
};
// Find indexes the table with the element's type unchecked, relying on MakeGlDeclaration having
// refused D3DDECLTYPE_UNUSED and above.
static_assert(std::size(kAttribFormats) == D3DDECLTYPE_UNUSED);

// Starts at 1, because 0 is the serial of a GlDeclaration that was never made.
unsigned gNextSerial = 1;

}  // namespace

const D3DVERTEXELEMENT9* GlDeclaration::Find(BYTE usage, BYTE usageIndex) const {
  for (const D3DVERTEXELEMENT9& element : elements)
    if (element.Usage == usage && element.UsageIndex == usageIndex) return &element;
  return nullptr;
}

bool MakeGlDeclaration(const std::vector<D3DVERTEXELEMENT9>& elements, GlDeclaration* out) {
  GlDeclaration made;
  for (const D3DVERTEXELEMENT9& element : elements) {
    // The end record has to be caught before the range check below, which would refuse its stream
    // number 0xFF (255 >= 16).
    if (element.Stream == 0xFF) break;
    if (element.Type >= D3DDECLTYPE_UNUSED || element.Stream >= 16) return false;
    made.elements.push_back(element);
    // Elements on streams 0 and 2 give 1 | 4 = 5.
    made.streamMask |= 1u << element.Stream;
    if (element.Usage == D3DDECLUSAGE_POSITIONT) made.pretransformed = true;
  }
  // Reached only when each element passed, so a refused declaration uses up no serial and leaves
  // the caller's object as it was.
  made.serial = gNextSerial++;
  *out = std::move(made);
  return true;
}

VertexArray& VertexArrayCache::Find(const GlDeclaration& declaration, const GlProgram& program) {
  const auto key = std::make_pair(declaration.serial, program.serial);
  auto found = arrays_.find(key);
  if (found != arrays_.end()) return found->second;
  GLuint array = 0;
  glCreateVertexArrays(1, &array);
  for (const ProgramInput& input : program.inputs) {
    const D3DVERTEXELEMENT9* element = declaration.Find(input.usage, input.usageIndex);
    // An input the declaration lacks reads GL's current attribute value.
    if (element == nullptr) continue;
    const GlAttribFormat& format = kAttribFormats[element->Type];
    const GLuint location = static_cast<GLuint>(input.location);
    glEnableVertexArrayAttrib(array, location);
    glVertexArrayAttribFormat(array, location, format.size, format.type, format.normalized, element->Offset);
    // The binding index is the stream number, so attributes read from one stream share a single
    // buffer binding, and pointing that stream once serves them all.
    glVertexArrayAttribBinding(array, location, element->Stream);
  }
  // A std::map reference survives later insertions, which is what lets callers hold on to the
  // entry.
  VertexArray& made = arrays_[key];
  made.array = array;
  return made;
}

void VertexArrayCache::ForgetDeclaration(unsigned serial) {
  for (auto it = arrays_.begin(); it != arrays_.end();) {
    if (it->first.first == serial) {
      glDeleteVertexArrays(1, &it->second.array);
      // Erasing invalidates the iterator, so the loop continues from the one erase returns.
      it = arrays_.erase(it);
    } else {
      ++it;
    }
  }
}

void VertexArrayCache::ForgetProgram(unsigned serial) {
  for (auto it = arrays_.begin(); it != arrays_.end();) {
    if (it->first.second == serial) {
      glDeleteVertexArrays(1, &it->second.array);
      it = arrays_.erase(it);
    } else {
      ++it;
    }
  }
}

void VertexArrayCache::ForgetBufferBindings() {
  for (auto& [key, array] : arrays_) {
    // These are the values of a new entry; the GL arrays themselves are not touched.
    array.streams = {};
    array.elementBuffer = 0;
    array.pointedFor = 0;
  }
}

void VertexArrayCache::Release() {
  for (auto& [key, array] : arrays_) glDeleteVertexArrays(1, &array.array);
  arrays_.clear();
}

}  // namespace platform::d3d9::gl
