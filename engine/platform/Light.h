#pragma once
// The eight fixed-function lights, numbered 1 to 8, and the lighting switch.
#include <cstdint>

#include "engine/core/Float3.h"

class Light {
public:
    Light();

    // Light n for 1 to 8; any other number gives light 1.
    static Light* get(uint16_t n);
    static uint16_t getCount() { return 8; }
    static void setLightingEnabled(uint8_t flag);
    static uint8_t isLightingEnabled();
    // Stores value only when set is exactly 1; returns the lighting flag.
    static uint8_t lighting(uint8_t value, uint8_t set);

    ORVA_Float3 getPosition() const { return position; }
    void setPosition(const ORVA_Float3& p) { position = p; }
    ORVA_Float3 getAmbient() const { return ambient; }
    void setAmbient(const ORVA_Float3& c) { ambient = c; }
    ORVA_Float3 getDiffuse() const { return diffuse; }
    void setDiffuse(const ORVA_Float3& c) { diffuse = c; }
    ORVA_Float3 getSpecular() const { return specular; }
    void setSpecular(const ORVA_Float3& c) { specular = c; }
    uint8_t isEnabled() const { return enabled; }
    void setEnabled(uint8_t flag) { enabled = flag; }
    uint8_t isDirectional() const { return directional; }
    Light* setDirectional(uint8_t flag) {
        directional = flag;
        return this;
    }

private:
    ORVA_Float3 position;
    ORVA_Float3 ambient;
    ORVA_Float3 diffuse;
    ORVA_Float3 specular;
    uint8_t directional;
    uint8_t enabled;
};
