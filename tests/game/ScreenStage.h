#pragma once
// A screen's context of the test's own, with no game world: pictures in a
// map, the camera's eye at a depth the test sets, and the actions the test
// holds active; counts the action queries.
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "game/ScreenContext.h"

namespace screentest {

struct Stage {
    std::map<std::string, Texture*> pictures;
    float eyeZ = -5.0f;  // where the game keeps its eye
    std::set<uint32_t> active;
    uint32_t actionQueries = 0;

    // Reads the fields at every call, so a test may change them between steps.
    ScreenContext context() {
        ScreenContext c;
        c.pictures = [this](const std::string& name) -> Texture* {
            const auto it = pictures.find(name);
            return it == pictures.end() ? nullptr : it->second;
        };
        c.eye = [this] { return eyeZ; };
        c.actions = [this](uint32_t a) -> uint8_t {
            ++actionQueries;
            return active.count(a) ? 1 : 0;
        };
        return c;
    }
};

}  // namespace screentest
