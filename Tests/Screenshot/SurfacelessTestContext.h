/*
 * Makes an OpenGL context current with no window or surface, then gives tests a
 * renderbuffer-backed framebuffer to draw into and read from. Construction can stop early, so a
 * test checks IsValid before it makes a framebuffer. One framebuffer exists at a time, and its GL
 * calls need this context current on the calling thread.
 */
#pragma once
// A surfaceless EGL context on Mesa for the read-back tests, with a framebuffer object standing for
// the window's back buffer (single- or multisampled).
#include <EGL/egl.h>
#include <EGL/eglext.h>
// Has to come before the GL headers, which declare the framebuffer functions used below only when
// it is set.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

class SurfacelessTestContext
{
public:
    SurfacelessTestContext()
    {
        auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay == nullptr)
            return;
        m_Display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (m_Display == EGL_NO_DISPLAY || !eglInitialize(m_Display, nullptr, nullptr))
            return;
        // EGL creates OpenGL ES contexts unless desktop OpenGL is bound first on this thread.
        eglBindAPI(EGL_OPENGL_API);
        const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        // With no matching config, null is passed on, which asks for a context without a config; a
        // driver that refuses leaves IsValid false.
        if (!eglChooseConfig(m_Display, configAttributes, &config, 1, &count) || count < 1)
            config = nullptr;
        m_Context = eglCreateContext(m_Display, config, EGL_NO_CONTEXT, nullptr);
        if (m_Context == EGL_NO_CONTEXT || !eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_Context))
            m_Context = EGL_NO_CONTEXT;
    }
    ~SurfacelessTestContext()
    {
        // Goes first because deleting GL objects needs the context still current.
        DestroyWindowFramebuffer();
        if (m_Context != EGL_NO_CONTEXT)
        {
            eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(m_Display, m_Context);
        }
        if (m_Display != EGL_NO_DISPLAY)
            eglTerminate(m_Display);
    }
    bool IsValid() const { return m_Context != EGL_NO_CONTEXT; }

    // The framebuffer the player draws into instead of the window; bound for reading and drawing.
    GLuint MakeWindowFramebuffer(int width, int height, int samples)
    {
        DestroyWindowFramebuffer();
        glGenRenderbuffers(1, &m_Renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_Renderbuffer);
        // 0 or 1 gives single-sampled storage, 4 a multisampled one that must be resolved by a
        // blit before glReadPixels.
        if (samples > 1)
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
        else
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glGenFramebuffers(1, &m_Framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_Renderbuffer);
        // A failed check marks the test failed but still returns the name.
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), (GLenum)GL_FRAMEBUFFER_COMPLETE);
        glViewport(0, 0, width, height);
        return m_Framebuffer;
    }
    void DestroyWindowFramebuffer()
    {
        // Zero means nothing to delete, so repeated calls, or one after failed construction, make
        // no GL call.
        if (m_Framebuffer != 0)
        {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glDeleteFramebuffers(1, &m_Framebuffer);
            glDeleteRenderbuffers(1, &m_Renderbuffer);
            m_Framebuffer = m_Renderbuffer = 0;
        }
    }

private:
    EGLDisplay m_Display = EGL_NO_DISPLAY;
    EGLContext m_Context = EGL_NO_CONTEXT;
    GLuint m_Framebuffer = 0;
    GLuint m_Renderbuffer = 0;
};
