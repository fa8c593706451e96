// meshview: renders one mesh file with Coin into a PNG picture, for looking at the shipped
// meshes (a contact sheet is assembled from several pictures). Needs an X display; Xvfb will do.
//
//   meshview MESH.wrl OUT.png [--size PIXELS] [--from X Y Z] [--turn AX AY AZ ANGLE]
//
// The camera looks at the mesh from direction (X, Y, Z) (default 1 0.8 1.4), with +y up; --turn
// first turns the mesh (axis and angle in radians, applied in order), as the programs turn it.
#include "shell/windowsystem_backend.h"

#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoDirectionalLight.h>
#include <GL/gl.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoRotation.h>
#include <Inventor/nodes/SoSeparator.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: meshview MESH.wrl OUT.png [--size PIXELS] [--from X Y Z] "
                             "[--turn AX AY AZ ANGLE]...\n");
        return 2;
    }
    SoDB::init();
    int size = 320;
    SbVec3f from(1, 0.8f, 1.4f);
    SbRotation turn;
    for (int i = 3; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--size" && i + 1 < argc) {
            size = std::atoi(argv[++i]);
        } else if (option == "--from" && i + 3 < argc) {
            from.setValue(std::atof(argv[i + 1]), std::atof(argv[i + 2]), std::atof(argv[i + 3]));
            i += 3;
        } else if (option == "--turn" && i + 4 < argc) {
            const SbVec3f axis(std::atof(argv[i + 1]), std::atof(argv[i + 2]), std::atof(argv[i + 3]));
            turn *= SbRotation(axis, static_cast<float>(std::atof(argv[i + 4])));
            i += 4;
        } else {
            std::fprintf(stderr, "meshview: unknown option %s\n", argv[i]);
            return 2;
        }
    }

    SoInput input;
    if (!input.openFile(argv[1])) return 1;
    SoSeparator* mesh = SoDB::readAll(&input);
    if (!mesh) {
        std::fprintf(stderr, "meshview: cannot read %s\n", argv[1]);
        return 1;
    }

    auto* root = new SoSeparator;
    root->ref();
    // Coin's render action leaves depth testing to the window binding, and the bare GLUT window
    // of renderToPng does not turn it on: without this, faces drawn later paint over nearer ones.
    auto* depth = new SoCallback;
    depth->setCallback([](void*, SoAction* action) {
        if (action->isOfType(SoGLRenderAction::getClassTypeId())) glEnable(GL_DEPTH_TEST);
    });
    root->addChild(depth);
    auto* camera = new SoPerspectiveCamera;
    root->addChild(camera);
    // A key light from the viewer's upper left and a weaker fill from the other side.
    auto* key = new SoDirectionalLight;
    key->direction.setValue(-from[0] + 0.6f, -from[1] - 0.8f, -from[2]);
    root->addChild(key);
    auto* fill = new SoDirectionalLight;
    fill->direction.setValue(from[0], -0.3f, from[2] * 0.2f);
    fill->intensity = 0.45f;
    root->addChild(fill);
    auto* rotation = new SoRotation;
    rotation->rotation = turn;
    root->addChild(rotation);
    root->addChild(mesh);

    camera->position = from;
    camera->pointAt(SbVec3f(0, 0, 0), SbVec3f(0, 1, 0));
    camera->viewAll(root, SbViewportRegion(static_cast<short>(size), static_cast<short>(size)));
    const bool written = windowsystem::renderToPng(root, size, size, argv[2]);
    root->unref();
    return written ? 0 : 1;
}
