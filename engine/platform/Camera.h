#pragma once
// Viewpoint in Euler mode (angles in target, eye the world offset) or
// look-at mode (mode 1). One camera at a time is current.
#include <cstdint>

#include "engine/core/Float3.h"

class Camera {
public:
    Camera();

    uint8_t getMode() const { return mode; }
    void setMode(uint8_t m) { mode = m; }
    ORVA_Float3 getEye() const { return eye; }
    void setEye(const ORVA_Float3& e) { eye = e; }
    ORVA_Float3 getTarget() const { return target; }
    void setTarget(const ORVA_Float3& t) { target = t; }
    ORVA_Float3 getUp() const { return up; }
    void setUp(const ORVA_Float3& u) { up = u; }

    // Not owned; must outlive its time as current camera.
    static void setCurrent(Camera* camera);
    static Camera* getCurrent();
    // Makes camera current only when set is exactly 1; returns the current one.
    static Camera* current(Camera* camera, uint8_t set);

private:
    uint8_t mode;
    ORVA_Float3 eye;
    ORVA_Float3 target;
    ORVA_Float3 up;
};
