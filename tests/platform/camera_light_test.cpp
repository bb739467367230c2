// Camera and light records, the current camera and the lighting switch.
#include <gtest/gtest.h>

#include "engine/platform/Camera.h"
#include "engine/platform/Light.h"

namespace {

// Compares within gtest's float tolerance of four units in the last place. The expectations are
// non-fatal, so one call can report several wrong components, and a failure names the line in
// here, not the caller's.
void expectFloat3(const ORVA_Float3& v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

TEST(CameraTest, DefaultsAndStoredValues) {
    Camera c;
    EXPECT_EQ(c.getMode(), 0);
    expectFloat3(c.getEye(), 0, 0, 0);
    expectFloat3(c.getTarget(), 0, 0, 0);
    expectFloat3(c.getUp(), 0, 1, 0);
    c.setMode(2);
    EXPECT_EQ(c.getMode(), 2);  // stored unchanged; anything but 1 is Euler mode
    c.setEye(ORVA_Float3{1, 2, 3});
    c.setTarget(ORVA_Float3{4, 5, 6});
    c.setUp(ORVA_Float3{0, 0, 1});
    expectFloat3(c.getEye(), 1, 2, 3);
    expectFloat3(c.getTarget(), 4, 5, 6);
    expectFloat3(c.getUp(), 0, 0, 1);
}

// Camera::current(camera, flag) returns whichever camera is current once the call is done. Flag 1
// assigns first, while 0 and 2 ignore the pointer and only read.
TEST(CameraTest, CurrentCameraChangesOnlyWithFlagOne) {
    Camera a, b;
    Camera::setCurrent(&a);
    EXPECT_EQ(Camera::getCurrent(), &a);
    EXPECT_EQ(Camera::current(&b, 0), &a);
    EXPECT_EQ(Camera::current(&b, 2), &a);
    EXPECT_EQ(Camera::current(nullptr, 0), &a);
    EXPECT_EQ(Camera::current(&b, 1), &b);
    EXPECT_EQ(Camera::getCurrent(), &b);
    // Null with flag 1 is a real assignment: it leaves no current camera.
    EXPECT_EQ(Camera::current(nullptr, 1), nullptr);
    // The current camera is static and outlives this test, while a and b are locals, so neither
    // may stay registered.
    Camera::setCurrent(nullptr);
}

TEST(LightTest, NumbersOutsideOneToEightGiveLightOne) {
    EXPECT_EQ(Light::getCount(), 8);
    for (uint16_t n : {0, 9, 100, 65535}) EXPECT_EQ(Light::get(n), Light::get(1)) << n;
    // For n = 2 both checks compare with light 1; from 3 on, the second also tells each light from
    // its lower neighbour.
    for (uint16_t n = 2; n <= 8; ++n) {
        EXPECT_NE(Light::get(n), Light::get(1));
        EXPECT_NE(Light::get(n), Light::get(n - 1));
    }
}

// Lights are shared per number for the whole process, so this holds only while no earlier test
// writes light 7 or leaves the lighting switch on.
TEST(LightTest, NeverChangedLightIsWhiteDirectionalAtOriginAndOff) {
    Light* l = Light::get(7);
    expectFloat3(l->getPosition(), 0, 0, 0);
    expectFloat3(l->getAmbient(), 1, 1, 1);
    expectFloat3(l->getDiffuse(), 1, 1, 1);
    expectFloat3(l->getSpecular(), 1, 1, 1);
    EXPECT_EQ(l->isDirectional(), 1);
    EXPECT_EQ(l->isEnabled(), 0);
    EXPECT_EQ(Light::isLightingEnabled(), 0);
}

TEST(LightTest, SettersStoreValuesUnchanged) {
    Light* l = Light::get(3);
    l->setPosition(ORVA_Float3{1, -2, 3});
    l->setAmbient(ORVA_Float3{0.1f, 0.2f, 0.3f});
    l->setDiffuse(ORVA_Float3{0.4f, 0.5f, 0.6f});
    l->setSpecular(ORVA_Float3{0.7f, 0.8f, 0.9f});
    l->setEnabled(2);
    // The setter returns the light itself, so calls can be chained; the 2 is stored as it is, not
    // reduced to 1.
    EXPECT_EQ(l->setDirectional(2), l);
    expectFloat3(Light::get(3)->getPosition(), 1, -2, 3);
    expectFloat3(Light::get(3)->getAmbient(), 0.1f, 0.2f, 0.3f);
    expectFloat3(Light::get(3)->getDiffuse(), 0.4f, 0.5f, 0.6f);
    expectFloat3(Light::get(3)->getSpecular(), 0.7f, 0.8f, 0.9f);
    EXPECT_EQ(l->isEnabled(), 2);
    EXPECT_EQ(l->isDirectional(), 2);
    expectFloat3(Light::get(4)->getPosition(), 0, 0, 0);  // the others untouched
}

// lighting(value, flag) stores the value only for flag 1 and returns the setting in force
// afterwards, so lighting(1, 0) still gives the 2 set before.
TEST(LightTest, LightingSwitchSetOrGet) {
    Light::setLightingEnabled(2);
    EXPECT_EQ(Light::isLightingEnabled(), 2);
    EXPECT_EQ(Light::lighting(1, 0), 2);
    EXPECT_EQ(Light::lighting(1, 2), 2);
    EXPECT_EQ(Light::lighting(1, 1), 1);
    // Also puts the switch back to 0, which the default-state test expects if it runs later in the
    // same process.
    EXPECT_EQ(Light::lighting(0, 1), 0);
    EXPECT_EQ(Light::isLightingEnabled(), 0);
}

}  // namespace
