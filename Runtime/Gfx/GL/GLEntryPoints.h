#pragma once
// The OpenGL entry points the device calls, looked up by name through the context layer (nothing
// links libGL). Extension entry points keep their extension names; one the driver lacks stays
// null, and the device calls it only when the capability that needs it is reported.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>

// The functions every OpenGL since 1.1 has (the load fails without any of them).
#define KAVRA_GL_CORE_FUNCTIONS(X)                                                                                    \
    X(glGetString) X(glGetError) X(glGetIntegerv) X(glGetFloatv) X(glGetBooleanv) X(glEnable) X(glDisable)           \
    X(glIsEnabled) X(glClear) X(glClearColor) X(glClearDepth) X(glClearStencil) X(glColorMask) X(glDepthMask)         \
    X(glDepthFunc) X(glViewport) X(glScissor) X(glFlush) X(glFinish) X(glMatrixMode) X(glLoadIdentity)                \
    X(glLoadMatrixf) X(glMultMatrixf) X(glLightfv) X(glLightf) X(glGetLightfv) X(glLightModelf) X(glLightModeli)      \
    X(glLightModelfv) X(glMaterialfv) X(glMaterialf) X(glGetMaterialfv) X(glColorMaterial) X(glColor4fv)              \
    X(glColor4f) X(glFogi) X(glFogf) X(glFogfv) X(glHint) X(glFrontFace) X(glCullFace) X(glPolygonMode)               \
    X(glPolygonOffset) X(glTexGenfv) X(glAlphaFunc) X(glBlendFunc) X(glStencilFunc) X(glStencilOp) X(glStencilMask)   \
    X(glReadPixels) X(glPixelStorei) X(glBegin) X(glEnd) X(glVertex3f) X(glNormal3f) X(glTexCoord2f)                  \
    X(glTexCoord3f) X(glVertexPointer) X(glColorPointer) X(glNormalPointer) X(glTexCoordPointer)                      \
    X(glEnableClientState) X(glDisableClientState) X(glDrawArrays) X(glDrawElements) X(glBindTexture)                 \
    X(glGenTextures) X(glDeleteTextures) X(glTexImage2D) X(glTexSubImage2D) X(glTexParameteri) X(glTexEnvi)           \
    X(glReadBuffer) X(glDrawBuffer) X(glGetTexLevelParameteriv) X(glPushAttrib) X(glPopAttrib) X(glIsTexture)        \
    X(glCopyTexSubImage2D) X(glGetTexImage)

// Core texture-environment functions of the fixed-function texture units and combiners.
#define KAVRA_GL_TEXENV_FUNCTIONS(X) X(glTexEnvf) X(glTexEnvfv) X(glTexGeni) X(glTexParameterf)

// Extension and later-version entry points, by the names the device asks for.
#define KAVRA_GL_EXTENSION_FUNCTIONS(X)                                                                               \
    X(glActiveTextureARB) X(glClientActiveTextureARB) X(glMultiTexCoord3fARB) X(glMultiTexCoord4fARB)                 \
    X(glMultiTexCoord3fvARB) X(glMultiTexCoord4fvARB) X(glBlendColor) X(glBlendFuncSeparateEXT) X(glBlendEquation)    \
    X(glBlendEquationSeparateEXT) X(glDeleteProgramsARB) X(glGenProgramsARB) X(glBindProgramARB)                      \
    X(glProgramLocalParameter4fvARB) X(glProgramEnvParameter4fvARB) X(glProgramLocalParameter4fARB)                   \
    X(glProgramEnvParameter4fARB) X(glProgramStringARB) X(glGetProgramEnvParameterfvARB) X(glCompressedTexImage2DARB) \
    X(glCompressedTexSubImage2DARB) X(glTexImage3D) X(glGenFencesAPPLE) X(glDeleteFencesAPPLE) X(glSetFenceAPPLE)     \
    X(glIsFenceAPPLE) X(glTestFenceAPPLE) X(glFinishFenceAPPLE) X(glFinishObjectAPPLE) X(glTestObjectAPPLE)           \
    X(glBufferParameteriAPPLE) X(glFlushMappedBufferRangeAPPLE) X(glGenBuffersARB) X(glDeleteBuffersARB)              \
    X(glBufferDataARB) X(glBindBufferARB) X(glMapBufferARB) X(glUnmapBufferARB) X(glBufferSubDataARB)                 \
    X(glMapBufferRange) X(glGetProgramivARB) X(glVertexAttribPointerARB) X(glEnableVertexAttribArrayARB)              \
    X(glDisableVertexAttribArrayARB) X(glGenQueriesARB) X(glBeginQueryARB) X(glEndQueryARB)                           \
    X(glGetQueryObjectivARB) X(glGetQueryObjectuivARB) X(glDeleteQueriesARB) X(glGetQueryObjecti64vEXT)               \
    X(glGetQueryObjectui64vEXT) X(glFenceSync) X(glDeleteSync) X(glClientWaitSync) X(glCreateProgramObjectARB)        \
    X(glCreateShaderObjectARB) X(glShaderSourceARB) X(glCompileShaderARB) X(glAttachObjectARB) X(glLinkProgramARB)    \
    X(glUseProgramObjectARB) X(glDeleteObjectARB) X(glGetHandleARB) X(glGetInfoLogARB) X(glGetActiveAttribARB)        \
    X(glGetActiveUniformARB) X(glGetUniformLocationARB) X(glGetAttribLocationARB) X(glGetObjectParameterivARB)        \
    X(glUniform1fvARB) X(glUniform2fvARB) X(glUniform3fvARB) X(glUniform4fvARB) X(glUniformMatrix4fvARB)              \
    X(glUniform1ivARB) X(glUniform2ivARB) X(glUniform3ivARB) X(glUniform4ivARB) X(glGenFramebuffersEXT)               \
    X(glBindFramebufferEXT) X(glGenRenderbuffersEXT) X(glBindRenderbufferEXT) X(glRenderbufferStorageEXT)             \
    X(glFramebufferRenderbufferEXT) X(glFramebufferTexture2DEXT) X(glCheckFramebufferStatusEXT)                       \
    X(glDeleteFramebuffersEXT) X(glDeleteRenderbuffersEXT) X(glGenerateMipmapEXT) X(glDrawBuffersARB)                 \
    X(glBlitFramebufferEXT) X(glRenderbufferStorageMultisampleEXT) X(glStencilFuncSeparate) X(glStencilOpSeparate)   \
    X(glGetCompressedTexImageARB)

struct GLEntryPoints
{
#define KAVRA_GL_DECLARE(name) decltype(&::name) name = nullptr;
    KAVRA_GL_CORE_FUNCTIONS(KAVRA_GL_DECLARE)
    KAVRA_GL_TEXENV_FUNCTIONS(KAVRA_GL_DECLARE)
    KAVRA_GL_EXTENSION_FUNCTIONS(KAVRA_GL_DECLARE)
#undef KAVRA_GL_DECLARE
};

// The table the device calls through; filled by LoadGLEntryPoints.
extern GLEntryPoints gGL;

typedef void* GLProcLookup(const char* name);
// Fills the table through lookup; false (with the first missing name in missing) when a core
// function is absent. Missing extension functions are left null and not reported.
bool LoadGLEntryPoints(GLProcLookup* lookup, const char** missing);
bool AreGLEntryPointsLoaded();
