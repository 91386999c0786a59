/*
 * Brings one program's uniforms up to date ahead of a draw, sending GL as little as it can.
 * TransformSet stamps a source with the clock, and SendFixedUniforms compares those stamps with
 * the program's own syncedAt, or for render and stage states compares raw values with the ones it
 * recorded. The program's record is updated along with each send, so it mirrors what GL holds for
 * that program. The glUniform calls act on the program in use, so `program` has to be bound first.
 */
#include "platform/backends/sdl_gl/d3d/gl_fixed_uniforms.h"
#include "platform/backends/sdl_gl/d3d/gl_state_values.h"

#include <array>
#include <cmath>

#include "platform/backends/sdl_gl/d3d/gl_device.h"
#include "platform/backends/sdl_gl/d3d/gl_fixed_function.h"

namespace platform::d3d9::gl {

// The record's header only forward-declares the program types and spells the size as 8.
// SendFixedUniforms compares and assigns this array against one sized by kFixedStageCount, so the
// two must stay equal.
static_assert(std::tuple_size_v<decltype(FixedUniformsSent::stageConstants)> == kFixedStageCount);

namespace {

void SendMaterial(GLint location, const D3DMATERIAL9& m) {
  const float material[5][4] = {{m.Diffuse.r, m.Diffuse.g, m.Diffuse.b, m.Diffuse.a},
                                {m.Ambient.r, m.Ambient.g, m.Ambient.b, m.Ambient.a},
                                {m.Specular.r, m.Specular.g, m.Specular.b, m.Specular.a},
                                {m.Emissive.r, m.Emissive.g, m.Emissive.b, m.Emissive.a},
                                {m.Power, 0.0f, 0.0f, 0.0f}};
  glUniform4fv(location, 5, &material[0][0]);
}

void SendColour(GLint location, D3DCOLOR color) {
  float value[4];
  ColourOf(color, value);
  glUniform4fv(location, 1, value);
}

// The enabled lights in index order, in view space (the view matrix moves
// positions and turns directions).
void SendLights(GLint location, const DrawState& draw) {
  float lights[8][7][4] = {};
  const D3DMATRIX& v = draw.view;
  int count = 0;
  for (const auto& [index, slot] : draw.lights) {
    // Disabled lights leave no gap: with lights 0, 2 and 5 enabled, rows 0, 1 and 2 are filled,
    // matching the packed order of the key's lightTypes. Enabled lights past the eighth are
    // skipped.
    if (!slot.enabled || count == 8) continue;
    const D3DLIGHT9& l = slot.light;
    float (*out)[4] = lights[count++];
    const D3DCOLORVALUE colours[3] = {l.Diffuse, l.Specular, l.Ambient};
    for (int c = 0; c < 3; ++c) {
      out[c][0] = colours[c].r;
      out[c][1] = colours[c].g;
      out[c][2] = colours[c].b;
      out[c][3] = colours[c].a;
    }
    const float p[3] = {l.Position.x, l.Position.y, l.Position.z};
    const float d[3] = {l.Direction.x, l.Direction.y, l.Direction.z};
    for (int k = 0; k < 3; ++k) {
      // Row-vector product: the position takes the translation row m[3], the direction does not. A
      // view that only translates by (0, 0, 5) moves position (1, 2, 3) to (1, 2, 8) and leaves
      // every direction as it was.
      out[3][k] = p[0] * v.m[0][k] + p[1] * v.m[1][k] + p[2] * v.m[2][k] + v.m[3][k];
      out[4][k] = d[0] * v.m[0][k] + d[1] * v.m[1][k] + d[2] * v.m[2][k];
    }
    out[3][3] = l.Range;
    out[4][3] = l.Falloff;
    out[5][0] = l.Attenuation0;
    out[5][1] = l.Attenuation1;
    out[5][2] = l.Attenuation2;
    // Theta and Phi are full cone angles, so they are halved before the cosine. A Phi of 90
    // degrees gives cos(45) = 0.707, which can be compared directly with the cosine of the angle
    // to the spot's axis.
    out[6][0] = std::cos(l.Theta * 0.5f);
    out[6][1] = std::cos(l.Phi * 0.5f);
  }
  // All 56 vectors go out each time. The array starts zeroed, so rows past the last enabled light
  // overwrite whatever an earlier send left there.
  glUniform4fv(location, 8 * 7, &lights[0][0][0]);
}

}  // namespace

void UniformChanges::TransformSet(D3DTRANSFORMSTATETYPE state) {
  if (state == D3DTS_WORLD) Changed(UniformSource::World);
  if (state == D3DTS_VIEW) Changed(UniformSource::View);
  if (state == D3DTS_PROJECTION) Changed(UniformSource::Projection);
  // The eight texture transforms have consecutive values, so a range test covers them. A state
  // that matches none of these tests, such as a further world matrix, stamps nothing.
  if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) Changed(UniformSource::TextureMatrices);
}

void SendFixedUniforms(FixedFunctionProgram& program, const DrawState& draw, const DerivedTransforms& transforms,
                       const UniformChanges& changes) {
  using enum UniformSource;
  FixedUniformsSent& sent = program.sent;
  const bool fresh = sent.syncedAt == 0;
  auto changed = [&](std::initializer_list<UniformSource> sources) {
    return fresh || changes.ChangedSince(sent.syncedAt, sources);
  };
  // Whether `value` differs from what the program holds, noting it.
  auto differs = [fresh](auto& held, const auto& value) {
    // A fresh program is sent the value even if it equals the record's initial zero, and the
    // record is filled in on the same path.
    if (!fresh && held == value) return false;
    held = value;
    return true;
  };
  const auto& rs = draw.renderStates;

  // GL_FALSE leaves the rows in place for GL to read as columns, so the shader's M * v equals
  // Direct3D's v * M. A location of -1 means the program lacks the uniform and skips the group.
  if (program.worldViewProjection >= 0 && changed({World, View, Projection}))
    glUniformMatrix4fv(program.worldViewProjection, 1, GL_FALSE, &transforms.worldViewProjection.m[0][0]);
  if (program.worldView >= 0 && changed({World, View}))
    glUniformMatrix4fv(program.worldView, 1, GL_FALSE, &transforms.worldView.m[0][0]);
  if (program.normalMatrix >= 0 && changed({World, View}))
    glUniformMatrix3fv(program.normalMatrix, 1, GL_FALSE, transforms.normalMatrix.data());
  if (program.textureMatrices >= 0 && changed({TextureMatrices}))
    glUniformMatrix4fv(program.textureMatrices, kFixedStageCount, GL_FALSE, &draw.textureMatrices[0].m[0][0]);
  if (program.clipPlaneMask != 0) {
    if (program.world >= 0 && changed({World})) glUniformMatrix4fv(program.world, 1, GL_FALSE, &draw.world.m[0][0]);
    if (program.clipPlanes >= 0 && changed({ClipPlanes}))
      glUniform4fv(program.clipPlanes, 6, draw.clipPlanes[0].data());
  }
  if (program.material >= 0 && changed({Material})) SendMaterial(program.material, draw.material);
  // View is a source here because the lights are sent in view space: a camera move makes them
  // stale even when no light changed.
  if (program.lights >= 0 && changed({Lights, View})) SendLights(program.lights, draw);

  if (program.globalAmbient >= 0 && differs(sent.ambient, rs[D3DRS_AMBIENT]))
    SendColour(program.globalAmbient, rs[D3DRS_AMBIENT]);
  if (program.textureFactor >= 0 && differs(sent.textureFactor, rs[D3DRS_TEXTUREFACTOR]))
    SendColour(program.textureFactor, rs[D3DRS_TEXTUREFACTOR]);
  // Only the low byte counts: 0x80 becomes 128 / 255, about 0.502. The location is tested before
  // differs, so the record changes only for a uniform the program has.
  if (program.alphaReference >= 0 && differs(sent.alphaReference, rs[D3DRS_ALPHAREF]))
    glUniform1f(program.alphaReference, float(rs[D3DRS_ALPHAREF] & 0xFF) / 255.0f);
  if (program.stageConstants >= 0) {
    std::array<DWORD, kFixedStageCount> colours;
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = draw.stageStates[i][D3DTSS_CONSTANT];
    if (differs(sent.stageConstants, colours)) {
      float constants[kFixedStageCount][4];
      for (std::size_t i = 0; i < colours.size(); ++i) ColourOf(colours[i], constants[i]);
      glUniform4fv(program.stageConstants, kFixedStageCount, &constants[0][0]);
    }
  }
  if (program.fogColor >= 0 || program.fogParams >= 0) {
    // Start, end and density are floats kept as DWORD bit patterns. They are compared as bits and
    // turned back into floats only for the upload.
    const std::array<DWORD, 4> fog = {rs[D3DRS_FOGCOLOR], rs[D3DRS_FOGSTART], rs[D3DRS_FOGEND], rs[D3DRS_FOGDENSITY]};
    if (differs(sent.fog, fog)) {
      if (program.fogColor >= 0) SendColour(program.fogColor, fog[0]);
      if (program.fogParams >= 0) glUniform3f(program.fogParams, FloatBits(fog[1]), FloatBits(fog[2]), FloatBits(fog[3]));
    }
  }
  // Set last, once every stale group has been sent. If this stores 7 and the material then changes
  // at 8, the next draw finds 8 > 7 and resends the material alone.
  sent.syncedAt = changes.Now();
}

}  // namespace platform::d3d9::gl
