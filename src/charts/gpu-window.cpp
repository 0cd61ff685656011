// Loaded only where chart pages run in the App's process on Wayland, so that nothing else maps the OpenGL
// widgets: a hidden GL child makes Qt composite `window` on the GPU from its making, as a chart page's web
// view needs. Added to a window made without it, the first web view would have Qt make the window anew,
// which a Wayland compositor places anew on the screen.
#include <QOpenGLWidget>

extern "C" Q_DECL_EXPORT void talvixComposeOnGpu(QWidget *window)
{
    auto *composition = new QOpenGLWidget(window);
    composition->setObjectName(QStringLiteral("gpuComposition"));
    composition->hide();
}
