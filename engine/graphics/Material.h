#pragma once
// Surface description for the fixed-function renderer: one texture (not
// owned), base colour, the four lighting colours, shininess factor, alpha.
#include "engine/core/Float3.h"

class Texture;

class Material {
public:
    Material();
    ~Material();

    // Every field to its default: no texture, colour (1, 1, 1), ambient 0.2,
    // diffuse 0.8, specular and emission 0, shininess 0, alpha 1.
    void reset();

    // A non-null texture is uploaded first (once); null is stored as well.
    void setTexture(Texture* texture);
    Texture* getTexture() const { return texture; }

    void setColour(const ORVA_Float3& c) { colour = c; }
    void setAmbient(const ORVA_Float3& c) { ambient = c; }
    void setDiffuse(const ORVA_Float3& c) { diffuse = c; }
    void setSpecular(const ORVA_Float3& c) { specular = c; }
    void setEmission(const ORVA_Float3& c) { emission = c; }
    ORVA_Float3 getColour() const { return colour; }
    ORVA_Float3 getAmbient() const { return ambient; }
    ORVA_Float3 getDiffuse() const { return diffuse; }
    ORVA_Float3 getSpecular() const { return specular; }
    ORVA_Float3 getEmission() const { return emission; }

    // Both clamp to [0, 1]; not-a-number becomes 0.
    void setShininess(float s);
    void setAlpha(float a);
    float getShininess() const { return shininess; }
    float getAlpha() const { return alpha; }

private:
    Texture* texture = nullptr;
    ORVA_Float3 colour{};
    ORVA_Float3 ambient{};
    ORVA_Float3 diffuse{};
    ORVA_Float3 specular{};
    ORVA_Float3 emission{};
    float shininess = 0;
    float alpha = 0;
};
