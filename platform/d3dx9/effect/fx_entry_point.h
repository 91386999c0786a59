// The boundary of the D3DX entry points of effects and shaders. The
// program knows result codes only; the standard library reports an
// allocation it cannot make by throwing std::bad_alloc (a container grown
// by a file's contents, glslang's own tables). Nothing thrown below an
// entry point may reach the program: it becomes E_OUTOFMEMORY, and
// anything else thrown becomes E_FAIL.
#pragma once

#include <windows.h>

#include <new>

namespace platform::d3dx9::fx {

template <typename Work>
HRESULT GuardEntryPoint(Work&& work) noexcept {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

}  // namespace platform::d3dx9::fx
