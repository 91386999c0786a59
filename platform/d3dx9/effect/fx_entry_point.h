// The boundary of the D3DX entry points of effects and shaders: the
// creation functions and every method of ID3DXEffect and
// ID3DXConstantTable. The program knows result codes only; the standard
// library reports an allocation it cannot make by throwing std::bad_alloc
// (a container grown by a file's contents, a string copied into a
// parameter, glslang's own tables). Nothing thrown below an entry point may
// reach the program: it becomes E_OUTOFMEMORY, and anything else thrown
// becomes E_FAIL. A method that answers with a handle or a flag rather
// than a code gives its failure value (no handle, FALSE) instead.
#pragma once

#include <windows.h>

#include <new>
#include <type_traits>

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

template <typename Work, typename Result = std::invoke_result_t<Work&>>
Result GuardEntryPointOr(std::type_identity_t<Result> failed, Work&& work) noexcept {
  try {
    return work();
  } catch (...) {
    return failed;
  }
}

}  // namespace platform::d3dx9::fx
