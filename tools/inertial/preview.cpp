#include "tools/inertial/preview.h"

#include <GL/freeglut.h>
#include <GL/glu.h>

#include "tools/inertial/previewstate.h"

namespace inertial {

namespace {

constexpr int kSphereSlices = 250;

// GLUT callbacks carry no user data: the window's state lives here.
const ToolState* g_tool = nullptr;  // not owned
PreviewState g_view;

void drawAxes(float x, float y, float z)
{
    const float half = g_view.distance;
    glColor3f(0.0f, 0.0f, 1.0f);
    glBegin(GL_LINES);
    glVertex3f(x, y - half, z);
    glVertex3f(x, y + half, z);
    glVertex3f(x - half, y, z);
    glVertex3f(x + half, y, z);
    glVertex3f(x, y, z - half);
    glVertex3f(x, y, z + half);
    glEnd();
}

void drawMarker(float x, float y, float z)
{
    glColor3f(1.0f, 0.0f, 0.0f);
    glBegin(GL_POINTS);
    glVertex3f(x, y, z);
    glEnd();
    if (g_view.showAxes) drawAxes(x, y, z);
}

// The mesh's triangles. In faces mode they are lit by a light by the eye, each with its own
// normal, so that the shape reads; a flat silhouette of one green shows nothing of it. The depth
// test keeps the near faces in front. Points and lines are drawn as they always were.
void drawMesh()
{
    GLint mode[2] = {GL_LINE, GL_LINE};
    glGetIntegerv(GL_POLYGON_MODE, mode);
    const bool faces = mode[0] == GL_FILL;
    if (faces) {
        glEnable(GL_LIGHTING);
        glEnable(GL_DEPTH_TEST);
    }
    const std::vector<float>& corners = g_tool->triangleVertices;  // one triangle per 9 floats
    glBegin(GL_TRIANGLES);
    for (std::size_t i = 0; i + 9 <= corners.size(); i += 9) {
        if (faces) {
            const float* a = &corners[i];
            const float* b = &corners[i + 3];
            const float* c = &corners[i + 6];
            const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
            // Unnormalised: GL_NORMALIZE scales it.
            glNormal3f(u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]);
        }
        for (int k = 0; k < 9; k += 3) glVertex3fv(&corners[i + k]);
    }
    glEnd();
    if (faces) {
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
    }
}

// The bounding sphere, 1.02 times the radius, as a veil over the mesh: drawn
// after it, blended at the alpha of its colour, and not hiding what lies
// behind it from the depth test. Then the polygon mode the keys chose.
void drawSphere(GLint mode)
{
    if (g_tool->boundingRadius > 0.0f) {
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(0.9f, 0.9f, 0.9f, 0.1f);
        // 250 by 250: freeglut indexes a sphere's vertices with 16 bits, and
        // past about 65 000 vertices the indices wrap and the sphere breaks up.
        glutSolidSphere(g_tool->boundingRadius * 1.02, kSphereSlices, kSphereSlices);
        glDisable(GL_BLEND);
    }
    glPolygonMode(GL_FRONT_AND_BACK, mode);
}

void display()
{
    // Drawn in local units (the input's over localScale), as the mesh is.
    const Vec3d input = centreOfMassDouble(*g_tool);
    Vec3 centre;
    for (int k = 0; k < 3; ++k) centre[k] = static_cast<float>(input[k] / g_tool->localScale);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -eyeDistance(g_view));
    glRotatef(static_cast<float>(g_view.rotX), 1.0f, 0.0f, 0.0f);
    glRotatef(static_cast<float>(g_view.rotY), 0.0f, 1.0f, 0.0f);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor3f(0.0f, 1.0f, 0.0f);
    glPushMatrix();
    if (g_view.shiftToCentre) glTranslatef(-centre[0], -centre[1], -centre[2]);
    // With the sphere on, the mesh is drawn in blue lines (whatever keys 1 to 3 chose).
    GLint mode[2] = {GL_LINE, GL_LINE};
    if (g_view.showSphere) {
        glGetIntegerv(GL_POLYGON_MODE, mode);
        glColor4f(0.0f, 0.0f, 1.0f, 1.0f);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    }
    // The mesh as moved to its centre of mass.
    drawMesh();
    if (g_view.showSphere) drawSphere(mode[0]);
    // The origin is the centre of mass of the drawn mesh; the centre marker
    // sits where the centre of mass was in the input file's coordinates.
    if (g_view.showOrigin) drawMarker(0.0f, 0.0f, 0.0f);
    if (g_view.showCentre) drawMarker(centre[0], centre[1], centre[2]);
    glPopMatrix();
    glFlush();
    glutSwapBuffers();
}

void reshape(int width, int height)
{
    if (height == 0) height = 1;  // a window folded to no height: keep the aspect finite
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double nearest = g_view.distance / static_cast<double>(kReferenceDistance);
    gluPerspective(45.0, static_cast<double>(width) / height, nearest, 40.0 * g_view.distance);
    glMatrixMode(GL_MODELVIEW);
}

void keyboard(unsigned char key, int, int)
{
    const PreviewAction action = previewKey(g_view, key);
    switch (action) {
    case PreviewAction::Quit:
        glutLeaveMainLoop();
        break;
    case PreviewAction::PolygonPoint:
    case PreviewAction::PolygonLine:
    case PreviewAction::PolygonFill:
        glPolygonMode(GL_FRONT_AND_BACK, action == PreviewAction::PolygonPoint  ? GL_POINT
                                         : action == PreviewAction::PolygonLine ? GL_LINE
                                                                                : GL_FILL);
        glutPostRedisplay();
        break;
    case PreviewAction::Redraw:
        glutPostRedisplay();
        break;
    case PreviewAction::FullScreen:
        glutFullScreen();
        break;
    case PreviewAction::Resize:
        glutReshapeWindow(500, 500);
        break;
    case PreviewAction::None:
        break;
    }
}

void mouse(int button, int state, int x, int y)
{
    // freeglut reports the wheel as buttons 3 (up) and 4 (down).
    const MouseButton which = button == GLUT_LEFT_BUTTON    ? MouseButton::Left
                              : button == GLUT_RIGHT_BUTTON ? MouseButton::Right
                              : button == 3                 ? MouseButton::WheelUp
                              : button == 4                 ? MouseButton::WheelDown
                                                            : MouseButton::Other;
    previewMouse(g_view, which, state == GLUT_DOWN, x, y);
    glutPostRedisplay();
}

void motion(int x, int y)
{
    if (previewMotion(g_view, x, y)) glutPostRedisplay();
}

void initGL()
{
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glDisable(GL_CULL_FACE);
    glPointSize(6.0f);
    glEnable(GL_POINT_SMOOTH);
    glLineWidth(1.0f);
    glEnable(GL_LINE_SMOOTH);
    // For faces mode: lights fixed to the eye (placed while the model-view matrix is the
    // identity), both sides lit so that an inward-wound or open mesh still shows, the colour as
    // material. A key light from the upper left and a weak fill from the lower right: faces
    // turned towards the eye differ by how they lean, so the shape reads; a light along the
    // view would light them all alike.
    const GLfloat key[4] = {-0.55f, 0.65f, 0.5f, 0.0f};
    const GLfloat keyColour[4] = {0.85f, 0.85f, 0.85f, 1.0f};
    const GLfloat fill[4] = {0.6f, -0.4f, 0.7f, 0.0f};
    const GLfloat fillColour[4] = {0.25f, 0.25f, 0.25f, 1.0f};
    const GLfloat white[4] = {0.35f, 0.35f, 0.35f, 1.0f};
    const GLfloat dim[4] = {0.12f, 0.12f, 0.12f, 1.0f};
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glLightfv(GL_LIGHT0, GL_POSITION, key);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, keyColour);
    glLightfv(GL_LIGHT0, GL_SPECULAR, white);
    glLightfv(GL_LIGHT1, GL_POSITION, fill);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, fillColour);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, dim);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, white);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 24.0f);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_NORMALIZE);
    glDepthFunc(GL_LEQUAL);
}

}  // namespace

void runPreview(const ToolState& state, const char* programName)
{
    g_tool = &state;
    startView(g_view, state.boundingRadius);
    int argc = 1;
    char* argv[] = {const_cast<char*>(programName), nullptr};
    glutInit(&argc, argv);
    // Closing the window or a quit key ends the loop; the program then returns 0.
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);  // depth for faces mode
    glutInitWindowSize(500, 500);
    glutInitWindowPosition(10, 10);
    glutCreateWindow("wiev");
    glutDisplayFunc(display);
    glutReshapeFunc(reshape);
    glutKeyboardFunc(keyboard);
    glutMouseFunc(mouse);
    glutMotionFunc(motion);
    initGL();
    glutMainLoop();
    g_tool = nullptr;
}

}  // namespace inertial
