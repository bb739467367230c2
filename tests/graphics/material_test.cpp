/*
 * Checks that Material starts with fixed defaults, returns to them on reset(), limits alpha and
 * shininess to 0..1, and only refers to its texture. The tests go through setters and getters
 * alone and draw nothing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/graphics/Material.h"
#include "engine/graphics/Texture.h"

namespace {

void expectColour(const ORVA_Float3& c, float r, float g, float b) {
    EXPECT_FLOAT_EQ(c.x, r);
    EXPECT_FLOAT_EQ(c.y, g);
    EXPECT_FLOAT_EQ(c.z, b);
}

TEST(Material, DefaultsAndReset) {
    Material m;
    EXPECT_EQ(m.getTexture(), nullptr);
    expectColour(m.getColour(), 1, 1, 1);
    expectColour(m.getAmbient(), 0.2f, 0.2f, 0.2f);
    expectColour(m.getDiffuse(), 0.8f, 0.8f, 0.8f);
    expectColour(m.getSpecular(), 0, 0, 0);
    expectColour(m.getEmission(), 0, 0, 0);
    EXPECT_EQ(m.getShininess(), 0.0f);
    EXPECT_EQ(m.getAlpha(), 1.0f);

    m.setColour(ORVA_Float3{0.1f, 0.2f, 0.3f});
    m.setAmbient(ORVA_Float3{-1, 2, 3});  // stored unchanged
    m.setAlpha(0.5f);
    expectColour(m.getAmbient(), -1, 2, 3);
    // Colour, ambient and alpha all differ from their defaults here, so a field that reset()
    // missed would show.
    m.reset();
    expectColour(m.getColour(), 1, 1, 1);
    expectColour(m.getAmbient(), 0.2f, 0.2f, 0.2f);
    EXPECT_EQ(m.getAlpha(), 1.0f);
}

// NaN fails both "less than 0" and "greater than 1", so a clamp built from those two tests would
// let it through; it has to end up as 0.
TEST(Material, ShininessAndAlphaClampToUnitRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float in, out;
    } cases[] = {{-0.5f, 0}, {1.5f, 1}, {nan, 0}, {0.25f, 0.25f}, {0, 0}, {1, 1}, {inf, 1}, {-inf, 0}};
    for (const Case& c : cases) {
        Material m;
        m.setAlpha(c.in);
        m.setShininess(c.in);
        EXPECT_EQ(m.getAlpha(), c.out) << c.in;
        EXPECT_EQ(m.getShininess(), c.out) << c.in;
    }
}

// The texture is declared outside the block so that it can still be read after the Material's
// destructor has run.
TEST(Material, DestructionLeavesTheTextureAliveAndNullIsStored) {
    Texture t;
    {
        Material m;
        m.setTexture(nullptr);
        EXPECT_EQ(m.getTexture(), nullptr);
        // An empty texture is cleared by its upload and stays usable.
        m.setTexture(&t);
        EXPECT_EQ(m.getTexture(), &t);
    }
    EXPECT_EQ(t.getId(), 0u);
    EXPECT_EQ(t.getWidth(), 0u);
}

}  // namespace
