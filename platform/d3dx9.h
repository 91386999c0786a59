// D3DX 9: the utility library above Direct3D 9. One include, as on the
// platform; each area has its own header.
//
//   d3dx9core.h    ID3DXBuffer, D3DXCreateBuffer, the D3DX result codes
//   d3dx9math.h    vectors, matrices, quaternions, planes, colours, float16
//   d3dx9mesh.h    ID3DXMesh, .x loading, mesh utilities
//   d3dx9tex.h     texture filling, image files
//   d3dx9shader.h  shader compilation, constant tables
//   d3dx9effect.h  effects
#pragma once

#include "d3d9.h"
#include "d3dx9core.h"
#include "d3dx9math.h"
#include "d3dx9mesh.h"
#include "d3dx9tex.h"
#include "d3dx9shader.h"
#include "d3dx9effect.h"
