// The GL functions whose calls a benchmark counts: every gl* function the
// SDL host and the GL Direct3D driver (platform/backends/sdl_gl) call, with
// its signature as <GL/glcorearb.h> declares it. gl_calls.cpp defines each
// one in the benchmark executable; the compiler checks every row against the
// header's declaration (a differing C function of the same name does not
// compile). tests/gl_calls checks that the table names every function the
// backend calls, so a new call cannot go uncounted unnoticed.
//
//   GL_CALL(return type, name, (parameters), (arguments))
#pragma once

// The caller passes the name of its own four-argument macro, and each row becomes one use of it,
// so a single list can produce declarations, definitions or names. Parentheses keep a whole
// parameter list together as one macro argument: glClear hands over (GLbitfield mask) to declare
// with and (mask) to forward with. Functions without parameters pair (void) with (), since a call
// cannot pass void. Rows have no separators, so the caller's macro supplies any semicolon or
// comma. GL types must be declared before expansion. Every row but the last ends in a backslash; a
// row added after glViewport needs one put there.
#define GL_CALL_TABLE(GL_CALL) \
  GL_CALL(void, glActiveTexture, (GLenum texture), (texture)) \
  GL_CALL(void, glAttachShader, (GLuint program, GLuint shader), (program, shader)) \
  GL_CALL(void, glBindBuffer, (GLenum target, GLuint buffer), (target, buffer)) \
  GL_CALL(void, glBindBufferBase, (GLenum target, GLuint index, GLuint buffer), (target, index, buffer)) \
  GL_CALL(void, glBindFramebuffer, (GLenum target, GLuint framebuffer), (target, framebuffer)) \
  GL_CALL(void, glBindRenderbuffer, (GLenum target, GLuint renderbuffer), (target, renderbuffer)) \
  GL_CALL(void, glBindSampler, (GLuint unit, GLuint sampler), (unit, sampler)) \
  GL_CALL(void, glBindTexture, (GLenum target, GLuint texture), (target, texture)) \
  GL_CALL(void, glBindTextureUnit, (GLuint unit, GLuint texture), (unit, texture)) \
  GL_CALL(void, glBindVertexArray, (GLuint array), (array)) \
  GL_CALL(void, glBlendColor, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha), (red, green, blue, alpha)) \
  GL_CALL(void, glBlendEquationSeparate, (GLenum modeRGB, GLenum modeAlpha), (modeRGB, modeAlpha)) \
  GL_CALL(void, glBlendFuncSeparate, (GLenum sfactorRGB, GLenum dfactorRGB, GLenum sfactorAlpha, GLenum dfactorAlpha), (sfactorRGB, dfactorRGB, sfactorAlpha, dfactorAlpha)) \
  GL_CALL(void, glBlitFramebuffer, (GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1, GLint dstX0, GLint dstY0, GLint dstX1, GLint dstY1, GLbitfield mask, GLenum filter), (srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1, dstY1, mask, filter)) \
  GL_CALL(void, glBufferData, (GLenum target, GLsizeiptr size, const void *data, GLenum usage), (target, size, data, usage)) \
  GL_CALL(void, glBufferSubData, (GLenum target, GLintptr offset, GLsizeiptr size, const void *data), (target, offset, size, data)) \
  GL_CALL(GLenum, glCheckFramebufferStatus, (GLenum target), (target)) \
  GL_CALL(void, glClear, (GLbitfield mask), (mask)) \
  GL_CALL(void, glClearColor, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha), (red, green, blue, alpha)) \
  GL_CALL(void, glClearDepth, (GLdouble depth), (depth)) \
  GL_CALL(void, glClearStencil, (GLint s), (s)) \
  GL_CALL(GLenum, glClientWaitSync, (GLsync sync, GLbitfield flags, GLuint64 timeout), (sync, flags, timeout)) \
  GL_CALL(void, glClipControl, (GLenum origin, GLenum depth), (origin, depth)) \
  GL_CALL(void, glColorMask, (GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha), (red, green, blue, alpha)) \
  GL_CALL(void, glCompileShader, (GLuint shader), (shader)) \
  GL_CALL(void, glCompressedTexImage2D, (GLenum target, GLint level, GLenum internalformat, GLsizei width, GLsizei height, GLint border, GLsizei imageSize, const void *data), (target, level, internalformat, width, height, border, imageSize, data)) \
  GL_CALL(void, glCompressedTexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format, GLsizei imageSize, const void *data), (target, level, xoffset, yoffset, width, height, format, imageSize, data)) \
  GL_CALL(void, glCreateBuffers, (GLsizei n, GLuint *buffers), (n, buffers)) \
  GL_CALL(GLuint, glCreateProgram, (void), ()) \
  GL_CALL(GLuint, glCreateShader, (GLenum type), (type)) \
  GL_CALL(void, glCreateVertexArrays, (GLsizei n, GLuint *arrays), (n, arrays)) \
  GL_CALL(void, glCullFace, (GLenum mode), (mode)) \
  GL_CALL(void, glDeleteBuffers, (GLsizei n, const GLuint *buffers), (n, buffers)) \
  GL_CALL(void, glDeleteFramebuffers, (GLsizei n, const GLuint *framebuffers), (n, framebuffers)) \
  GL_CALL(void, glDeleteProgram, (GLuint program), (program)) \
  GL_CALL(void, glDeleteRenderbuffers, (GLsizei n, const GLuint *renderbuffers), (n, renderbuffers)) \
  GL_CALL(void, glDeleteSamplers, (GLsizei count, const GLuint *samplers), (count, samplers)) \
  GL_CALL(void, glDeleteShader, (GLuint shader), (shader)) \
  GL_CALL(void, glDeleteSync, (GLsync sync), (sync)) \
  GL_CALL(void, glDeleteTextures, (GLsizei n, const GLuint *textures), (n, textures)) \
  GL_CALL(void, glDeleteVertexArrays, (GLsizei n, const GLuint *arrays), (n, arrays)) \
  GL_CALL(void, glDepthFunc, (GLenum func), (func)) \
  GL_CALL(void, glDepthMask, (GLboolean flag), (flag)) \
  GL_CALL(void, glDepthRange, (GLdouble n, GLdouble f), (n, f)) \
  GL_CALL(void, glDetachShader, (GLuint program, GLuint shader), (program, shader)) \
  GL_CALL(void, glDisable, (GLenum cap), (cap)) \
  GL_CALL(void, glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count)) \
  GL_CALL(void, glDrawBuffer, (GLenum buf), (buf)) \
  GL_CALL(void, glDrawElements, (GLenum mode, GLsizei count, GLenum type, const void *indices), (mode, count, type, indices)) \
  GL_CALL(void, glDrawElementsBaseVertex, (GLenum mode, GLsizei count, GLenum type, const void *indices, GLint basevertex), (mode, count, type, indices, basevertex)) \
  GL_CALL(void, glEnable, (GLenum cap), (cap)) \
  GL_CALL(void, glEnableVertexArrayAttrib, (GLuint vaobj, GLuint index), (vaobj, index)) \
  GL_CALL(GLsync, glFenceSync, (GLenum condition, GLbitfield flags), (condition, flags)) \
  GL_CALL(void, glFramebufferRenderbuffer, (GLenum target, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer), (target, attachment, renderbuffertarget, renderbuffer)) \
  GL_CALL(void, glFramebufferTexture2D, (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level), (target, attachment, textarget, texture, level)) \
  GL_CALL(void, glFrontFace, (GLenum mode), (mode)) \
  GL_CALL(void, glGenBuffers, (GLsizei n, GLuint *buffers), (n, buffers)) \
  GL_CALL(void, glGenFramebuffers, (GLsizei n, GLuint *framebuffers), (n, framebuffers)) \
  GL_CALL(void, glGenRenderbuffers, (GLsizei n, GLuint *renderbuffers), (n, renderbuffers)) \
  GL_CALL(void, glGenSamplers, (GLsizei count, GLuint *samplers), (count, samplers)) \
  GL_CALL(void, glGenTextures, (GLsizei n, GLuint *textures), (n, textures)) \
  GL_CALL(void, glGenVertexArrays, (GLsizei n, GLuint *arrays), (n, arrays)) \
  GL_CALL(void, glGenerateTextureMipmap, (GLuint texture), (texture)) \
  GL_CALL(GLint, glGetAttribLocation, (GLuint program, const GLchar *name), (program, name)) \
  GL_CALL(GLenum, glGetError, (void), ()) \
  GL_CALL(void, glGetFloatv, (GLenum pname, GLfloat *data), (pname, data)) \
  GL_CALL(void, glGetIntegerv, (GLenum pname, GLint *data), (pname, data)) \
  GL_CALL(void, glGetInternalformativ, (GLenum target, GLenum internalformat, GLenum pname, GLsizei count, GLint *params), (target, internalformat, pname, count, params)) \
  GL_CALL(void, glGetProgramInfoLog, (GLuint program, GLsizei bufSize, GLsizei *length, GLchar *infoLog), (program, bufSize, length, infoLog)) \
  GL_CALL(void, glGetProgramiv, (GLuint program, GLenum pname, GLint *params), (program, pname, params)) \
  GL_CALL(void, glGetShaderInfoLog, (GLuint shader, GLsizei bufSize, GLsizei *length, GLchar *infoLog), (shader, bufSize, length, infoLog)) \
  GL_CALL(void, glGetShaderiv, (GLuint shader, GLenum pname, GLint *params), (shader, pname, params)) \
  GL_CALL(const GLubyte *, glGetString, (GLenum name), (name)) \
  GL_CALL(const GLubyte *, glGetStringi, (GLenum name, GLuint index), (name, index)) \
  GL_CALL(GLuint, glGetUniformBlockIndex, (GLuint program, const GLchar *uniformBlockName), (program, uniformBlockName)) \
  GL_CALL(GLint, glGetUniformLocation, (GLuint program, const GLchar *name), (program, name)) \
  GL_CALL(void, glLinkProgram, (GLuint program), (program)) \
  GL_CALL(void, glNamedBufferData, (GLuint buffer, GLsizeiptr size, const void *data, GLenum usage), (buffer, size, data, usage)) \
  GL_CALL(void, glNamedBufferSubData, (GLuint buffer, GLintptr offset, GLsizeiptr size, const void *data), (buffer, offset, size, data)) \
  GL_CALL(void, glPixelStorei, (GLenum pname, GLint param), (pname, param)) \
  GL_CALL(void, glPolygonMode, (GLenum face, GLenum mode), (face, mode)) \
  GL_CALL(void, glPolygonOffset, (GLfloat factor, GLfloat units), (factor, units)) \
  GL_CALL(void, glProgramUniform1i, (GLuint program, GLint location, GLint v0), (program, location, v0)) \
  GL_CALL(void, glReadBuffer, (GLenum src), (src)) \
  GL_CALL(void, glReadPixels, (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void *pixels), (x, y, width, height, format, type, pixels)) \
  GL_CALL(void, glRenderbufferStorage, (GLenum target, GLenum internalformat, GLsizei width, GLsizei height), (target, internalformat, width, height)) \
  GL_CALL(void, glRenderbufferStorageMultisample, (GLenum target, GLsizei samples, GLenum internalformat, GLsizei width, GLsizei height), (target, samples, internalformat, width, height)) \
  GL_CALL(void, glSamplerParameterf, (GLuint sampler, GLenum pname, GLfloat param), (sampler, pname, param)) \
  GL_CALL(void, glSamplerParameterfv, (GLuint sampler, GLenum pname, const GLfloat *param), (sampler, pname, param)) \
  GL_CALL(void, glSamplerParameteri, (GLuint sampler, GLenum pname, GLint param), (sampler, pname, param)) \
  GL_CALL(void, glScissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height)) \
  GL_CALL(void, glShaderSource, (GLuint shader, GLsizei count, const GLchar *const *string, const GLint *length), (shader, count, string, length)) \
  GL_CALL(void, glStencilFuncSeparate, (GLenum face, GLenum func, GLint ref, GLuint mask), (face, func, ref, mask)) \
  GL_CALL(void, glStencilMask, (GLuint mask), (mask)) \
  GL_CALL(void, glStencilOpSeparate, (GLenum face, GLenum sfail, GLenum dpfail, GLenum dppass), (face, sfail, dpfail, dppass)) \
  GL_CALL(void, glTexImage2D, (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border, GLenum format, GLenum type, const void *pixels), (target, level, internalformat, width, height, border, format, type, pixels)) \
  GL_CALL(void, glTexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param)) \
  GL_CALL(void, glTexParameteriv, (GLenum target, GLenum pname, const GLint *params), (target, pname, params)) \
  GL_CALL(void, glTexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format, GLenum type, const void *pixels), (target, level, xoffset, yoffset, width, height, format, type, pixels)) \
  GL_CALL(void, glTextureParameteri, (GLuint texture, GLenum pname, GLint param), (texture, pname, param)) \
  GL_CALL(void, glUniform1f, (GLint location, GLfloat v0), (location, v0)) \
  GL_CALL(void, glUniform1i, (GLint location, GLint v0), (location, v0)) \
  GL_CALL(void, glUniform2f, (GLint location, GLfloat v0, GLfloat v1), (location, v0, v1)) \
  GL_CALL(void, glUniform3f, (GLint location, GLfloat v0, GLfloat v1, GLfloat v2), (location, v0, v1, v2)) \
  GL_CALL(void, glUniform4fv, (GLint location, GLsizei count, const GLfloat *value), (location, count, value)) \
  GL_CALL(void, glUniformBlockBinding, (GLuint program, GLuint uniformBlockIndex, GLuint uniformBlockBinding), (program, uniformBlockIndex, uniformBlockBinding)) \
  GL_CALL(void, glUniformMatrix3fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat *value), (location, count, transpose, value)) \
  GL_CALL(void, glUniformMatrix4fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat *value), (location, count, transpose, value)) \
  GL_CALL(void, glUseProgram, (GLuint program), (program)) \
  GL_CALL(void, glVertexArrayAttribBinding, (GLuint vaobj, GLuint attribindex, GLuint bindingindex), (vaobj, attribindex, bindingindex)) \
  GL_CALL(void, glVertexArrayAttribFormat, (GLuint vaobj, GLuint attribindex, GLint size, GLenum type, GLboolean normalized, GLuint relativeoffset), (vaobj, attribindex, size, type, normalized, relativeoffset)) \
  GL_CALL(void, glVertexArrayElementBuffer, (GLuint vaobj, GLuint buffer), (vaobj, buffer)) \
  GL_CALL(void, glVertexArrayVertexBuffer, (GLuint vaobj, GLuint bindingindex, GLuint buffer, GLintptr offset, GLsizei stride), (vaobj, bindingindex, buffer, offset, stride)) \
  GL_CALL(void, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))
